#include "store/folderlock.h"

#include "store/databaseerror.h"
#include "store/failuretext.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder's real path, also when the folder itself is gone: its nearest existing ancestor resolved, the
// missing rest appended, as the folder's own resolved path reads while it exists.
QString resolvedPath(const QString &folder)
{
    QString existing = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QString rest;
    while (!QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(u'/');
        if (slash <= 0)
            return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
        rest.prepend(existing.mid(slash));
        existing.truncate(slash);
    }
    return QFileInfo(existing).canonicalFilePath() + rest;
}

// The lock file's name: a hash of the path, which may be longer than a file name can be.
QString lockName(const QString &folder)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(resolvedPath(folder).toUtf8(), QCryptographicHash::Sha256).toHex() + ".lock");
}

// A folder only this user can enter: owned by the user, no symbolic link, no rights for anyone else.
bool isPrivateFolder(const QByteArray &path)
{
    struct stat info = {};
    return lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// Creates `path` only for this user when it is missing; gives whether it is private now.
bool privateFolder(const QByteArray &path)
{
    if (::mkdir(path.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return false;
    return isPrivateFolder(path);
}

// The folder of the lock files: "zeitfalter" in the runtime folder, else "zeitfalter-<uid>" in the temporary
// folder; empty when neither is private to the user.
QByteArray lockFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime)) {
        const QByteArray folder = runtime + "/zeitfalter";
        if (privateFolder(folder))
            return folder;
    }
    const QByteArray folder = QFile::encodeName(QDir::tempPath()) + "/zeitfalter-" + QByteArray::number(geteuid());
    return privateFolder(folder) ? folder : QByteArray();
}

} // namespace

QString FolderLock::heldElsewhere(const QString &folder)
{
    return QStringLiteral("Der Datenordner %1 wird schon von einem anderen laufenden Zeitfalter verwendet. Es kann "
                          "nur eines je Datenordner laufen.")
        .arg(folder);
}

FolderLock::FolderLock(const QString &folder)
{
    const QByteArray locks = lockFolder();
    if (locks.isEmpty()) {
        throw DatabaseError(QStringLiteral("Der Datenordner %1 konnte nicht gesperrt werden: es gibt keinen Ordner nur "
                                           "für diesen Benutzer ($XDG_RUNTIME_DIR oder %2/zeitfalter-%3).")
                                .arg(folder, QDir::tempPath())
                                .arg(geteuid()));
    }
    const QByteArray path = locks + '/' + QFile::encodeName(lockName(folder));
    m_file = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (m_file < 0) {
        throw DatabaseError(QStringLiteral("Der Datenordner %1 konnte nicht gesperrt werden: %2")
                                .arg(folder, FailureText::fileCause(errno)));
    }
    if (::flock(m_file, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(m_file);
        m_file = -1;
        if (error == EWOULDBLOCK)
            throw DatabaseError(heldElsewhere(folder));
        throw DatabaseError(QStringLiteral("Der Datenordner %1 konnte nicht gesperrt werden: %2")
                                .arg(folder, FailureText::fileCause(error)));
    }
}

FolderLock::~FolderLock()
{
    if (m_file >= 0)
        ::close(m_file);
}
