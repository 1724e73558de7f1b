#include "store/daylinecache.h"

#include "store/historytally.h"
#include "store/linereader.h"
#include "store/searchfolding.h"
#include "store/sqlvalues.h"

#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <QHash>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <utility>
#include <vector>

using EntryQuery::History;

namespace {

// Beyond this many changed entries one read of every day is cheaper than reading day by day.
constexpr size_t changeLimit = 2000;

// A day as kept: its lines, shared with the lists that show them, and the ids of its entries.
struct StoredDay
{
    std::shared_ptr<const LineList::Day> lines;
    std::vector<qint64> entries;
};

// A day with lines as the walks over the days read it.
struct IndexedDay
{
    QByteArray datum;
    std::shared_ptr<const LineList::Day> lines;
};

bool keepAll(const Texte &)
{
    return true;
}

// Days per read transaction when every day is read apart: a few milliseconds each.
constexpr qsizetype daysPerReadApart = 30;

// Queries whose matches are remembered: typing and taking back a few characters matches each set of texts once.
constexpr size_t rememberedQueries = 8;

// Which sets of texts match a query's words.
struct Matching
{
    QStringList words;
    std::vector<signed char> matched; // by group; -1: not asked yet
    FuzzySearch::WordCharacters characters;
};

bool isAscii(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Whatever `words` match, `wider` matches too: each of its words is one of `words` or begins it and is long
// enough to match as the letters of a word (a shorter one must be contained, which a longer one need not be).
bool narrows(const QStringList &words, const QStringList &wider)
{
    if (wider.size() > words.size())
        return false;
    for (qsizetype i = 0; i < wider.size(); ++i) {
        if (words[i] == wider[i])
            continue;
        // A word shorter than 3 matches only where it is contained, and so is any part of it.
        if (words[i].size() < 3 && words[i].contains(wider[i]))
            continue;
        if (wider[i].size() < 3 || !isAscii(words[i]) || !words[i].startsWith(wider[i]))
            return false;
    }
    return true;
}

bool isPlainDay(const SQLite::Column &column)
{
    return column.isText() && HistoryTally::dayNumber(QByteArrayView(column.getText(), column.getBytes()));
}

} // namespace

struct DayLineCache::State
{
    // `days` holds every day as of `dataVersion`, and the changes since are noted.
    bool valid = false;
    // The days are being read apart; the changes are noted from its start.
    bool loading = false;
    // The data as of the last read could be kept (see LineReader::Lines::plain; and every day a day key); else
    // the cache serves nothing until another connection changes the data.
    bool plain = true;
    bool overflow = false;
    bool tasksChanged = true;
    // Since the last takeTasksWithChangedEntries(): the tasks of the lines of every day read again, unless all days
    // were read.
    bool allTasksChanged = true;
    QSet<QString> changedTasks;
    std::vector<qint64> changed;
    qint64 dataVersion = 0;
    // Rows changed through the connection, and the update hook's calls since: a change the hook did not
    // hear of (a table emptied in one step) leaves more changes than calls.
    qint64 totalChanges = 0;
    qint64 hookCalls = 0;

    std::map<QByteArray, StoredDay> days; // by the day as stored
    // The days that have lines, by day, side by side for the walks over years of days; made again after any
    // change to `days`.
    std::vector<IndexedDay> index;
    bool indexed = false;
    // The largest entry id held: a changed id above it is a new entry, in no day yet.
    qint64 largestEntry = 0;
    std::set<qint64> openEntries;
    qint64 projectGeneration = 0;
    qint64 taskGeneration = 0;
    // The tasks, numbered as the lines name them: each id is held once.
    std::shared_ptr<LineList::TaskIds> taskIds = std::make_shared<LineList::TaskIds>();
    QHash<QString, quint32> taskNumbers;
    std::shared_ptr<const LineList::Tasks> tasks = std::make_shared<const LineList::Tasks>();
    // The texts of the lines, numbered: grows until all days are read again.
    std::shared_ptr<LineList::Texts> texts = std::make_shared<LineList::Texts>();
    QHash<Texte, qsizetype> groupOf;
    // The customers, projects and order numbers of the groups, each held once: many groups share them.
    QSet<QString> shared;
    HistoryTally history;
    // For the search: the folded texts of each group (empty until a search needs them), and for the latest
    // queries whether each group matches (-1: not asked yet), the latest first.
    std::vector<QString> folded;
    std::vector<quint64> characters; // of the folded texts, beside them
    std::deque<Matching> matchings;

