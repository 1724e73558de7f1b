#include "store/daywrites.h"

#include "store/dayformatter.h"
#include "store/daylinecache.h"
#include "store/rowmapping.h"
#include "store/saturating.h"
#include "store/taskrows.h"
#include "store/wallclock.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <vector>

using namespace std::chrono;

namespace DayWrites {

namespace {

// Non-manual entries shorter than this are discarded when closed.
constexpr qint64 minimumSeconds = 15;

// A day inside the years 1 to 9999, so that the local day of a correction's end has a key in every zone.
const Instant earliestStorable = sys_days{year{1} / January / 2};
const Instant latestStorable = sys_days{year{9999} / December / 30};

// A piece that the midnight split opened: not manual, starting at the midnight that begins its own day.
bool isMidnightPiece(const TimeEntry &entry)
{
    if (entry.manuell)
        return false;
    const std::optional<Instant> midnight = dayFormatter::read(entry.datum);
    return midnight && *midnight == entry.start;
}

// The piece the midnight split closed just before `piece`: same task, not manual, ending where it starts.
std::optional<TimeEntry> pieceBefore(SQLite::Database &db, const TimeEntry &piece)
{
    return Sql::fetchOne<TimeEntry>(db,
                                    "SELECT * FROM timeEntry WHERE taskId = ? AND ende = ? AND manuell = 0 "
                                    "AND datum < ? ORDER BY id DESC LIMIT 1",
                                    piece.taskId, piece.start, piece.datum);
}

// The entries of one day line: its task, its day and its four texts; an absent order number matches NULL only.
// Bound by LineKey.
const std::string lineEntries =
    "taskId = ? AND datum = ? AND auftragsNr IS ? AND kunde = ? AND projekt = ? AND aufgabe = ?";

struct LineKey
{
    const QString &taskId;
    const QString &datum;
    const Texte &texte;
};

// Found by Sql::bindAll: the six arguments of lineEntries.
void bindNext(SQLite::Statement &statement, int &index, const LineKey &key)
{
    Sql::bindNext(statement, index, key.taskId);
    Sql::bindNext(statement, index, key.datum);
    Sql::bindNext(statement, index, key.texte.auftragsNr);
    Sql::bindNext(statement, index, key.texte.kunde);
    Sql::bindNext(statement, index, key.texte.projekt);
    Sql::bindNext(statement, index, key.texte.aufgabe);
}

const std::string runningLineEntries = "SELECT * FROM timeEntry WHERE " + lineEntries + " AND ende IS NULL";
const std::string relabelLine =
    "UPDATE timeEntry SET auftragsNr = ?, kunde = ?, projekt = ?, aufgabe = ?, datum = ? WHERE " + lineEntries;
const std::string relabelTaskLine =
    "UPDATE timeEntry SET auftragsNr = ?, kunde = ?, projekt = ?, aufgabe = ? WHERE " + lineEntries;
const std::string deleteLineEntries = "DELETE FROM timeEntry WHERE " + lineEntries;

// The ids as one bound JSON array, whatever their number.
QString idArray(const std::vector<qint64> &ids)
{
    QString array = QStringLiteral("[");
    for (const qint64 id : ids) {
        if (array.size() > 1)
            array += u',';
        array += QString::number(id);
    }
    return array + u']';
}

} // namespace

void insertTask(SQLite::Database &db, Aufgabe &task, Instant at)
{
    const qint64 position = Sql::fetchInt(db, "SELECT MAX(position) FROM task WHERE erledigt = 0").value_or(0);
    if (position == std::numeric_limits<qint64>::max())
        throw DatabaseError("Keine freie Position");
    task.position = position + 1;
    Sql::insert(db, task);
    touchProject(db, task.auftragsNr, at);
}

bool start(SQLite::Database &db, const QString &taskId, Instant at, DayLineCache *lines)
{
    const std::optional<Aufgabe> task = fetchTask(db, taskId);
    if (!task || task->erledigt)
        return false;
    stopRunning(db, at, std::nullopt, lines);
    insertRunning(db, task->id, task->texte(), at, at);
    touchProject(db, task->auftragsNr, at);
    return true;
}

bool completeTask(SQLite::Database &db, const QString &taskId, const Texte &texte, std::optional<qint64> planMinuten,
                  std::optional<qint64> seconds, Instant at, const QString &day, DayLineCache *lines)
{
    stopRunning(db, at, taskId, lines);
    if (seconds)
        correctTaskTotal(db, taskId, *seconds, at, day);
    const bool found = updateTask(db, taskId, texte, planMinuten, day);
    Sql::execute(db, "UPDATE task SET erledigt = 1, erledigtAm = ? WHERE id = ?", at, taskId);
    return found;
}

bool splitAtMidnights(SQLite::Database &db, const QString &day)
{
    // Also one booked on a later day, or on today but started before it: it began in a zone further east.
    const std::optional<Instant> dayStart = dayFormatter::read(day);
    std::optional<TimeEntry> open =
        Sql::fetchOne<TimeEntry>(db, "SELECT * FROM timeEntry WHERE ende IS NULL AND (datum <> ? OR start < ?) LIMIT 1",
                                 day, dayStart.value_or(Instant()));
    if (!open)
        return false;
    TimeEntry current = *open;
    // A running entry belongs to the day its start falls on in this zone; booked on a later day (it began further
    // east), its day line would hold more than that day's time.
    const QString startDay = dayFormatter::format(current.start);
    if (dayFormatter::readDate(current.datum) && startDay < current.datum) {
        current.datum = startDay;
        Sql::update(db, current);
    }
    while (current.datum < day) {
        const std::optional<QDate> date = dayFormatter::readDate(current.datum);
        if (!date)
            break;
        const QDate next = date->addDays(1);
        if (!next.isValid())
            break;
        const Instant midnight = dayFormatter::startOfDay(next);
        const QString nextKey = dayFormatter::format(midnight);
        if (nextKey <= current.datum)
            break;
        // Begun further west, the entry may start after this zone's midnight: its continuation starts with it.
        const Instant resume = std::max(midnight, current.start);
        const std::optional<Instant> heartbeat = current.heartbeat;
        close(db, current, midnight);
        current = insertRunning(db, current.taskId, current.texte(), resume,
                                heartbeat ? std::optional(std::max(resume, *heartbeat)) : std::nullopt);
    }
    return true;
}

std::optional<std::pair<Instant, QString>> closeStale(SQLite::Database &db, Instant now, double minGapSeconds)
{
    // The running entry is the newest as a rule: from the end it is found without reading every entry.
    std::optional<TimeEntry> open =
        Sql::fetchOne<TimeEntry>(db, "SELECT * FROM timeEntry WHERE ende IS NULL ORDER BY id DESC LIMIT 1");
    if (!open)
        return std::nullopt;
    TimeEntry entry = *open;
    const Instant lastSign = lastSignOfLife(db, entry);
    // The clock was set back while no program ran: what ran up to the last sign of life stays, and how long it
    // was off is not known.
    if (lastSign > now + clockSlack) {
        closeChain(db, entry, lastSign);
        insertRunning(db, entry.taskId, entry.texte(), now, now);
        return std::nullopt;
    }
    const double gap = duration<double>(now - lastSign).count();
    if (gap < minGapSeconds)
        return std::nullopt;
    closeChain(db, entry, lastSign);
    return std::pair(lastSign, entry.taskId);
}

bool resumeAfterStepBack(SQLite::Database &db, Instant before, Instant now, DayLineCache *lines)
{
    QList<TimeEntry> open = openEntries(db, std::nullopt, lines);
    for (TimeEntry &entry : open) {
        close(db, entry, before);
        insertRunning(db, entry.taskId, entry.texte(), now, now);
    }
    return !open.isEmpty();
}

QList<TimeEntry> openEntries(SQLite::Database &db, const std::optional<QString> &taskId, DayLineCache *lines)
{
    // No index holds the open entries; the kept day lines know where they can be.
    if (lines) {
        if (const std::optional<std::vector<qint64>> candidates = lines->openEntryCandidates(db)) {
            QList<TimeEntry> open = Sql::fetchAll<TimeEntry>(
                db, "SELECT * FROM timeEntry WHERE id IN (SELECT value FROM json_each(?)) AND ende IS NULL ORDER BY id",
                idArray(*candidates));
            if (taskId)
                open.removeIf([&](const TimeEntry &entry) { return entry.taskId != *taskId; });
            return open;
        }
    }
    if (taskId)
        return Sql::fetchAll<TimeEntry>(db, "SELECT * FROM timeEntry WHERE ende IS NULL AND taskId = ?", *taskId);
    return Sql::fetchAll<TimeEntry>(db, "SELECT * FROM timeEntry WHERE ende IS NULL");
}

void close(SQLite::Database &db, TimeEntry &entry, Instant at)
{
    entry.ende = std::max(at, entry.start);
    if (entry.manuell || entry.seconds(*entry.ende) >= minimumSeconds)
        Sql::update(db, entry);
    else
        Sql::remove(db, entry);
}

void stopRunning(SQLite::Database &db, Instant at, const std::optional<QString> &taskId, DayLineCache *lines)
{
    for (TimeEntry &entry : openEntries(db, taskId, lines))
        close(db, entry, at);
}

void stopWithoutLaterTime(SQLite::Database &db, Instant at, DayLineCache *lines)
{
    for (TimeEntry &entry : openEntries(db, std::nullopt, lines))
        closeChain(db, entry, at);
}

void closeChain(SQLite::Database &db, TimeEntry &open, Instant at)
{
    if (at < open.start && isMidnightPiece(open)) {
        TimeEntry piece = open;
        while (std::optional<TimeEntry> before = pieceBefore(db, piece)) {
            if (before->start < at) {
                close(db, *before, at);
                break;
            }
            Sql::remove(db, *before);
            piece = *before;
            if (!isMidnightPiece(piece))
                break;
        }
    }
    close(db, open, at);
}

Instant lastSignOfLife(SQLite::Database &db, const TimeEntry &open)
{
    TimeEntry piece = open;
    for (;;) {
        if (piece.heartbeat && *piece.heartbeat > piece.start)
            return *piece.heartbeat;
        if (!isMidnightPiece(piece))
            break;
        std::optional<TimeEntry> before = pieceBefore(db, piece);
        if (!before)
            break;
        piece = *before;
    }
    return piece.heartbeat.value_or(piece.start);
}

TimeEntry insertRunning(SQLite::Database &db, const QString &taskId, const Texte &texte, Instant start,
                        std::optional<Instant> heartbeat)
{
    TimeEntry entry;
    entry.taskId = taskId;
    entry.datum = dayFormatter::format(start);
    entry.start = start;
    entry.manuell = false;
    entry.heartbeat = heartbeat;
    entry.setTexte(texte);
    Sql::insert(db, entry);
    return entry;
}

void insertCorrection(SQLite::Database &db, const QString &taskId, const QString &datum, const Texte &texte, Instant at,
                      qint64 target, qint64 current)
{
    const qint64 latest = floor<seconds>(latestStorable - at).count();
    const qint64 earliest = ceil<seconds>(earliestStorable - at).count();
    const qint64 difference =
        std::clamp(Saturating::subtract(target, current), std::min(earliest, qint64(0)), std::max(latest, qint64(0)));
    TimeEntry correction;
    correction.taskId = taskId;
    correction.datum = datum;
    correction.start = at;
    correction.ende = at + seconds{difference};
    correction.manuell = true;
    correction.setTexte(texte);
    Sql::insert(db, correction);
}

bool changesLine(const DayRow &line, qint64 seconds, Instant at)
{
    return std::max(seconds, qint64(0)) != line.seconds(at);
}

void correctLine(SQLite::Database &db, const DayRow &line, qint64 seconds, Instant at)
{
    if (changesLine(line, seconds, at))
        insertCorrection(db, line.taskId, line.datum.value_or(QString()), line.texte, at, std::max(seconds, qint64(0)),
                         line.seconds(at));
}

void deleteLine(SQLite::Database &db, const DayRow &line)
{
    Sql::execute(db, deleteLineEntries, LineKey{line.taskId, line.datum.value_or(QString()), line.texte});
}

void rewriteLine(SQLite::Database &db, const DayRow &line, const Texte &texte, const QString &datum, Instant at)
{
    const QString oldDatum = line.datum.value_or(QString());
    const LineKey key{line.taskId, oldDatum, line.texte};
    // A running entry moved off the day it started on would be split at every midnight in between,
    // booking time nobody worked. So it stops at `at` and moves with the line; the timer goes on with
    // a new entry from `at`. One still under 15 s stays running on its own day with the new texts.
    QList<TimeEntry> running;
    if (datum != oldDatum)
        running = Sql::fetchAll<TimeEntry>(db, runningLineEntries, key);
    QList<TimeEntry> keptRunning;
    QList<TimeEntry> continued;
    for (TimeEntry &entry : running) {
        if (!entry.manuell && entry.seconds(std::max(at, entry.start)) < minimumSeconds) {
            keptRunning.append(entry);
            continue;
        }
        entry.ende = std::max(at, entry.start);
        Sql::update(db, entry);
        continued.append(entry);
    }
    Sql::execute(db, relabelLine, texte.auftragsNr, texte.kunde, texte.projekt, texte.aufgabe, datum, key);
    for (const TimeEntry &entry : keptRunning)
        Sql::execute(db, "UPDATE timeEntry SET datum = ? WHERE id = ?", entry.datum, *entry.id);
    for (const TimeEntry &entry : continued)
        insertRunning(db, entry.taskId, texte, *entry.ende, *entry.ende);
}

std::optional<Aufgabe> fetchTask(SQLite::Database &db, const QString &id)
{
    return Sql::fetchByKey<Aufgabe>(db, id);
}

void deleteTask(SQLite::Database &db, const QString &taskId)
{
    Sql::execute(db, "DELETE FROM timeEntry WHERE taskId = ?", taskId);
    Sql::execute(db, "DELETE FROM task WHERE id = ?", taskId);
}

void touchHeartbeat(SQLite::Database &db, Instant at, DayLineCache *lines)
{
    // A clock set back must not move the last sign of life back: the time up to it was run.
    for (const TimeEntry &entry : openEntries(db, std::nullopt, lines)) {
        if (at >= entry.start && at > entry.heartbeat.value_or(entry.start))
            Sql::execute(db, "UPDATE timeEntry SET heartbeat = ? WHERE id = ?", at, *entry.id);
    }
}

void touchProject(SQLite::Database &db, const std::optional<QString> &auftragsNr, Instant at)
{
    if (auftragsNr)
        Sql::execute(db, "UPDATE project SET zuletztGenutzt = ? WHERE auftragsNr = ?", at, *auftragsNr);
}

bool correctTaskTotal(SQLite::Database &db, const QString &taskId, qint64 seconds, Instant at, const QString &day)
{
    const std::optional<Aufgabe> task = fetchTask(db, taskId);
    if (!task)
        return false;
    const QList<DayRow> rows = TaskRows::build(db, {*task});
    const qint64 target = std::max(seconds, qint64(0));
    const qint64 current = rows.isEmpty() ? 0 : rows.first().seconds(at);
    if (target != current)
        insertCorrection(db, taskId, day, task->texte(), at, target, current);
    return true;
}

bool updateTask(SQLite::Database &db, const QString &taskId, const Texte &texte, std::optional<qint64> planMinuten,
                const QString &day)
{
    std::optional<Aufgabe> task = fetchTask(db, taskId);
    if (!task)
        return false;
    const Texte old = task->texte();
    task->setTexte(texte);
    task->planMinuten = planMinuten;
    Sql::update(db, *task);
    if (texte != old) {
        Sql::execute(db, relabelTaskLine, texte.auftragsNr, texte.kunde, texte.projekt, texte.aufgabe,
                     LineKey{taskId, day, old});
    }
    return true;
}

} // namespace DayWrites
