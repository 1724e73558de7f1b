#include "store/daylinecache.h"

#include "store/historytally.h"
#include "store/linereader.h"
#include "store/sqlvalues.h"

#include <sqlite3.h>

#include <QHash>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

using EntryQuery::History;

namespace {

// Beyond this many changed entries one read of every day is cheaper than reading day by day.
constexpr size_t changeLimit = 2000;

struct Day
{
    std::vector<LineReader::Line> lines; // by first start
    std::vector<qsizetype> groups;       // of the lines: their texts, numbered
    std::vector<qint64> entries;         // ids
};

struct TaskFields
{
    std::optional<qint64> planMinuten;
    bool erledigt = true;
    qint64 position = 0;
};

// The caches by the connection they watch; connections are used from one thread only.
QHash<const sqlite3 *, DayLineCache *> &caches()
{
    static QHash<const sqlite3 *, DayLineCache *> all;
    return all;
}

bool keepAll(const Texte &)
{
    return true;
}

HistoryTally::Rank rankOf(const LineReader::Line &line)
{
    return {line.datum, *line.row.firstStart, line.firstMetStart, line.firstMetId};
}

bool isPlainDay(const SQLite::Column &column)
{
    if (!column.isText())
        return false;
    const char *text = column.getText();
    return std::all_of(text, text + column.getBytes(), [](char c) { return uchar(c) < 0x80; });
}

} // namespace

struct DayLineCache::State
{
    // `days` holds every day as of `dataVersion`, and the changes since are noted.
    bool valid = false;
    // The data as of the last read could be kept (see LineReader::Lines::plain); else the cache serves nothing
    // until another connection changes the data.
    bool plain = true;
    bool overflow = false;
    bool tasksChanged = true;
    std::vector<qint64> changed;
    qint64 dataVersion = 0;
    // Rows changed through the connection, and the update hook's calls since: a change the hook did not
    // hear of (a table emptied in one step) leaves more changes than calls.
    qint64 totalChanges = 0;
    qint64 hookCalls = 0;

    std::map<QByteArray, Day> days; // by the day as stored
    QHash<qint64, QByteArray> dayOfEntry;
    std::set<qint64> openEntries;
    qint64 projectGeneration = 0;
    QHash<QString, TaskFields> tasks;
    QHash<Texte, qsizetype> groupOf; // grows until all days are read again
    HistoryTally history;

    void readAll(SQLite::Database &db);
    bool readChangedDays(SQLite::Database &db);
    void readTasks(SQLite::Database &db);
    void setTaskFields(DayRow &row) const;
    void keep(LineReader::Lines &&lines);
};

void DayLineCache::State::setTaskFields(DayRow &row) const
{
    // A line of a task that no longer exists counts as done, without plan, at position 0.
    const TaskFields fields = tasks.value(row.taskId);
    row.planMinuten = fields.planMinuten;
    row.erledigt = fields.erledigt;
    row.position = fields.position;
}

void DayLineCache::State::keep(LineReader::Lines &&lines)
{
    // The entries mostly come by day, the lines by day and first start: the day is looked up when it changes.
    Day *day = nullptr;
    QByteArray datum;
    for (const auto &[id, entryDay] : lines.entryDays) {
        if (!day || datum != entryDay) {
            datum = entryDay;
            day = &days[entryDay];
        }
        day->entries.push_back(id);
        dayOfEntry.insert(id, entryDay);
    }
    openEntries.insert(lines.openEntries.begin(), lines.openEntries.end());
    day = nullptr;
    for (LineReader::Line &line : lines.lines) {
        setTaskFields(line.row);
        if (!day || datum != line.datum) {
            datum = line.datum;
            day = &days[line.datum];
        }
        auto group = groupOf.constFind(line.row.texte);
        if (group == groupOf.constEnd())
            group = groupOf.insert(line.row.texte, groupOf.size());
        day->groups.push_back(*group);
        history.add(*group, line.row.texte, rankOf(line));
        day->lines.push_back(std::move(line));
    }
}

