#include "store/daystore.h"

#include "store/billing.h"
#include "store/dayformatter.h"
#include "store/daylinecache.h"
#include "store/failuretext.h"
#include "store/preferences.h"
#include "store/rowmapping.h"
#include "store/saturating.h"

#include <QCollator>
#include <QLoggingCategory>

#include <algorithm>
#include <chrono>

using namespace std::chrono;

Q_LOGGING_CATEGORY(lcStore, "zeitfalter.store")

namespace {

struct Snapshot
{
    QList<DayStore::Row> rows;
    QList<DayStore::Row> todayLines;
    QList<DayStore::Row> pastRows;
    QList<Project> projects;
    QList<EntryQuery::History> history;
};

// Finder-like order: case-insensitive, digit runs by value.
const QCollator &listCollator()
{
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::German, QLocale::Germany));
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

const QString &projektOrAufgabe(const DayStore::Row &row)
{
    return row.texte.projekt.isEmpty() ? row.texte.aufgabe : row.texte.projekt;
}

// Negative when `a` sorts first, positive when `b` does, 0 when the key does not tell them apart.
int compareKey(const QString &a, const QString &b)
{
    if (a.isEmpty() != b.isEmpty())
        return a.isEmpty() ? 1 : -1;
    if (a.isEmpty())
        return 0;
    return listCollator().compare(a, b);
}

void sortRows(QList<DayStore::Row> &rows, TaskSort sort)
{
    if (sort == TaskSort::angelegt)
        return;
    std::stable_sort(rows.begin(), rows.end(), [sort](const DayStore::Row &a, const DayStore::Row &b) {
        const QString *keysA[3];
        const QString *keysB[3];
        if (sort == TaskSort::projekt) {
            keysA[0] = &projektOrAufgabe(a), keysA[1] = &a.texte.kunde;
            keysB[0] = &projektOrAufgabe(b), keysB[1] = &b.texte.kunde;
        } else {
            keysA[0] = &a.texte.kunde, keysA[1] = &projektOrAufgabe(a);
            keysB[0] = &b.texte.kunde, keysB[1] = &projektOrAufgabe(b);
        }
        keysA[2] = &a.texte.aufgabe;
        keysB[2] = &b.texte.aufgabe;
        for (int i = 0; i < 3; ++i) {
            if (const int order = compareKey(*keysA[i], *keysB[i]))
                return order < 0;
        }
        return a.position < b.position;
    });
}

qint64 sumSeconds(const QList<DayStore::Row> &rows, Instant at)
{
    qint64 sum = 0;
    for (const DayStore::Row &row : rows)
        sum = Saturating::add(sum, row.seconds(at));
    return sum;
}

} // namespace

DayStore::DayStore(std::unique_ptr<AppDatabase> db, Clock clock, Reading reading, QObject *parent)
    : QObject(parent), m_db(std::move(db)),
      m_lines(reading == Reading::everything ? std::make_unique<DayLineCache>(m_db->connection()) : nullptr),
      m_clock(std::move(clock))
{
    m_now = m_clock();
    m_day = dayFormatter::format(m_now);
    m_viewDay = m_day;
    reload();
}

DayStore::~DayStore() = default;

void DayStore::readEverything()
{
    if (m_lines)
        return;
    m_lines = std::make_unique<DayLineCache>(m_db->connection());
    m_lines->readInBackground(m_db->filePath(), this, [this] { reload(); });
}

