// Day model: its state and reading, its clock, and every change of tasks and day lines.
#include "store/daystore.h"

#include "store/appdatabase.h"
#include "store/billing.h"
#include "store/dayformatter.h"
#include "store/daylinecache.h"
#include "store/daywrites.h"
#include "store/failuretext.h"
#include "store/projectimport.h"
#include "store/rowmapping.h"
#include "store/saturating.h"
#include "store/settings.h"
#include "store/taskrows.h"

#include <QLoggingCategory>
#include <QScopeGuard>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <utility>

using namespace std::chrono;

// Keeps the shown day, instant and lists in step with the database and carries out the changes to
// tasks and day lines. A change usually reads the clock, runs its work in one block through
// write(), then calls reload(), which is reread() followed by publish(). In between, assign()
// marks differing values in m_unpublished, so slots run only after the new state is stored. Reads
// and writes may find the connection moved to another file; followMoves() then drops whatever was
// kept for the old one. Take the time through readClock(), because it also books a step back of
// the wall clock before its caller goes on.
Q_LOGGING_CATEGORY(lcStore, "zeitfalter.store", QtWarningMsg)

namespace {

// Collects the lists of one read block, so that a throw halfway leaves the published lists
// untouched instead of half replaced.
struct Snapshot
{
    QList<DayStore::Row> rows;
    QList<DayStore::Row> todayLines;
    QList<Project> projects;
    QList<EntryQuery::History> history;
};

} // namespace

// Turns an exception from the block into a return value: a work without a result gives a bool, any
// other an optional that is empty when the block threw. A work returning bool therefore has three
// outcomes, and callers must tell false from empty. The return type is deduced, so this definition
// has to stand above its first use.
template <class Work> auto DayStore::write(Work &&work)
{
    using Result = decltype(work(std::declval<SQLite::Database &>()));
    // Cleared first, so that a stored change does not keep showing the cause of an earlier one.
    m_lastWriteError.reset();
    // Declared outside the try, so it also runs after a failure: the block may have moved the
    // connection before it threw.
    const auto replaced = qScopeGuard([this] { noteReplacement(); });
    try {
        if constexpr (std::is_void_v<Result>) {
            m_db->write(std::forward<Work>(work));
            // A success ends the run of equal failures; if the same cause returns later, it is
            // logged again.
            m_loggedFailure.reset();
            return true;
        } else {
            std::optional<Result> result = m_db->write(std::forward<Work>(work));
            m_loggedFailure.reset();
            return result;
        }
    } catch (const std::exception &error) {
        noteWriteError(error);
        if constexpr (std::is_void_v<Result>)
            return false;
        else
            return std::optional<Result>();
    }
}

// Keeps only a reference to `settings`, which must outlive the model. The cache is built from
// m_db's connection, so m_db has to stay declared before m_lines.
DayStore::DayStore(std::unique_ptr<AppDatabase> db, const Settings &settings, Clock clock, MonotonicClock monotonic,
                   Reading reading, QObject *parent)
    : QObject(parent), m_db(std::move(db)), m_settings(settings),
      m_lines(reading == Reading::everything ? std::make_unique<DayLineCache>(m_db->connection()) : nullptr),
      m_clock(std::move(clock), std::move(monotonic))
{
    // Instant and day must be set before reload(), which measures running entries at m_now and
    // picks today's lines by m_day.
    m_now = readClock();
    m_day = dayFormatter::format(m_now);
    // What the launch read before moved with the database; nothing reads through the connections before.
    m_linesMoves = m_db->moves();
    m_db->closeFormerConnections();
    reload();
}

DayStore::~DayStore() = default;

QString DayStore::filePath() const
{
    return m_db->filePath();
}

void DayStore::readEverything()
{
    // An existing cache means everything is already read or being read, so a second call starts no
    // second pass.
    if (m_lines)
        return;
    m_lines = std::make_unique<DayLineCache>(m_db->connection());
    m_lines->readInBackground(m_db->heldPath(), m_db->heldFile(), [this] { reload(); });
}

// Call it inside the block and do not keep the pointer for a later one: followMoves() may replace
// the cache.
DayLineCache *DayStore::lines()
{
    followMoves();
    return m_lines.get();
}