    void clear();
    const std::vector<IndexedDay> &dayIndex();
    void readAll(SQLite::Database &db);
    bool readChangedDays(SQLite::Database &db);
    void readTasks(SQLite::Database &db);
    // False when some day is not a day key: nothing is kept then.
    bool keep(LineReader::Lines &&lines);
    void share(QString &text);
    quint32 taskNumber(const QString &taskId);
    Matching &matching(const QStringList &words);
    bool matches(Matching &matching, qsizetype group);
};

bool DayLineCache::State::keep(LineReader::Lines &&read)
{
    // The history ranks lines by their days as numbers.
    QByteArray datum;
    for (const auto &[id, entryDay] : read.entryDays) {
        if (datum.isNull() || datum != entryDay) {
            datum = entryDay;
            if (!HistoryTally::dayNumber(datum))
                return false;
        }
    }
    indexed = false;
    // The entries mostly come by day, the lines by day and first start: the day is looked up when it changes.
    StoredDay *stored = nullptr;
    datum.clear();
    std::vector<StoredDay *> touched;
    for (const auto &[id, entryDay] : read.entryDays) {
        if (!stored || datum != entryDay) {
            datum = entryDay;
            stored = &days[entryDay];
            touched.push_back(stored);
        }
        stored->entries.push_back(id);
        largestEntry = std::max(largestEntry, id);
    }
    for (StoredDay *day : touched)
        day->entries.shrink_to_fit();
    openEntries.insert(read.openEntries.begin(), read.openEntries.end());

    std::shared_ptr<LineList::Day> day;
    quint32 dayNumber = 0;
    const auto store = [&] {
        if (day) {
            day->lines.shrink_to_fit();
            days[datum].lines = std::move(day);
        }
    };
    for (LineReader::Line &line : read.lines) {
        DayRow &row = line.row;
        if (!day || datum != line.datum) {
            store();
            datum = line.datum;
            day = std::make_shared<LineList::Day>();
            day->datum = row.datum.value_or(QString());
            dayNumber = *HistoryTally::dayNumber(datum);
        }
        auto group = groupOf.constFind(row.texte);
        if (group == groupOf.constEnd()) {
            share(row.texte.kunde);
            share(row.texte.projekt);
            if (row.texte.auftragsNr)
                share(*row.texte.auftragsNr);
            group = groupOf.insert(row.texte, qsizetype(texts->size()));
            texts->push_back(row.texte);
        }
        history.add(*group, row.texte, {dayNumber, quint32(day->lines.size())});
        if (!allTasksChanged)
            changedTasks.insert(row.taskId);
        if (row.runningSince)
            day->running.emplace_back(quint32(day->lines.size()), *row.runningSince);
        day->lines.push_back({row.doneSeconds, *row.firstStart, taskNumber(row.taskId), quint32(*group)});
    }
    store();
    return true;
}

quint32 DayLineCache::State::taskNumber(const QString &taskId)
{
    auto found = taskNumbers.constFind(taskId);
    if (found == taskNumbers.constEnd()) {
        found = taskNumbers.insert(taskId, quint32(taskIds->size()));
        taskIds->push_back(taskId);
    }
    return *found;
}

void DayLineCache::State::share(QString &text)
{
    const auto held = shared.constFind(text);
    if (held == shared.constEnd())
        shared.insert(text);
    else
        text = *held;
}

void DayLineCache::State::clear()
{
    days.clear();
    indexed = false;
    largestEntry = 0;
    openEntries.clear();
    // Lists made before keep the texts and tasks they number; the tasks are read again after all days.
    texts = std::make_shared<LineList::Texts>();
    taskIds = std::make_shared<LineList::TaskIds>();
    taskNumbers.clear();
    tasks = std::make_shared<const LineList::Tasks>();
    groupOf.clear();
    shared.clear();
    history.clear();
    folded.clear();
    characters.clear();
    matchings.clear();
}

const std::vector<IndexedDay> &DayLineCache::State::dayIndex()
{
    if (!indexed) {
        index.clear();
        index.reserve(days.size());
        for (const auto &[datum, stored] : days) {
            if (stored.lines)
                index.push_back({datum, stored.lines});
        }
        indexed = true;
    }
    return index;
}

void DayLineCache::State::readAll(SQLite::Database &db)
{
    clear();
    allTasksChanged = true;
    changedTasks.clear();
    LineReader::Lines all = LineReader::read(db, std::nullopt, std::nullopt, keepAll, {false, true});
    plain = all.plain && keep(std::move(all));
}

bool DayLineCache::State::readChangedDays(SQLite::Database &db)
{
    std::set<QByteArray> changedDays;
    QByteArray ids = "[";
    std::vector<qint64> held; // the changed ids that may be in some day
    for (const qint64 id : changed) {
        if (ids.size() > 1)
            ids += ',';
        ids += QByteArray::number(id);
        if (id <= largestEntry)
            held.push_back(id);
    }
    ids += ']';
    // Where the changed entries were: mostly in the newest days, which are looked at first.
    std::sort(held.begin(), held.end());
    held.erase(std::unique(held.begin(), held.end()), held.end());
    size_t located = 0;
    for (auto day = days.rbegin(); day != days.rend() && located < held.size(); ++day) {
        const size_t before = located;
        for (const qint64 id : day->second.entries) {
            if (std::binary_search(held.begin(), held.end(), id))
                ++located;
        }
        if (located > before)
            changedDays.insert(day->first);
    }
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
        for (const qint64 id : found->second.entries)
            openEntries.erase(id);
        if (const std::shared_ptr<const LineList::Day> &gone = found->second.lines) {
            const quint32 number = *HistoryTally::dayNumber(day);
            for (size_t i = 0; i < gone->lines.size(); ++i) {
                history.remove(gone->lines[i].group, {number, quint32(i)});
                changedTasks.insert((*taskIds)[gone->lines[i].task]);
            }
        }
        days.erase(found);
        indexed = false;
    }
    for (const QByteArray &day : changedDays) {
        const QString key = QString::fromUtf8(day);
        LineReader::Lines lines = LineReader::read(db, key, key, keepAll, {false, true});
        if (!lines.plain || !keep(std::move(lines)))
            return false;
    }
    return true;
}

