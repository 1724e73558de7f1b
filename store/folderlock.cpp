#include "store/folderlock.h"

#include "store/databaseerror.h"
#include "store/failuretext.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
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

// The abstract name: a hash of the path, which may be longer than a socket name can be.
QByteArray lockName(const QString &folder)
{
    return QByteArrayLiteral("de.zeitfalter.Zeitfalter/") +
           QCryptographicHash::hash(resolvedPath(folder).toUtf8(), QCryptographicHash::Sha256).toHex();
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
    m_socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0) {
        throw DatabaseError(QStringLiteral("Der Datenordner %1 konnte nicht gesperrt werden: %2")
                                .arg(folder, FailureText::fileCause(errno)));
    }
    const QByteArray name = lockName(folder);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A leading zero byte puts the name in the abstract namespace: no file, and gone with the process.
    std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
    if (::bind(m_socket, reinterpret_cast<const sockaddr *>(&address), length) != 0) {
        const int error = errno;
        ::close(m_socket);
        m_socket = -1;
        if (error == EADDRINUSE)
            throw DatabaseError(heldElsewhere(folder));
        throw DatabaseError(QStringLiteral("Der Datenordner %1 konnte nicht gesperrt werden: %2")
                                .arg(folder, FailureText::fileCause(error)));
    }
}

FolderLock::~FolderLock()
{
    if (m_socket >= 0)
        ::close(m_socket);
}
