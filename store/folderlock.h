// One writer per data folder, by the folder's path: a flock on a file named after the path in the user's runtime
// folder ($XDG_RUNTIME_DIR, private to the user and the same in every network namespace; without it a private
// folder of the user's own in the temporary folder), held while the object lives. It follows the path, not the
// file, so a second program on the folder is refused even while the database is moved away, deleted or replaced,
// and no other user can take it first.
#pragma once

#include <QString>

class FolderLock final
{
public:
    // Throws DatabaseError when another program holds the folder. The folder need not exist yet.
    explicit FolderLock(const QString &folder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // "Der Datenordner … wird schon von einem anderen laufenden Zeitfalter verwendet …".
    static QString heldElsewhere(const QString &folder);

private:
    int m_file = -1;
};