void DayLineCache::State::readTasks(SQLite::Database &db)
{
    // A new list of fields: lists made before keep theirs.
    auto read = std::make_shared<LineList::Tasks>(taskIds->size());
    read->reserve(taskIds->size() + 64); // a few new tasks
    SQLite::Statement statement(db, "SELECT id, planMinuten, position, erledigt FROM task");
    while (statement.executeStep()) {
        if (!statement.getColumn(0).isText()) {
            plain = false;
            return;
        }
        const quint32 task = taskNumber(Sql::readText(statement, 0));
        if (task >= read->size())
            read->resize(taskIds->size());
        LineList::TaskFields &fields = (*read)[task];
        fields.planMinuten = Sql::readOptionalInt(statement, 1);
        fields.position = Sql::readInt(statement, 2);
        fields.erledigt = Sql::readFlag(statement, 3);
    }
    if (read->capacity() > read->size() + read->size() / 8 + 64)
        read->shrink_to_fit();
    tasks = std::move(read);
}

Matching &DayLineCache::State::matching(const QStringList &words)
{
    const auto same =
        std::find_if(matchings.begin(), matchings.end(), [&](const Matching &m) { return m.words == words; });
    if (same != matchings.end()) {
        std::rotate(matchings.begin(), same, same + 1);
        return matchings.front();
    }
    Matching fresh{words, std::vector<signed char>(texts->size(), -1), FuzzySearch::WordCharacters(words)};
    // A group that failed a query this one narrows fails this one too.
    const auto wider =
        std::find_if(matchings.begin(), matchings.end(), [&](const Matching &m) { return narrows(words, m.words); });
    if (wider != matchings.end()) {
        for (size_t group = 0; group < wider->matched.size() && group < fresh.matched.size(); ++group) {
            if (wider->matched[group] == 0)
                fresh.matched[group] = 0;
        }
    }
    matchings.push_front(std::move(fresh));
    if (matchings.size() > rememberedQueries)
        matchings.pop_back();
    return matchings.front();
}

