// A file as the system knows it, whatever its name: device and inode, with its size and change time, which tell
// a file changed since it was last looked at, and its number of names (none once it is deleted).
#pragma once

#include <QString>

#include <optional>

#include <sys/types.h>
#include <time.h>

struct sqlite3;

struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec changed = {};
    nlink_t links = 0;

    // The file at `path` (followed through links), absent when there is none.
    static std::optional<FileIdentity> at(const QString &path);
    // The file open as `descriptor`.
    static std::optional<FileIdentity> of(int descriptor);
    // Whether the connection `db`, opened by `path`, and `file` are on the file still at `path`: none renamed over
    // it since.
    static bool stillAt(sqlite3 *db, const QString &path, const FileIdentity &file);

    bool isSameFile(const FileIdentity &other) const { return device == other.device && inode == other.inode; }
    // The same file, not changed in between.
    bool operator==(const FileIdentity &other) const;
};
