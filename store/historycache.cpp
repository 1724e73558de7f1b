#include "store/historycache.h"

#include "store/rowkey.h"
#include "store/sqlvalues.h"

#include <sqlite3.h>

#include <QHash>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

using EntryQuery::History;

namespace {

// Lines that name neither order number, customer nor project are no part of the history.
constexpr const char *everyEntry =
    "SELECT datum, taskId, auftragsNr, kunde, projekt, aufgabe, start, id FROM timeEntry "
    "WHERE auftragsNr IS NOT NULL OR kunde <> '' OR projekt <> ''";
constexpr const char *entriesOfDay =
    "SELECT datum, taskId, auftragsNr, kunde, projekt, aufgabe, start, id FROM timeEntry "
    "WHERE datum = ? AND (auftragsNr IS NOT NULL OR kunde <> '' OR projekt <> '')";
constexpr const char *daysOfEntries =
    "SELECT DISTINCT datum FROM timeEntry WHERE id IN (SELECT value FROM json_each(?))";

// Beyond this many changed entries one read of every day is cheaper than reading day by day.
constexpr size_t changeLimit = 2000;
// Days with more lines than this find them through a hash rather than by walking them.
constexpr size_t linearLines = 16;

// One day line: the entries of one task on one day with the same four texts.
struct Line
{
    int task = 0;
    int group = 0;
    Instant firstStart;
    // The smallest (start as stored, id) of its entries: the line's place among lines of equal first start.
    QByteArray firstMetStart;
    qint64 firstMetId = 0;
};

struct Day
{
    QByteArray datum; // as stored
    std::vector<Line> lines;
    QHash<quint64, qsizetype> lineOf; // (task, group) → line, once the day has many lines
    std::vector<qint64> entries;      // ids, kept only while watching
};

// One set of the four texts, and the history key it belongs to.
struct Group
{
    std::optional<QString> auftragsNr;
    QString kunde;
    QString projekt;
    QString aufgabe;
    std::optional<QString> key;
};

// The place of a day line in the order of day lines: day, first start, then first met.
bool before(const QByteArray &dayA, const Line &a, const QByteArray &dayB, const Line &b)
{
    return std::tie(dayA, a.firstStart, a.firstMetStart, a.firstMetId) <
           std::tie(dayB, b.firstStart, b.firstMetStart, b.firstMetId);
}

} // namespace

struct HistoryCache::State
{
    bool watching = false;
    // `days` holds every day as of the last call, and changes since are in `changed`.
    bool valid = false;
    bool overflow = false;
    // Every day key is a text, so a day can be read again by its key.
    bool trackable = true;
    std::vector<qint64> changed;
    qint64 dataVersion = 0;

    QHash<QByteArray, int> taskOfKey;
    QHash<QByteArray, int> groupOfTexts;
    std::vector<Group> groups;
    QHash<QByteArray, Day> days;          // by the row key of the day
    QHash<qint64, QByteArray> dayOfEntry; // entry id → row key of its day, only while watching
    QList<History> result;
    QByteArray scratch;

    void readAll(SQLite::Database &db);
    bool readChangedDays(SQLite::Database &db);
    void add(Day &day, const QByteArray &dayKey, const SQLite::Statement &row);
    QList<History> assemble();
};