bool DayLineCache::State::matches(Matching &matching, qsizetype group)
{
    // Each set of texts is folded once and matched once per query, however many lines carry it.
    if (qsizetype(matching.matched.size()) <= group)
        matching.matched.resize(size_t(group) + 1, -1);
    signed char &match = matching.matched[size_t(group)];
    if (match < 0) {
        if (qsizetype(folded.size()) <= group) {
            folded.resize(size_t(group) + 1);
            characters.resize(size_t(group) + 1);
        }
        QString &text = folded[size_t(group)];
        if (text.isEmpty()) {
            text = FuzzySearch::foldedTexts((*texts)[size_t(group)]);
            characters[size_t(group)] = FuzzySearch::characterMask(text);
        }
        // Most texts are told by their characters; the rest are searched.
        const std::optional<bool> told = matching.characters.verdict(characters[size_t(group)]);
        match = (told ? *told : FuzzySearch::matchesAllWords(text, matching.words)) ? 1 : 0;
    }
    return match == 1;
}

DayLineCache::DayLineCache(SQLite::Database &watched)
    : d(std::make_unique<State>()), m_connection(watched), m_watched(watched.getHandle()),
      m_receiver(std::make_unique<QObject>())
{
    sqlite3_update_hook(m_watched, &DayLineCache::noteChange, this);
}

DayLineCache::~DayLineCache()
{
    // Deleting the receiver drops a completion the worker has already queued.
    m_receiver.reset();
    if (m_loader) {
        m_cancelLoad = true;
        m_loader->wait();
        sqlite3_busy_handler(m_watched, nullptr, nullptr);
    }
    sqlite3_update_hook(m_watched, nullptr, nullptr);
}

bool DayLineCache::watches(const SQLite::Database &db) const
{
    return db.getHandle() == m_watched;
}

void DayLineCache::readInBackground(const QString &filePath, const std::optional<FileIdentity> &file,
                                    std::function<void()> done)
{
    if (m_loader)
        return;
    // From here on the changes through the watched connection are noted; the days read apart are then read
    // again where they changed.
    d->loading = true;
    d->valid = false;
    d->tasksChanged = false; // the worker reads the tasks after this
    d->changed.clear();
    d->overflow = false;
    d->hookCalls = 0;
    d->totalChanges = sqlite3_total_changes64(m_watched);
    d->dataVersion = Sql::fetchInt(m_connection, "PRAGMA data_version").value_or(0);
    sqlite3_busy_handler(m_watched, &DayLineCache::waitForReadApart, this);
    auto loaded = std::make_shared<std::unique_ptr<State>>();
    m_loader.reset(QThread::create([filePath, file, loaded, &cancel = m_cancelLoad] {
        try {
            if (file)
                *loaded = readApart(filePath, *file, cancel);
        } catch (const std::exception &) {
            loaded->reset();
        }
    }));
    QObject::connect(m_loader.get(), &QThread::finished, m_receiver.get(), [this, loaded, done = std::move(done)] {
        adopt(std::move(*loaded));
        done();
    });
    m_loader->start();
}

bool DayLineCache::isLoading() const
{
    return d->loading;
}

int DayLineCache::waitForReadApart(void *cache, int count)
{
    // A commit waits for the worker's read transaction to end, which takes milliseconds; otherwise, as always,
    // a lock fails at once.
    constexpr int attempts = 2000;
    if (!static_cast<DayLineCache *>(cache)->d->loading || count >= attempts)
        return 0;
    QThread::usleep(500);
    return 1;
}