void DayLineCache::State::readAll(SQLite::Database &db)
{
    days.clear();
    dayOfEntry.clear();
    openEntries.clear();
    groupOf.clear();
    history.clear();
    LineReader::Lines all = LineReader::read(db, std::nullopt, std::nullopt, keepAll, {false, true});
    plain = all.plain;
    if (plain)
        keep(std::move(all));
}

bool DayLineCache::State::readChangedDays(SQLite::Database &db)
{
    std::set<QByteArray> changedDays;
    QByteArray ids = "[";
    for (const qint64 id : changed) {
        if (ids.size() > 1)
            ids += ',';
        ids += QByteArray::number(id);
        if (const auto found = dayOfEntry.constFind(id); found != dayOfEntry.constEnd())
            changedDays.insert(*found);
    }
    ids += ']';
    // Where the changed entries are now: an entry may have moved to another day, or be new.
    SQLite::Statement now(db, "SELECT DISTINCT datum FROM timeEntry WHERE id IN (SELECT value FROM json_each(?))");
    now.bind(1, std::string(ids.constData(), size_t(ids.size())));
    while (now.executeStep()) {
        const SQLite::Column datum = now.getColumn(0);
        if (!isPlainDay(datum))
            return false;
        changedDays.insert(QByteArray(datum.getText(), datum.getBytes()));
    }

    for (const QByteArray &day : changedDays) {
        const auto found = days.find(day);
        if (found == days.end())
            continue;
        for (const qint64 id : found->second.entries) {
            dayOfEntry.remove(id);
            openEntries.erase(id);
        }
        const Day &gone = found->second;
        for (size_t i = 0; i < gone.lines.size(); ++i)
            history.remove(gone.groups[i], rankOf(gone.lines[i]));
        days.erase(found);
    }
    for (const QByteArray &day : changedDays) {
        const QString key = QString::fromUtf8(day);
        LineReader::Lines lines = LineReader::read(db, key, key, keepAll, {false, true});
        if (!lines.plain)
            return false;
        keep(std::move(lines));
    }
    return true;
}

void DayLineCache::State::readTasks(SQLite::Database &db)
{
    tasks.clear();
    SQLite::Statement statement(db, "SELECT id, planMinuten, position, erledigt FROM task");
    while (statement.executeStep()) {
        if (!statement.getColumn(0).isText()) {
            plain = false;
            return;
        }
        TaskFields fields;
        fields.planMinuten = Sql::readOptionalInt(statement, 1);
        fields.position = Sql::readInt(statement, 2);
        fields.erledigt = Sql::readFlag(statement, 3);
        tasks.insert(Sql::readText(statement, 0), fields);
    }
    for (auto &[datum, day] : days) {
        for (LineReader::Line &line : day.lines)
            setTaskFields(line.row);
    }
}

DayLineCache::DayLineCache(SQLite::Database &watched) : d(std::make_unique<State>()), m_watched(watched.getHandle())
{
    caches().insert(m_watched, this);
    sqlite3_update_hook(m_watched, &DayLineCache::noteChange, this);
}

DayLineCache::~DayLineCache()
{
    sqlite3_update_hook(m_watched, nullptr, nullptr);
    caches().remove(m_watched);
}

DayLineCache *DayLineCache::of(const SQLite::Database &db)
{
    return caches().value(db.getHandle());
}

void DayLineCache::noteChange(void *cache, int, const char *database, const char *table, long long rowid)
{
    State &d = *static_cast<DayLineCache *>(cache)->d;
    ++d.hookCalls;
    if (std::strcmp(database, "main") != 0)
        return;
    if (std::strcmp(table, "project") == 0) {
        ++d.projectGeneration;
    } else if (std::strcmp(table, "task") == 0) {
        d.tasksChanged = true;
    } else if (std::strcmp(table, "timeEntry") == 0 && !d.overflow) {
        if (d.changed.size() == changeLimit) {
            d.overflow = true;
            d.changed.clear();
        } else {
            d.changed.push_back(rowid);
        }
    }
}

