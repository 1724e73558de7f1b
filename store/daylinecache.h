// The day lines of every day, kept for the connection they were read from, so that the day model's reloads,
// the history, the entries search and the export need not read years of entries again on every call. The day
// model owns it and hands it to the reads and writes it runs on that connection. After
// a change only the days whose entries changed are read again: SQLite's update hook names every entry and
// task the connection inserts, changes or deletes, and a commit by another connection makes it read all
// days again.
#pragma once

#include "store/entryquery.h"
#include "store/fileidentity.h"
#include "store/linelist.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
class QThread;

class DayLineCache
{
public:
    // Watches the connection, which must outlive the cache, and serves EntryQuery's reads on it. One cache
    // per connection: it takes the connection's update hook.
    explicit DayLineCache(SQLite::Database &watched);
    // Stops a read apart that has not finished; its completion, even when already queued, does not run.
    ~DayLineCache();
    DayLineCache(const DayLineCache &) = delete;
    DayLineCache &operator=(const DayLineCache &) = delete;

    // Whether this cache watches `db`. Handed another connection (the file at the path changed), every call
    // below serves nothing.
    bool watches(const SQLite::Database &db) const;

    // Reads every day apart: on a connection of its own to `filePath`, on a worker thread, a few days per read
    // transaction, while the cache serves nothing and notes what the watched connection changes meanwhile (whose
    // commits wait for the worker's short reads). `done` runs on this thread once the days are in, unless the
    // cache is gone by then; when the worker failed, the file at `filePath` is not `file` (the watched
    // connection's), or another program wrote meanwhile, the next use reads every day here.
    void readInBackground(const QString &filePath, const std::optional<FileIdentity> &file, std::function<void()> done);
    bool isLoading() const;

    // Which lines lines() gives: those of the inclusive range of days (absent = open) whose texts match every one
    // of `words` (none: every line), oldest day first or newest day first, the first `limit` of them when one is
    // given. Within a day the lines are in the order of their first starts.
    struct Selection
    {
        std::optional<QString> from;
        std::optional<QString> to;
        QStringList words;
        bool newestDaysFirst = false;
        std::optional<qsizetype> limit;
    };

    // The lines of the selection, and EntryQuery::history. Nothing when the cache cannot serve them now: inside a
    // write block, whose changes may yet be rolled back, or while some day, start, task id or text is not stored
    // as plain text. The caller then reads them itself. Database errors propagate, and the next call reads all
    // days.
    std::optional<LineList> lines(SQLite::Database &db, const Selection &selection);
    std::optional<QList<EntryQuery::History>> history(SQLite::Database &db);

    // Moves whenever the project table, or the task table, may have changed since; nothing inside a write block,
    // nor for the tasks while the days are read apart.
    std::optional<qint64> projectGeneration(SQLite::Database &db);
    std::optional<qint64> taskGeneration(SQLite::Database &db);
    // The tasks whose entries may have changed since the last call: the days read again name them. Nothing when
    // any task's may have (all days read, or the cache cannot serve now).
    std::optional<QSet<QString>> takeTasksWithChangedEntries(SQLite::Database &db);
    // Ids among which every open entry is, also inside a write block (the entries open at the last read and
    // every entry changed since), so that the open entries are found without reading every entry. Nothing
    // when the cache cannot tell.
    std::optional<std::vector<qint64>> openEntryCandidates(SQLite::Database &db);

private:
    struct State;
    static void noteChange(void *cache, int operation, const char *database, const char *table, long long rowid);
    static int waitForReadApart(void *cache, int count);
    static std::unique_ptr<State> readApart(const QString &filePath, const FileIdentity &file,
                                            const std::atomic<bool> &cancel);
    void adopt(std::unique_ptr<State> loaded);
    bool refresh(SQLite::Database &db);

    std::unique_ptr<State> d;
    SQLite::Database &m_connection;
    sqlite3 *m_watched = nullptr;
    std::unique_ptr<QThread> m_loader;
    std::atomic<bool> m_cancelLoad = false;
    // The context of the worker's completion: it dies with the cache, and with it a completion already queued.
    std::unique_ptr<QObject> m_receiver;
};