std::unique_ptr<DayLineCache::State> DayLineCache::readApart(const QString &filePath, const FileIdentity &file,
                                                             const std::atomic<bool> &cancel)
{
    SQLite::Database db(filePath.toStdString(), SQLite::OPEN_READONLY);
    // Another file at the path, or one renamed over it since it was opened: not the days of the file watched.
    if (!FileIdentity::stillAt(db.getHandle(), filePath, file))
        return nullptr;
    sqlite3_busy_timeout(db.getHandle(), 5000);
    // Each page is read about once, in the order of the days: a small page cache serves as well as a large one.
    db.exec("PRAGMA cache_size = -256");
    auto state = std::make_unique<State>();
    QStringList days;
    {
        SQLite::Transaction transaction(db);
        SQLite::Statement statement(db, "SELECT DISTINCT datum FROM timeEntry ORDER BY datum");
        while (statement.executeStep()) {
            const SQLite::Column datum = statement.getColumn(0);
            if (!isPlainDay(datum)) {
                state->plain = false;
                return state;
            }
            days.append(Sql::readText(datum));
        }
        transaction.commit();
    }
    // Short read transactions: the program's commits wait for the one under way.
    for (qsizetype first = 0; first < days.size(); first += daysPerReadApart) {
        if (cancel)
            return nullptr;
        const qsizetype last = std::min(first + daysPerReadApart, days.size()) - 1;
        SQLite::Transaction transaction(db);
        LineReader::Lines lines = LineReader::read(db, days[first], days[last], keepAll, {false, true});
        transaction.commit();
        if (!lines.plain || !state->keep(std::move(lines))) {
            state->plain = false;
            return state;
        }
    }
    {
        SQLite::Transaction transaction(db);
        state->readTasks(db);
        transaction.commit();
    }
    // What the first reload and the first search would otherwise do on the program's thread.
    state->history.history(*state->texts);
    state->dayIndex();
    state->folded.reserve(state->texts->size());
    state->characters.reserve(state->texts->size());
    for (const Texte &texte : std::as_const(*state->texts)) {
        state->folded.push_back(FuzzySearch::foldedTexts(texte));
        state->characters.push_back(FuzzySearch::characterMask(state->folded.back()));
    }
    return state;
}

