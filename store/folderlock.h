// One writer per data folder, by the folder's path: a name in the machine's abstract socket namespace, held
// while the object lives. It follows the path, not the file, so a second program on the folder is refused
// even while the database is moved away, deleted or replaced.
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
    int m_socket = -1;
};