bool DayLineCache::refresh(SQLite::Database &db)
{
    // A write block's changes may yet be rolled back, and the update hook does not tell.
    if (sqlite3_txn_state(m_watched, "main") == SQLITE_TXN_WRITE)
        return false;
    // Moves when another connection commits.
    const qint64 version = Sql::fetchInt(db, "PRAGMA data_version").value_or(0);
    const qint64 totalChanges = sqlite3_total_changes64(m_watched);
    if (totalChanges - d->totalChanges > d->hookCalls)
        d->overflow = true;
    d->totalChanges = totalChanges;
    d->hookCalls = 0;
    const bool sameData = d->valid && version == d->dataVersion;
    if (!sameData || d->overflow)
        ++d->projectGeneration;
    if (sameData && !d->plain)
        return false; // this connection only ever writes plain data
    if (sameData && !d->overflow && d->changed.empty() && !d->tasksChanged)
        return true;

    const bool daysChange = !sameData || d->overflow || !d->changed.empty();
    d->valid = false;
    if (daysChange) {
        if (!sameData || d->overflow || !d->readChangedDays(db)) {
            d->readAll(db);
            d->tasksChanged = true;
        }
    }
    if (d->plain && d->tasksChanged)
        d->readTasks(db);
    d->changed.clear();
    d->overflow = false;
    d->tasksChanged = false;
    d->dataVersion = version;
    d->valid = true;
    return d->plain;
}

std::optional<QList<DayRow>> DayLineCache::rows(SQLite::Database &db, const std::optional<QString> &from,
                                                const std::optional<QString> &to,
                                                const std::function<bool(const Texte &)> &keep)
{
    if (!refresh(db))
        return std::nullopt;
    // Days compare as SQLite compares texts: by their bytes.
    const QByteArray first = from ? from->toUtf8() : QByteArray();
    const QByteArray last = to ? to->toUtf8() : QByteArray();
    QHash<Texte, bool> kept; // keep() is asked once per set of texts
    QList<DayRow> result;
    for (auto day = from ? d->days.lower_bound(first) : d->days.begin(); day != d->days.end(); ++day) {
        if (to && last < day->first)
            break;
        for (const LineReader::Line &line : day->second.lines) {
            if (keep) {
                auto found = kept.constFind(line.row.texte);
                if (found == kept.constEnd())
                    found = kept.insert(line.row.texte, keep(line.row.texte));
                if (!*found)
                    continue;
            }
            result.append(line.row);
        }
    }
    return result;
}

std::optional<QList<History>> DayLineCache::history(SQLite::Database &db)
{
    if (!refresh(db))
        return std::nullopt;
    return d->history.history();
}

std::optional<qint64> DayLineCache::projectGeneration(SQLite::Database &db)
{
    if (sqlite3_txn_state(m_watched, "main") == SQLITE_TXN_WRITE)
        return std::nullopt;
    refresh(db);
    return d->projectGeneration;
}

std::optional<std::vector<qint64>> DayLineCache::openEntryCandidates(SQLite::Database &db)
{
    // The days held are those of the last read, and every change since went through the update hook.
    if (!d->valid || !d->plain || d->overflow)
        return std::nullopt;
    if (Sql::fetchInt(db, "PRAGMA data_version").value_or(0) != d->dataVersion)
        return std::nullopt;
    if (sqlite3_total_changes64(m_watched) - d->totalChanges > d->hookCalls)
        return std::nullopt;
    std::vector<qint64> ids(d->openEntries.begin(), d->openEntries.end());
    ids.insert(ids.end(), d->changed.begin(), d->changed.end());
    return ids;
}
