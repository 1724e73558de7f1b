// Owner of the one SQLite connection: opening, migrations, and write/read blocks.
#pragma once

#include "store/databaseerror.h"

#include <QFile>
#include <QString>

#include <memory>
#include <optional>

namespace SQLite {
class Database;
}

class AppDatabase final
{
public:
    // Opens or creates "zeitfalter.sqlite" in `directory`, else in the per-user data folder, and migrates it.
    // Throws DatabaseError naming the file; never truncates or rewrites a file it cannot read. One writer per
    // folder: the file stays locked (flock) while this object lives, and a second opening is refused.
    explicit AppDatabase(const std::optional<QString> &directory);
    ~AppDatabase();
    AppDatabase(const AppDatabase &) = delete;
    AppDatabase &operator=(const AppDatabase &) = delete;

    // Default folder: ZEITFALTER_DATA_DIR when set, else the per-user data folder + "/Zeitfalter".
    static QString defaultDirectory();

    QString filePath() const { return m_filePath; }

    // Runs `work` in an IMMEDIATE transaction; a throwing work rolls back and rethrows. Blocks never nest:
    // starting one inside another throws DatabaseError (and so fails the outer block too).
    template <class Work> auto write(Work &&work) -> decltype(work(std::declval<SQLite::Database &>()));
    // Runs `work` in a deferred, query-only transaction; errors rethrow.
    template <class Work> auto read(Work &&work) -> decltype(work(std::declval<SQLite::Database &>()));

    // The connection itself, for what must see it outside a block: the day-line cache watches its changes.
    SQLite::Database &connection() { return *m_db; }

private:
    void lockFolder(const QString &folder);
    void begin(bool write);
    void commit(bool write);
    void rollback(bool write) noexcept;

    QString m_filePath;
    // Declared before the connection, so it is closed after it: closing a descriptor of the file would drop
    // the connection's own locks.
    QFile m_lock;
    std::unique_ptr<SQLite::Database> m_db;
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
