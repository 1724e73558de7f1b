// One writer per data folder, by the folder's path: a flock on a file named after the path, held while the object
// lives, in folders that only the user can write: "zeitfalter" in the user's runtime folder ($XDG_RUNTIME_DIR, when
// it is private to the user) and in the user's cache folder, which a login without a runtime folder shares too.
// It follows the path, not the file, so a second program on the folder is refused even while the database is moved
// away, deleted or replaced; and no other user can take it first, by a lock or by a name.
#pragma once

#include <QString>

#include <vector>

class FolderLock final
{
public:
    // Throws DatabaseError when another program holds the folder. The folder need not exist yet.
    explicit FolderLock(const QString &folder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    void release();

    std::vector<int> m_files;
};