void DayStore::followMoves()
{
    // Counted, not told by the connection's handle: a new connection may get the address of a closed one.
    if (m_db->moves() == m_linesMoves)
        return;
    m_linesMoves = m_db->moves();
    // An absent cache stays absent, so a move does not start the keeping of day lines while only
    // today is read.
    if (m_lines)
        m_lines = std::make_unique<DayLineCache>(m_db->connection());
    // What these two hold was read from the former file and must not be combined with rows of the
    // new one.
    m_openTasks.forget();
    m_listedProjects.forget();
    // Nothing reads through the connections before the move any more: their files and memory go.
    m_db->closeFormerConnections();
}

void DayStore::noteReplacement()
{
    // Comes before the signal, so that a slot reading through the model no longer meets what was
    // kept for the old file.
    followMoves();
    if (const std::optional<QString> notice = m_db->takeNotice())
        Q_EMIT databaseReplaced(*notice);
}

// Publishes even when the reread failed, because a day or instant set before it still has to reach
// the slots.
void DayStore::reload()
{
    reread();
    publish();
}

// The bits add up until publish() takes them: a new instant and new rows leave 2 | 4 = 6. A value
// that changes and changes back in between is still signalled.
template <class T> void DayStore::assign(T &field, T &&value, Unpublished change)
{
    if (field == value)
        return;
    field = std::move(value);
    m_unpublished |= change;
}

void DayStore::publish()
{
    // Taken and cleared before the first signal. A slot may call a change that publishes again,
    // and that inner call must not repeat these bits.
    const unsigned changed = std::exchange(m_unpublished, 0u);
    if (changed & dayValue)
        Q_EMIT dayChanged();
    if (changed & nowValue)
        Q_EMIT nowChanged();
    if (changed & rowsValue)
        Q_EMIT rowsChanged();
    if (changed & todayLinesValue)
        Q_EMIT todayLinesChanged();
    if (changed & projectsValue)
        Q_EMIT projectsChanged();
    if (changed & historyValue)
        Q_EMIT historyChanged();
    if (changed & rereadDone)
        Q_EMIT reloaded();
    // Said after the new state: the notice names the file the published lists now come from.
    noteReplacement();
}

// Does not read the clock: running entries are measured at the m_now its caller has set. It emits
// nothing itself, so several steps can be joined under one publish().
void DayStore::reread()
{
    const Instant now = m_now;
    const QString day = m_day;
    const TaskSort sort = m_settings.taskSort();
    Snapshot snapshot;
    try {
        snapshot = m_db->read([&](SQLite::Database &db) {
            // Asked inside the block: its start may have moved the connection to another file.
            DayLineCache *kept = lines();
            Snapshot read;
            read.rows = m_openTasks.read(db, kept);
            TaskRows::sort(read.rows, sort);
            read.todayLines = EntryQuery::rows(db, day, day, now, kept);
            read.projects = m_listedProjects.read(db, kept);
            // Leaves the history empty, and assign() then replaces one shown before with the empty
            // list.
            if (!kept || kept->isLoading())
                return read;
            // Through the day lines kept for the connection: only days written since are read again.
            read.history = EntryQuery::history(db, kept);
            return read;
        });
    } catch (const std::exception &) {
        // Another program's lock, say: the last lists stay in view, and the next tick reads again.
        m_reloadFailed = true;
        // The block may have updated these before it threw, while m_rows and m_projects still hold
        // the old lists, so the next read starts without them.
        m_openTasks.forget();
        m_listedProjects.forget();
        return;
    }
    m_reloadFailed = false;
    // Noted only after a successful read, so that tick() can notice a move made since by a write
    // without a reload.
    m_readMoves = m_db->moves();
    assign(m_rows, std::move(snapshot.rows), rowsValue);
    assign(m_todayLines, std::move(snapshot.todayLines), todayLinesValue);
    assign(m_projects, std::move(snapshot.projects), projectsValue);
    assign(m_history, std::move(snapshot.history), historyValue);
    // Set without a comparison: reloaded() follows a successful read even when the lists came back
    // equal.
    m_unpublished |= rereadDone;
}

