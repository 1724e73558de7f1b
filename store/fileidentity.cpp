/*
 * Takes a file's identity from stat or fstat, so that a path and an open descriptor can be
 * compared and a change noticed later. A failed call gives nothing, whatever its reason.
 */
#include "store/fileidentity.h"

#include <QFile>

#include <sqlite3.h>

#include <sys/stat.h>

namespace {

FileIdentity identity(const struct stat &info)
{
    return FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_ctim, info.st_nlink};
}

} // namespace

std::optional<FileIdentity> FileIdentity::at(const QString &path)
{
    struct stat info = {};
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return identity(info);
}

std::optional<FileIdentity> FileIdentity::of(int descriptor)
{
    struct stat info = {};
    if (fstat(descriptor, &info) != 0)
        return std::nullopt;
    return identity(info);
}

// The number of links is not compared.
bool FileIdentity::operator==(const FileIdentity &other) const
{
    return isSameFile(other) && size == other.size && changed.tv_sec == other.changed.tv_sec &&
           changed.tv_nsec == other.changed.tv_nsec;
}

bool FileIdentity::stillAt(sqlite3 *db, const QString &path, const FileIdentity &file)
{
    // The path is checked against `file`, and SQLite is asked about the connection's own file, as
    // either could differ alone. A failed query counts as moved.
    const std::optional<FileIdentity> onPath = at(path);
    int moved = 0;
    return onPath && onPath->isSameFile(file) &&
           sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved == 0;
}
