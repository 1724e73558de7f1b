// Owner of the one SQLite connection: opening, migrations, and write/read blocks.
#pragma once

#include "store/databaseerror.h"

#include <QFile>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include <sys/types.h>
#include <time.h>

class FolderLock;

namespace SQLite {
class Database;
}

class AppDatabase final
{
public:
    // Opens or creates "zeitfalter.sqlite" in `directory`, else in the per-user data folder, and migrates it.
    // Throws DatabaseError naming the file; never truncates or rewrites a file it cannot read. A folder and file
    // it makes are private to the user. One writer per folder: the folder's path stays locked while this object
    // lives, and a second opening is refused, also while the file is moved away.
    //
    // A file moved, deleted or replaced while the program runs refuses every write. Each block first looks at
    // the path: while it holds no database of ours a write block fails saying so, and a read block reads on
    // from the file held; once it does again (the file restored, another copy renamed over it), the connection
    // moves to it, under new locks, and the entries running in the old file run on in the new one. When that
    // file lacks rows of the one held, a copy of the held one is kept beside it first (takeReplacementNotice()).
    explicit AppDatabase(const std::optional<QString> &directory);
    ~AppDatabase();
    AppDatabase(const AppDatabase &) = delete;
    AppDatabase &operator=(const AppDatabase &) = delete;

    // Default folder: ZEITFALTER_DATA_DIR when set, else the per-user data folder + "/Zeitfalter".
    static QString defaultDirectory();

    QString filePath() const { return m_filePath; }

    // Whether the path holds another file than the one in use, which the next block may move to: not one that
    // was already found unusable and has not changed since.
    bool pathChanged() const;
    // How often the connection moved to another file at the path; a write block may move it too.
    qint64 moves() const { return m_moves; }
    // Once after a move to a file that lacked rows of the one before: what to tell the user (where the copy is).
    std::optional<QString> takeReplacementNotice();

    // Runs `work` in an IMMEDIATE transaction; a throwing work rolls back and rethrows. Blocks never nest:
    // starting one inside another throws DatabaseError (and so fails the outer block too).
    template <class Work> auto write(Work &&work) -> decltype(work(std::declval<SQLite::Database &>()));
    // Runs `work` in a deferred, query-only transaction; errors rethrow.
    template <class Work> auto read(Work &&work) -> decltype(work(std::declval<SQLite::Database &>()));

    // The connection itself, for what must see it outside a block: the day-line cache watches its changes. It
    // changes when the file was moved and restored.
    SQLite::Database &connection() { return *m_db; }

private:
    // One connection with the flock on its file.
    struct Connection
    {
        // Before the database, so it is closed after it: closing a descriptor of the file would drop the
        // connection's own locks.
        std::unique_ptr<QFile> lock;
        std::unique_ptr<SQLite::Database> db;
    };
    enum class Opening
    {
        create,
        existing, // a database of ours already at the path
    };

    Connection open(Opening opening) const;
    void lockFile(QFile &lock) const;
    // Before a block: moves to the database at the path when the file there is no longer the one in use. Throws
    // for a write when it cannot.
    void followPath(bool write);
    // The file at the path that could not be used, as last seen: device, inode, size and change time.
    struct FileIdentity
    {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec changed = {};
        bool operator==(const FileIdentity &other) const;
    };
    std::optional<FileIdentity> identityOnPath() const;
    bool isHeld(const FileIdentity &file) const;
    void moveTo(Connection connection);
    void begin(bool write);
    void commit(bool write);
    void rollback(bool write) noexcept;

    QString m_folder;
    QString m_filePath;
    std::unique_ptr<FolderLock> m_folderLock;
    std::unique_ptr<QFile> m_lock;
    std::unique_ptr<SQLite::Database> m_db;
    // Connections to files moved away: a cache may still watch them, so they close with this object.
    std::vector<std::unique_ptr<SQLite::Database>> m_left;
    std::optional<FileIdentity> m_unusable;
    QString m_unusableCause;
    std::optional<QString> m_replacementNotice;
    qint64 m_moves = 0;
};

template <class Work> auto AppDatabase::write(Work &&work) -> decltype(work(std::declval<SQLite::Database &>()))
{
    begin(true);
    try {
        if constexpr (std::is_void_v<decltype(work(*m_db))>) {
            work(*m_db);
            commit(true);
        } else {
            auto result = work(*m_db);
            commit(true);
            return result;
        }
    } catch (...) {
        rollback(true);
        throw;
    }
}

template <class Work> auto AppDatabase::read(Work &&work) -> decltype(work(std::declval<SQLite::Database &>()))
{
    begin(false);
    try {
        if constexpr (std::is_void_v<decltype(work(*m_db))>) {
            work(*m_db);
            commit(false);
        } else {
            auto result = work(*m_db);
            commit(false);
            return result;
        }
    } catch (...) {
        rollback(false);
        throw;
    }
}