void HistoryCache::State::add(Day &day, const QByteArray &dayKey, const SQLite::Statement &row)
{
    scratch.truncate(0);
    RowKey::append(scratch, row, 1);
    auto task = taskOfKey.constFind(scratch);
    if (task == taskOfKey.constEnd())
        task = taskOfKey.insert(scratch, int(taskOfKey.size()));

    scratch.truncate(0);
    for (int column = 2; column <= 5; ++column)
        RowKey::append(scratch, row, column);
    auto group = groupOfTexts.constFind(scratch);
    if (group == groupOfTexts.constEnd()) {
        Group g;
        g.auftragsNr = Sql::readOptionalText(row, 2);
        g.kunde = Sql::readText(row, 3);
        g.projekt = Sql::readText(row, 4);
        g.aufgabe = Sql::readText(row, 5);
        group = groupOfTexts.insert(scratch, int(groups.size()));
        groups.push_back(std::move(g));
    }

    const Instant start = Sql::readInstant(row, 6);
    const QByteArrayView startText = RowKey::bytes(row, 6);
    const qint64 id = Sql::readInt(row, 7);
    if (watching) {
        day.entries.push_back(id);
        dayOfEntry.insert(id, dayKey);
    }

    Line *line = nullptr;
    const quint64 lineKey = quint64(quint32(*task)) << 32 | quint32(*group);
    if (day.lines.size() <= linearLines) {
        for (Line &l : day.lines) {
            if (l.task == *task && l.group == *group) {
                line = &l;
                break;
            }
        }
    } else if (const auto found = day.lineOf.constFind(lineKey); found != day.lineOf.constEnd()) {
        line = &day.lines[*found];
    }
    if (!line) {
        day.lines.push_back({*task, *group, start, startText.toByteArray(), id});
        if (day.lines.size() == linearLines + 1) {
            for (size_t i = 0; i < day.lines.size(); ++i)
                day.lineOf.insert(quint64(quint32(day.lines[i].task)) << 32 | quint32(day.lines[i].group), i);
        } else if (day.lines.size() > linearLines + 1) {
            day.lineOf.insert(lineKey, day.lines.size() - 1);
        }
        return;
    }
    line->firstStart = std::min(line->firstStart, start);
    const int byText = startText.compare(line->firstMetStart);
    if (byText < 0 || (byText == 0 && id < line->firstMetId)) {
        line->firstMetStart = startText.toByteArray();
        line->firstMetId = id;
    }
}

void HistoryCache::State::readAll(SQLite::Database &db)
{
    taskOfKey.clear();
    groupOfTexts.clear();
    groups.clear();
    days.clear();
    dayOfEntry.clear();
    trackable = true;

    // The entries come in the table's order, which is mostly by day.
    SQLite::Statement entries(db, everyEntry);
    QByteArray dayKey;
    Day *day = nullptr;
    while (entries.executeStep()) {
        scratch.truncate(0);
        RowKey::append(scratch, entries, 0);
        if (!day || scratch != dayKey) {
            dayKey = scratch;
            day = &days[dayKey];
            if (day->lines.empty()) {
                day->datum = RowKey::bytes(entries, 0).toByteArray();
                trackable = trackable && entries.getColumn(0).isText();
            }
        }
        add(*day, dayKey, entries);
    }
}

bool HistoryCache::State::readChangedDays(SQLite::Database &db)
{
    QHash<QByteArray, QByteArray> changedDays; // row key → day as stored
    QByteArray ids = "[";
    for (const qint64 id : changed) {
        if (ids.size() > 1)
            ids += ',';
        ids += QByteArray::number(id);
        if (const auto found = dayOfEntry.constFind(id); found != dayOfEntry.constEnd()) {
            if (const auto day = days.constFind(*found); day != days.constEnd())
                changedDays.insert(*found, day->datum);
        }
    }
    ids += ']';
    // Where the changed entries are now: an entry may have moved to another day, or be new.
    SQLite::Statement now(db, daysOfEntries);
    now.bind(1, ids.constData(), int(ids.size()));
    while (now.executeStep()) {
        if (!now.getColumn(0).isText())
            return false;
        scratch.truncate(0);
        RowKey::append(scratch, now, 0);
        changedDays.insert(scratch, RowKey::bytes(now, 0).toByteArray());
    }

    for (auto it = changedDays.cbegin(); it != changedDays.cend(); ++it) {
        const auto found = days.constFind(it.key());
        if (found == days.constEnd())
            continue;
        for (const qint64 id : found->entries)
            dayOfEntry.remove(id);
        days.erase(found);
    }
    SQLite::Statement entries(db, entriesOfDay);
    for (auto it = changedDays.cbegin(); it != changedDays.cend(); ++it) {
        entries.reset();
        entries.bind(1, std::string(it.value().constData(), size_t(it.value().size())));
        Day day;
        day.datum = it.value();
        while (entries.executeStep())
            add(day, it.key(), entries);
        if (!day.lines.empty())
            days.insert(it.key(), std::move(day));
    }
    return true;
}

