/*
 * Creates folders and empty files with the access rights set in the creating call itself, not
 * narrowed afterwards.
 */
#include "store/privatefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFiles {

bool makeFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    // From the top down, so that every folder made is private from its first moment.
    for (qsizetype slash = path.indexOf('/', 1);; slash = path.indexOf('/', slash + 1)) {
        // "/a/b" gives "/a", then "/a/b"; the search starts at 1 to pass over the root slash.
        const QByteArray part = slash < 0 ? path : path.first(slash);
        struct stat info = {};
        // stat() follows links, so a link to a folder counts as a folder.
        if (::mkdir(part.constData(), S_IRWXU) != 0 &&
            (errno != EEXIST || ::stat(part.constData(), &info) != 0 || !S_ISDIR(info.st_mode))) {
            return false;
        }
        if (slash < 0)
            return true;
    }
}

int makeFile(const QString &path)
{
    // O_EXCL makes check and creation one step; a taken name fails with EEXIST.
    const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            S_IRUSR | S_IWUSR);
    if (file < 0)
        return errno;
    ::close(file);
    return 0;
}

} // namespace PrivateFiles