void DayStore::reload()
{
    const bool everything = m_lines && !m_lines->isLoading();
    const Instant now = m_now;
    const QString day = m_day;
    const QString viewDay = m_viewDay;
    const TaskSort sort = TaskSorts::stored();
    Snapshot snapshot;
    try {
        snapshot = m_db->read([&](SQLite::Database &db) {
            Snapshot read;
            read.rows = m_openTasks.read(db);
            sortRows(read.rows, sort);
            read.todayLines = EntryQuery::rows(db, day, day, now);
            if (viewDay != day)
                read.pastRows = EntryQuery::rows(db, viewDay, viewDay, now);
            read.projects = m_listedProjects.read(db);
            if (!everything)
                return read;
            // Through the day lines kept for the connection: only days written since are read again.
            read.history = EntryQuery::history(db);
            return read;
        });
    } catch (const std::exception &) {
        // Another program's lock, say: the last lists stay in view, and the next tick reads again.
        m_reloadFailed = true;
        m_openTasks.forget();
        m_listedProjects.forget();
        return;
    }
    m_reloadFailed = false;
    m_rows = std::move(snapshot.rows);
    Q_EMIT rowsChanged();
    m_todayLines = std::move(snapshot.todayLines);
    Q_EMIT todayLinesChanged();
    m_pastRows = std::move(snapshot.pastRows);
    Q_EMIT pastRowsChanged();
    m_projects = std::move(snapshot.projects);
    Q_EMIT projectsChanged();
    m_history = std::move(snapshot.history);
    Q_EMIT historyChanged();
}

std::optional<Aufgabe> DayStore::fetchTask(SQLite::Database &db, const QString &id)
{
    return Sql::fetchByKey<Aufgabe>(db, id);
}

std::optional<DayStore::Row> DayStore::runningRow() const
{
    for (const Row &row : m_rows) {
        if (row.runningSince)
            return row;
    }
    return std::nullopt;
}

const QList<DayStore::Row> &DayStore::visibleRows() const
{
    return m_viewDay == m_day ? m_rows : m_pastRows;
}

qint64 DayStore::todaySeconds() const
{
    return sumSeconds(m_todayLines, m_now);
}

qint64 DayStore::todayBilledSeconds() const
{
    return billedSeconds(m_todayLines, m_now, Preferences::taktMinuten());
}

qint64 DayStore::viewSeconds() const
{
    return m_viewDay == m_day ? todaySeconds() : sumSeconds(m_pastRows, m_now);
}

qint64 DayStore::viewBilledSeconds() const
{
    return m_viewDay == m_day ? todayBilledSeconds() : billedSeconds(m_pastRows, m_now, Preferences::taktMinuten());
}

qint64 DayStore::plannedSeconds() const
{
    qint64 minutes = 0;
    for (const Row &row : m_rows)
        minutes = Saturating::add(minutes, row.planMinuten.value_or(0));
    return Saturating::multiply(minutes, 60);
}

std::optional<QString> DayStore::taskTitle(const QString &taskId)
{
    try {
        const std::optional<Aufgabe> task = m_db->read([&](SQLite::Database &db) { return fetchTask(db, taskId); });
        if (!task)
            return std::nullopt;
        return task->kunde.isEmpty() ? task->aufgabe : task->kunde;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<QString> DayStore::runningTaskId()
{
    try {
        return m_db->read(
            [](SQLite::Database &db) { return Sql::fetchText(db, "SELECT taskId FROM timeEntry WHERE ende IS NULL"); });
    } catch (const std::exception &) {
        const std::optional<Row> running = runningRow();
        return running ? std::optional(running->taskId) : std::nullopt;
    }
}

void DayStore::noteWriteError(const std::exception &error)
{
    m_lastWriteError = FailureText::cause(error);
    qCWarning(lcStore).noquote() << FailureText::notSaved(*m_lastWriteError);
}

void DayStore::goToToday()
{
    if (m_viewDay == m_day)
        return;
    setViewDay(m_day);
    reload();
}

void DayStore::shiftViewDay(int days)
{
    const std::optional<QDate> date = dayFormatter::readDate(m_viewDay);
    if (!date)
        return;
    const QDate shifted = date->addDays(days);
    if (!shifted.isValid())
        return;
    const QString key = dayFormatter::format(shifted);
    setViewDay(key > m_day ? m_day : key);
    reload();
}

void DayStore::setDay(const QString &day)
{
    m_day = day;
    Q_EMIT dayChanged();
}

void DayStore::setNow(Instant now)
{
    m_now = now;
    Q_EMIT nowChanged();
}

void DayStore::setViewDay(const QString &viewDay)
{
    m_viewDay = viewDay;
    Q_EMIT viewDayChanged();
}