void DayLineCache::adopt(std::unique_ptr<State> loaded)
{
    m_loader->wait();
    m_loader.reset();
    sqlite3_busy_handler(m_watched, nullptr, nullptr);
    d->loading = false;
    const qint64 version = Sql::fetchInt(m_connection, "PRAGMA data_version").value_or(0);
    if (!loaded || version != d->dataVersion)
        return;
    // The days as read apart, with what the watched connection changed since the reading began.
    loaded->changed = std::move(d->changed);
    loaded->overflow = d->overflow;
    loaded->tasksChanged = d->tasksChanged;
    loaded->totalChanges = d->totalChanges;
    loaded->hookCalls = d->hookCalls;
    loaded->projectGeneration = d->projectGeneration;
    loaded->taskGeneration = d->taskGeneration + 1;
    loaded->dataVersion = version;
    loaded->valid = true;
    d = std::move(loaded);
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
        ++d.taskGeneration;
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
    if (d->loading || sqlite3_txn_state(m_watched, "main") == SQLITE_TXN_WRITE)
        return false;
    // Moves when another connection commits.
    const qint64 version = Sql::fetchInt(db, "PRAGMA data_version").value_or(0);
    const qint64 totalChanges = sqlite3_total_changes64(m_watched);
    if (totalChanges - d->totalChanges > d->hookCalls)
        d->overflow = true;
    d->totalChanges = totalChanges;
    d->hookCalls = 0;
    const bool sameData = d->valid && version == d->dataVersion;
    if (!sameData || d->overflow) {
        ++d->projectGeneration;
        ++d->taskGeneration;
    }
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

std::optional<LineList> DayLineCache::lines(SQLite::Database &db, const Selection &selection)
{
    if (!watches(db) || !refresh(db))
        return std::nullopt;
    LineList result(d->texts, d->taskIds, d->tasks);
    // Days compare as SQLite compares texts: by their bytes.
    const QByteArray first = selection.from ? selection.from->toUtf8() : QByteArray();
    const QByteArray last = selection.to ? selection.to->toUtf8() : QByteArray();
    if (selection.from && selection.to && last < first)
        return result;
    const std::vector<IndexedDay> &days = d->dayIndex();
    const auto begin = selection.from ? std::partition_point(days.begin(), days.end(),
                                                             [&](const IndexedDay &day) { return day.datum < first; })
                                      : days.begin();
    const auto end = selection.to ? std::partition_point(begin, days.end(),
                                                         [&](const IndexedDay &day) { return !(last < day.datum); })
                                  : days.end();
    Matching *matching = selection.words.isEmpty() ? nullptr : &d->matching(selection.words);
    // Every group of the days has its place: the walk looks each line's up without a bounds check.
    if (matching && matching->matched.size() < d->texts->size())
        matching->matched.resize(d->texts->size(), -1);
    // False once the list holds enough lines.
    const auto take = [&](const std::shared_ptr<const LineList::Day> &day) {
        if (!matching) {
            result.appendAll(day);
        } else {
            // A local pointer: the compiler need not read it again after each write.
            const signed char *matched = matching->matched.data();
            result.appendWhere(day, [&](const LineList::Line &line) {
                const signed char known = matched[line.group];
                return known > 0 || (known < 0 && d->matches(*matching, qsizetype(line.group)));
            });
        }
        return !selection.limit || result.size() < *selection.limit;
    };
    if (selection.newestDaysFirst) {
        for (auto day = std::make_reverse_iterator(end); day != std::make_reverse_iterator(begin); ++day) {
            if (!take(day->lines))
                break;
        }
    } else {
        for (auto day = begin; day != end; ++day) {
            if (!take(day->lines))
                break;
        }
    }
    if (selection.limit)
        result.truncate(*selection.limit);
    return result;
}

std::optional<QList<History>> DayLineCache::history(SQLite::Database &db)
{
    if (!watches(db) || !refresh(db))
        return std::nullopt;
    return d->history.history(*d->texts);
}

std::optional<qint64> DayLineCache::projectGeneration(SQLite::Database &db)
{
    if (!watches(db) || sqlite3_txn_state(m_watched, "main") == SQLITE_TXN_WRITE)
        return std::nullopt;
    // While the days are read apart the update hook still counts this connection's changes; another
    // connection's commit makes the count tell nothing until the days are read again.
    if (d->loading)
        return Sql::fetchInt(db, "PRAGMA data_version").value_or(0) == d->dataVersion
                   ? std::optional(d->projectGeneration)
                   : std::nullopt;
    refresh(db);
    return d->projectGeneration;
}

std::optional<qint64> DayLineCache::taskGeneration(SQLite::Database &db)
{
    if (!watches(db) || d->loading || sqlite3_txn_state(m_watched, "main") == SQLITE_TXN_WRITE)
        return std::nullopt;
    refresh(db);
    return d->taskGeneration;
}

std::optional<QSet<QString>> DayLineCache::takeTasksWithChangedEntries(SQLite::Database &db)
{
    if (!watches(db))
        return std::nullopt;
    if (!refresh(db))
        d->allTasksChanged = true;
    if (std::exchange(d->allTasksChanged, false)) {
        d->changedTasks.clear();
        return std::nullopt;
    }
    return std::exchange(d->changedTasks, {});
}

std::optional<std::vector<qint64>> DayLineCache::openEntryCandidates(SQLite::Database &db)
{
    // The days held are those of the last read, and every change since went through the update hook.
    if (!watches(db) || !d->valid || !d->plain || d->overflow)
        return std::nullopt;
    if (Sql::fetchInt(db, "PRAGMA data_version").value_or(0) != d->dataVersion)
        return std::nullopt;
    if (sqlite3_total_changes64(m_watched) - d->totalChanges > d->hookCalls)
        return std::nullopt;
    std::vector<qint64> ids(d->openEntries.begin(), d->openEntries.end());
    ids.insert(ids.end(), d->changed.begin(), d->changed.end());
    return ids;
}
