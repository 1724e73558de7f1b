// The history of past projects and free lines, kept between reloads of the day model: after a write only the
// days whose entries changed are read again. SQLite's update hook names every entry that the watched
// connection inserts, changes or deletes; a commit by another connection makes it read every day again.
#pragma once

#include "store/entryquery.h"

#include <memory>

struct sqlite3;

class HistoryCache
{
public:
    // Reads every day on every call.
    HistoryCache();
    // Watches the connection, which must outlive the cache, for changed entries. One cache per connection:
    // it takes the connection's update hook.
    explicit HistoryCache(SQLite::Database &watched);
    ~HistoryCache();
    HistoryCache(const HistoryCache &) = delete;
    HistoryCache &operator=(const HistoryCache &) = delete;

    // EntryQuery::history of the database as it is now; runs inside the caller's read block. A history equal
    // to the last one is the same shared list. Errors propagate, and the next call reads every day.
    QList<EntryQuery::History> history(SQLite::Database &db);

private:
    struct State;
    static void noteChange(void *cache, int operation, const char *database, const char *table, long long rowid);

    std::unique_ptr<State> d;
    sqlite3 *m_watched = nullptr;
};