QList<History> HistoryCache::State::assemble()
{
    // Only the newest day line of each set of texts can change the result of the walk over the day lines
    // newest first (the notes only grow, so a text once contained stays contained): the sets of texts are
    // walked in the order of their newest lines.
    struct Tally
    {
        qint64 lines = 0;
        const Line *newest = nullptr;
        const QByteArray *day = nullptr;
    };
    std::vector<Tally> tally(groups.size());
    for (auto day = days.cbegin(); day != days.cend(); ++day) {
        for (const Line &line : day->lines) {
            Tally &t = tally[line.group];
            ++t.lines;
            if (!t.newest || before(*t.day, *t.newest, day->datum, line)) {
                t.newest = &line;
                t.day = &day->datum;
            }
        }
    }
    std::vector<int> newestFirst;
    newestFirst.reserve(groups.size());
    for (int g = 0; g < int(groups.size()); ++g) {
        if (tally[g].lines > 0)
            newestFirst.push_back(g);
    }
    std::sort(newestFirst.begin(), newestFirst.end(), [&tally](int a, int b) {
        return before(*tally[b].day, *tally[b].newest, *tally[a].day, *tally[a].newest);
    });

    QList<History> history;
    QHash<QString, qsizetype> entryOfKey;
    for (const int g : newestFirst) {
        Group &group = groups[g];
        if (!group.key)
            group.key = EntryQuery::historyKey(group.auftragsNr, group.kunde, group.projekt);
        const auto found = entryOfKey.constFind(*group.key);
        if (found == entryOfKey.constEnd()) {
            History entry;
            entry.key = *group.key;
            entry.auftragsNr = group.auftragsNr;
            entry.kunde = group.kunde;
            entry.bezeichnung = group.projekt;
            entry.lastDatum = QString::fromUtf8(*tally[g].day);
            entry.count = tally[g].lines;
            entry.notizen = group.aufgabe;
            entryOfKey.insert(*group.key, history.size());
            history.append(entry);
            continue;
        }
        History &entry = history[*found];
        entry.count += tally[g].lines;
        if (!group.aufgabe.isEmpty() && !entry.notizen.contains(group.aufgabe))
            entry.notizen += u' ' + group.aufgabe;
    }
    return history;
}

HistoryCache::HistoryCache() : d(std::make_unique<State>())
{}

HistoryCache::HistoryCache(SQLite::Database &watched) : d(std::make_unique<State>()), m_watched(watched.getHandle())
{
    d->watching = true;
    sqlite3_update_hook(m_watched, &HistoryCache::noteChange, this);
}

HistoryCache::~HistoryCache()
{
    if (m_watched)
        sqlite3_update_hook(m_watched, nullptr, nullptr);
}

void HistoryCache::noteChange(void *cache, int, const char *database, const char *table, long long rowid)
{
    State &d = *static_cast<HistoryCache *>(cache)->d;
    if (std::strcmp(table, "timeEntry") != 0 || std::strcmp(database, "main") != 0 || d.overflow)
        return;
    if (d.changed.size() == changeLimit) {
        d.overflow = true;
        d.changed.clear();
        return;
    }
    d.changed.push_back(rowid);
}

QList<History> HistoryCache::history(SQLite::Database &db)
{
    if (!d->watching) {
        d->readAll(db);
        return d->assemble();
    }
    // Moves when another connection commits.
    const qint64 version = Sql::fetchInt(db, "PRAGMA data_version").value_or(0);
    const bool readEverything = !d->valid || d->overflow || version != d->dataVersion;
    if (!readEverything && d->changed.empty())
        return d->result;
    d->valid = false;
    if (readEverything || !d->readChangedDays(db))
        d->readAll(db);
    d->changed.clear();
    d->overflow = false;
    d->dataVersion = version;
    d->valid = d->trackable;
    // An equal history stays the same list, so those who keep it (the panel's search) need not start over.
    QList<History> fresh = d->assemble();
    if (fresh != d->result)
        d->result = std::move(fresh);
    return d->result;
}