// Searches the last published rows, not the database, so it can be older than what runningTaskId()
// finds.
std::optional<DayStore::Row> DayStore::runningRow() const
{
    for (const Row &row : m_rows) {
        if (row.runningSince)
            return row;
    }
    return std::nullopt;
}

// Time that is still running counts up to m_now, so the total grows only when the instant is set
// anew.
qint64 DayStore::todaySeconds() const
{
    return totalSeconds(m_todayLines, m_now);
}

qint64 DayStore::todayBilledSeconds() const
{
    return billedSeconds(m_todayLines, m_now, m_settings.taktMinuten());
}

// Adds up minutes and converts once at the end; a task without a plan counts as 0. Plans of 90 and
// 30 minutes give 120 minutes, so 7200 seconds.
qint64 DayStore::plannedSeconds() const
{
    qint64 minutes = 0;
    for (const Row &row : m_rows)
        minutes = Saturating::add(minutes, row.planMinuten.value_or(0));
    return Saturating::multiply(minutes, 60);
}

// Gives `kunde`, or `aufgabe` where that is empty. A missing task and a failed read both give an
// empty result, so callers cannot tell them apart.
std::optional<QString> DayStore::taskTitle(const QString &taskId)
{
    try {
        const std::optional<Aufgabe> task =
            m_db->read([&](SQLite::Database &db) { return DayWrites::fetchTask(db, taskId); });
        if (!task)
            return std::nullopt;
        return task->kunde.isEmpty() ? task->aufgabe : task->kunde;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<QString> DayStore::runningTaskId()
{
    // An entry runs as long as its `ende` is NULL. An empty answer means that nothing runs; only
    // an exception leads to the published rows.
    try {
        return m_db->read(
            [](SQLite::Database &db) { return Sql::fetchText(db, "SELECT taskId FROM timeEntry WHERE ende IS NULL"); });
    } catch (const std::exception &) {
        const std::optional<Row> running = runningRow();
        return running ? std::optional(running->taskId) : std::nullopt;
    }
}

QList<DayStore::Row> DayStore::dayLines(const QString &datum)
{
    // The published instant rather than a fresh reading, so these lines agree with the totals
    // shown beside them.
    const Instant now = m_now;
    const auto replaced = qScopeGuard([this] { noteReplacement(); });
    return m_db->read([&](SQLite::Database &db) { return EntryQuery::rows(db, datum, datum, now, lines()); });
}

LineList DayStore::searchEntries(const EntryQuery::Filter &filter)
{
    const Instant now = m_now;
    const auto replaced = qScopeGuard([this] { noteReplacement(); });
    return m_db->read([&](SQLite::Database &db) { return EntryQuery::search(db, filter, now, lines()); });
}

QList<CSVExport::Line> DayStore::exportLines(const QString &from, const QString &to, qint64 taktMinuten)
{
    const Instant now = m_now;
    const auto replaced = qScopeGuard([this] { noteReplacement(); });
    return m_db->read([&](SQLite::Database &db) { return CSVExport::lines(db, from, to, now, taktMinuten, lines()); });
}

// Does not go through write(): exceptions reach the caller, and lastWriteError() keeps its former
// value.
std::optional<qsizetype> DayStore::importProjects(const QString &folder)
{
    const auto reloadAfter = qScopeGuard([this] { reload(); });
    return ProjectCSVParser::importProjects(folder, *m_db);
}

void DayStore::noteWriteError(const std::exception &error)
{
    noteFailure(FailureText::cause(error));
}

// Called after a block that ran without an exception and so cleared m_loggedFailure; this cause is
// therefore logged at each refused call, even twice in a row.
void DayStore::noteTaskNotOpen()
{
    noteFailure(FailureText::taskNotOpen());
}

// Compares with the cause last logged, because write() clears m_lastWriteError at each start.
// Failures A, A, B, A in a row give three log lines: A, B, A.
void DayStore::noteFailure(const QString &cause)
{
    m_lastWriteError = cause;
    // A heartbeat every 15 seconds that cannot be written is logged once.
    if (m_loggedFailure != m_lastWriteError)
        qCWarning(lcStore).noquote() << FailureText::notSaved(*m_lastWriteError);
    m_loggedFailure = m_lastWriteError;
}

std::optional<Aufgabe> DayStore::addTask(const Texte &texte, std::optional<qint64> planMinuten)
{
    const Instant t = readClock();
    Aufgabe task;
    // Ids are compared as plain text, so the form matters: upper case, without braces.
    task.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    task.setTexte(texte.trimmed());
    task.planMinuten = planMinuten;
    task.erledigt = false;
    task.angelegt = t;
    const bool stored = write([&](SQLite::Database &db) { DayWrites::insertTask(db, task, t); });
    // Only after the block has stored the task; a use that was rolled back must not reach the kept
    // projects.
    if (stored && task.auftragsNr)
        m_listedProjects.noteUse(*task.auftragsNr);
    reload();
    if (!stored)
        return std::nullopt;
    return task;
}

bool DayStore::completeTask(const QString &taskId, const Texte &input, std::optional<qint64> planMinuten,
                            std::optional<qint64> seconds)
{
    const Instant t = readClock();
    // The day as tick() last set it; shortly after midnight it can still be the day before that of
    // `t`.
    const QString day = m_day;
    const std::optional<bool> found = write([&](SQLite::Database &db) {
        return DayWrites::completeTask(db, taskId, input.trimmed(), planMinuten, seconds, t, day, lines());
    });
    // True for a plain false only. An empty result is a failed write, whose cause write() has
    // already noted.
    if (found == false)
        noteTaskNotOpen();
    setNow(t);
    reload();
    return found.value_or(false);
}

bool DayStore::saveTask(const QString &taskId, std::optional<qint64> seconds, const Texte &input,
                        std::optional<qint64> planMinuten)
{
    const Instant t = readClock();
    setNow(t);
    const QString day = m_day;
    const std::optional<bool> found = write([&](SQLite::Database &db) {
        // Ends the block before the texts are touched, so that a refused total does not leave a
        // half-saved task.
        if (seconds && !DayWrites::correctTaskTotal(db, taskId, *seconds, t, day))
            return false;
        return DayWrites::updateTask(db, taskId, input.trimmed(), planMinuten, day);
    });
    if (found == false)
        noteTaskNotOpen();
    reload();
    return found.value_or(false);
}

bool DayStore::saveLine(const Row &line, std::optional<qint64> seconds, const Texte &input, const QString &datum)
{
    if (!acceptsDay(line, datum)) {
        // Nothing is written here, so an earlier cause would wrongly seem to belong to this
        // refusal.
        m_lastWriteError.reset();
        return false;
    }
    const Texte texte = input.trimmed();
    const Instant t = readClock();
    setNow(t);
    // The time is corrected first, while the entries still carry the day and texts that `line`
    // names; the rewrite then changes both.
    const bool stored = write([&](SQLite::Database &db) {
        if (seconds)
            DayWrites::correctLine(db, line, *seconds, t);
        DayWrites::rewriteLine(db, line, texte, datum, t);
    });
    reload();
    return stored;
}

// Day keys are compared as text. An empty string sorts before every key and would pass that test
// alone, so the key must also read as a date.
bool DayStore::acceptsDay(const Row &line, const QString &datum) const
{
    return line.datum && datum <= m_day && dayFormatter::readDate(datum);
}

// An absent `datum` marks a task row, so a row must keep its day or the whole task goes. True
// means that the block did not throw.
bool DayStore::remove(const Row &row)
{
    const bool stored = write([&](SQLite::Database &db) {
        if (row.datum)
            DayWrites::deleteLine(db, row);
        else
            DayWrites::deleteTask(db, row.taskId);
    });
    reload();
    return stored;
}

void DayStore::tick()
{
    const Instant t = readClock();
    setNow(t);
    const QString today = dayFormatter::format(t);
    // The new day is set before the split, which cuts up to m_day, and the lists are read last, so
    // that they show the new day and its pieces.
    if (today != m_day) {
        setDay(today);
        m_needsMidnightCheck = false;
        midnightSplit();
        reread();
    } else {
        // The flag is set at launch, so the first tick also looks for an entry left running from
        // an earlier day; later ones split only when the day changes.
        const bool split = m_needsMidnightCheck && midnightSplit();
        m_needsMidnightCheck = false;
        // A failed read is tried again at the next tick, and the reads follow another file put at the path.
        if (split || m_reloadFailed || m_db->pathChanged() || m_db->moves() != m_readMoves)
            reread();
    }
    // The branches use reread(), not reload(), so that day, instant and lists are announced
    // together here.
    publish();
}

bool DayStore::midnightSplit()
{
    const QString day = m_day;
    // A failed block counts as no split; its cause stays in m_lastWriteError.
    return write([&](SQLite::Database &db) { return DayWrites::splitAtMidnights(db, day); }).value_or(false);
}

void DayStore::start(const QString &taskId)
{
    const Instant t = readClock();
    // Looked up after readClock(), which may reread and replace m_rows; an iterator taken before
    // it would dangle.
    const auto task =
        std::find_if(m_rows.cbegin(), m_rows.cend(), [&](const Row &row) { return row.taskId == taskId; });
    // A failure is dropped: the reload shows what is stored.
    const std::optional<bool> started =
        write([&](SQLite::Database &db) { return DayWrites::start(db, taskId, t, lines()); });
    if (started == false)
        noteTaskNotOpen();
    // The list only supplies the order number. A task that is open in the database but not in the
    // list still starts, without a use being noted.
    if (started == true && task != m_rows.cend() && task->texte.auftragsNr)
        m_listedProjects.noteUse(*task->texte.auftragsNr);
    setNow(t);
    reload();
}

void DayStore::stop(std::optional<Instant> at)
{
    const Instant t = at ? *at : readClock();
    write([&](SQLite::Database &db) { DayWrites::stopWithoutLaterTime(db, t, lines()); });
    // Read anew, because `at` may lie in the past and must not become the published instant.
    setNow(readClock());
    reload();
}

void DayStore::toggle(const QString &taskId)
{
    const std::optional<Row> running = runningRow();
    if (running && running->id == taskId)
        stop();
    else
        start(taskId);
}

std::optional<std::pair<Instant, QString>> DayStore::closeAfterAbsence(double minGapSeconds)
{
    const Instant now = readClock();
    std::optional<std::pair<Instant, QString>> closed;
    // The work returns nothing, so write() gives a bool. If the block fails after `closed` was
    // set, the closing was rolled back and the value must go too.
    if (!write([&](SQLite::Database &db) { closed = DayWrites::closeStale(db, now, minGapSeconds); }))
        closed.reset();
    reload();
    return closed;
}

// Goes through write() and so replaces m_lastWriteError: read the cause of a change directly after
// it.
void DayStore::writeHeartbeat(Instant at)
{
    write([&](SQLite::Database &db) { DayWrites::touchHeartbeat(db, at, lines()); });
}

Instant DayStore::readClock()
{
    const WallClock::Reading reading = m_clock.read();
    // Example: a step from 10:00 to 09:00 is kept as before 10:00, after 09:00. If ten more
    // minutes are lost before that is written, it becomes before 10:00, after 08:50.
    if (reading.step < std::chrono::microseconds::zero()) {
        // Set back again before the first was written: what runs still ends where the clock first went back, and
        // its continuation moves with the clock, so the time run between the two steps stays.
        m_stepBack = m_stepBack ? StepBack{m_stepBack->before, m_stepBack->after + reading.step}
                                : StepBack{reading.before, reading.now};
    }
    if (m_stepBack) {
        // Kept until written: a pause before it would delete what ran.
        const std::optional<bool> resumed = write([&, step = *m_stepBack](SQLite::Database &db) {
            return DayWrites::resumeAfterStepBack(db, step.before, step.after, lines());
        });
        // Either answer means that the block ran and the step is dealt with; only an empty one
        // keeps it for the next reading.
        if (resumed)
            m_stepBack.reset();
        // Rereads without publishing, since the caller is still in the middle of its own change.
        if (resumed == true)
            reread();
    }
    if (reading.step > std::chrono::microseconds::zero())
        Q_EMIT clockJumped(reading.before, reading.now);
    return reading.now;
}

void DayStore::setDay(const QString &day)
{
    assign(m_day, QString(day), dayValue);
}

void DayStore::setNow(Instant now)
{
    assign(m_now, std::move(now), nowValue);
}
