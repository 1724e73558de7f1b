#include "store/folderlock.h"

#include "store/databaseerror.h"
#include "store/failuretext.h"
#include "store/privatefiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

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
QByteArray lockName(const QString &folder)
{
    return QCryptographicHash::hash(resolvedPath(folder).toUtf8(), QCryptographicHash::Sha256).toHex() + ".lock";
}

// A folder only this user can enter: owned by the user, no symbolic link, no rights for anyone else.
bool isPrivateFolder(const QByteArray &path)
{
    struct stat info = {};
    return lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// "zeitfalter" in the user's cache folder; empty without one.
QString cacheLocks()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/zeitfalter");
}

struct Place
{
    QByteArray folder;
    bool create = true;
};

// In this order in every program, so that of two starting at once one always gets all it needs.
std::vector<Place> places()
{
    std::vector<Place> places;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime))
        places.push_back({runtime + "/zeitfalter"});
    if (const QString cache = cacheLocks(); !cache.isEmpty())
        places.push_back({QFile::encodeName(cache)});
    // Where earlier versions locked without a runtime folder: looked at only when it is the user's own, never made.
    const QByteArray earlier = QFile::encodeName(QDir::tempPath()) + "/zeitfalter-" + QByteArray::number(geteuid());
    if (isPrivateFolder(earlier))
        places.push_back({earlier, false});
    return places;
}

struct Attempt
{
    enum
    {
        locked,
        held,
        unusable,
    } outcome;
    int file = -1;
    int cause = 0;
};

Attempt lockIn(const Place &place, const QByteArray &name)
{
    if (place.create && !(PrivateFiles::makeFolder(QFile::decodeName(place.folder)) && isPrivateFolder(place.folder)))
        return {Attempt::unusable};
    const QByteArray path = place.folder + '/' + name;
    const int file =
        ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (place.create ? O_CREAT : 0), S_IRUSR | S_IWUSR);
    if (file < 0)
        return {Attempt::unusable, -1, place.create ? errno : 0};
    if (::flock(file, LOCK_EX | LOCK_NB) == 0)
        return {Attempt::locked, file};
    const int error = errno;
    ::close(file);
    return {error == EWOULDBLOCK ? Attempt::held : Attempt::unusable, -1, error};
}

} // namespace

FolderLock::FolderLock(const QString &folder)
{
    const QByteArray name = lockName(folder);
    int cause = 0;
    for (const Place &place : places()) {
        const Attempt attempt = lockIn(place, name);
        if (attempt.outcome == Attempt::locked) {
            m_files.push_back(attempt.file);
        } else if (attempt.outcome == Attempt::held) {
            release();
            throw DatabaseError(QStringLiteral("Der Datenordner %1 wird schon von einem anderen laufenden Zeitfalter "
                                               "verwendet. Es kann nur eines je Datenordner laufen.")
                                    .arg(folder));
        } else if (attempt.cause != 0) {
            cause = attempt.cause;
        }
    }
    if (!m_files.empty())
        return;
    if (cause != 0) {
        throw DatabaseError(QStringLiteral("Der Datenordner %1 konnte nicht gesperrt werden: %2")
                                .arg(folder, FailureText::fileCause(cause)));
    }
    throw DatabaseError(QStringLiteral("Der Datenordner %1 konnte nicht gesperrt werden: es gibt keinen Ordner nur "
                                       "für diesen Benutzer ($XDG_RUNTIME_DIR oder %2).")
                            .arg(folder, cacheLocks()));
}

FolderLock::~FolderLock()
{
    release();
}

void FolderLock::release()
{
    for (const int file : m_files)
        ::close(file);
    m_files.clear();
}
