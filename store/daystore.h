// Day model: owns the database, performs every change of tasks and time entries,
// and publishes the open tasks, day lines, projects and history.
#pragma once

#include "store/appdatabase.h"
#include "store/dayrow.h"
#include "store/entryquery.h"
#include "store/listedprojects.h"
#include "store/opentaskrows.h"
#include "store/records.h"

#include <QObject>

#include <memory>
#include <optional>
#include <utility>

class DayLineCache;

class DayStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DayStore)

public:
    using Row = DayRow;

    // What the reloads read. `today` is what can be shown at once at start: the open tasks, the lines of today
    // and of the viewed day, and the projects; the history, which takes a pass over every day, stays empty until
    // readEverything() has read every day.
    enum class Reading
    {
        everything,
        today,
    };

    explicit DayStore(std::unique_ptr<AppDatabase> db, Clock clock = systemNow, Reading reading = Reading::everything,
                      QObject *parent = nullptr);
    ~DayStore() override;

    AppDatabase &db() { return *m_db; }

    // Published values.
    const QString &day() const { return m_day; }
    const QList<Row> &rows() const { return m_rows; }
    const QList<Row> &todayLines() const { return m_todayLines; }
    const QList<Project> &projects() const { return m_projects; }
    Instant now() const { return m_now; }
    const QString &viewDay() const { return m_viewDay; }
    const QList<Row> &pastRows() const { return m_pastRows; }
    const QList<EntryQuery::History> &history() const { return m_history; }

    // Derived values.
    std::optional<Row> runningRow() const;
    const QList<Row> &visibleRows() const;
    qint64 todaySeconds() const;
    qint64 todayBilledSeconds() const;
    qint64 viewSeconds() const;
    qint64 viewBilledSeconds() const;
    qint64 plannedSeconds() const;
    std::optional<QString> taskTitle(const QString &taskId);
    // The task of the database's running entry; when the database cannot be read, that of runningRow().
    std::optional<QString> runningTaskId();

    // Reading and navigation.
    void reload();
    // From the `today` reading on to everything: every day is read apart, on a worker thread with a connection
    // of its own, while the model goes on as before; a reload publishes the projects and the history once the
    // days are in.
    void readEverything();
    void goToToday();
    void shiftViewDay(int days);

    // Clock.
    void tick();
    bool midnightSplit();

    // Running time.
    void start(const QString &taskId);
    // Stops what runs at `at` (else now); time after `at`, midnight pieces included, is not booked.
    void stop(std::optional<Instant> at = std::nullopt);
    void toggle(const QString &taskId);
    // Closes a running entry whose last sign of life lies at least `minGapSeconds` back;
    // gives that instant and the task id.
    std::optional<std::pair<Instant, QString>> closeAfterAbsence(double minGapSeconds);
    // Writes the running entry's heartbeat directly, without a reload.
    void writeHeartbeat(Instant at);

    // Why the write of the latest change (start, stop, toggle or one below) failed, in German; empty when
    // it was stored or nothing needed writing. Each failure is logged once.
    const std::optional<QString> &lastWriteError() const { return m_lastWriteError; }

    // Changes of tasks and day lines. The result is false when nothing was stored: the write failed
    // (rolled back; the lists are still re-read), the task is missing or the change was refused.
    std::optional<Aufgabe> addTask(const Texte &texte, std::optional<qint64> planMinuten);
    bool updateTask(const QString &taskId, const Texte &input, std::optional<qint64> planMinuten);
    bool completeTask(const QString &taskId, const Texte &input, std::optional<qint64> planMinuten,
                      std::optional<qint64> seconds);
    bool setTaskTotal(const QString &taskId, qint64 seconds);
    bool setSeconds(const Row &row, qint64 seconds);
    bool editLine(const Row &line, const Texte &input, const QString &datum);
    // What setSeconds (when `seconds` is given) and editLine do, in one write block: both or nothing is stored.
    bool saveLine(const Row &line, std::optional<qint64> seconds, const Texte &input, const QString &datum);
    bool remove(const Row &row); // deletes a day line, or a task row with all its entries

    // Deletes the task and all its entries, inside the caller's write block.
    static void deleteTask(SQLite::Database &db, const QString &taskId);

    // Helpers shared by the operations and by callers inside their own blocks.
    static std::optional<Aufgabe> fetchTask(SQLite::Database &db, const QString &id);
    static void touchHeartbeat(SQLite::Database &db, Instant at);
    // Whether a project row was changed.
    static bool touchProject(SQLite::Database &db, const std::optional<QString> &auftragsNr, Instant at);

Q_SIGNALS:
    // One signal per published value, emitted once the new value is stored; every assignment emits,
    // changed or not.
    void dayChanged();
    void rowsChanged();
    void todayLinesChanged();
    void projectsChanged();
    void nowChanged();
    void viewDayChanged();
    void pastRowsChanged();
    void historyChanged();

private:
    // The write block of a change: keeps its failure as lastWriteError() and logs it, then rethrows.
    template <class Work> auto write(Work &&work) -> decltype(work(std::declval<SQLite::Database &>()));
    void noteWriteError(const std::exception &error);

    void setDay(const QString &day);
    void setNow(Instant now);
    void setViewDay(const QString &viewDay);

    std::unique_ptr<AppDatabase> m_db;
    // Keeps the day lines of m_db's connection between reloads; it watches the connection, so it goes first.
    // Present while everything is read.
    std::unique_ptr<DayLineCache> m_lines;
    Clock m_clock;
    QString m_day;
    QList<Row> m_rows;
    QList<Row> m_todayLines;
    QList<Project> m_projects;
    Instant m_now;
    QString m_viewDay;
    QList<Row> m_pastRows;
    QList<EntryQuery::History> m_history;
    // What the reloads keep of the task and project tables, to read again only what a change touched.
    OpenTaskRows m_openTasks;
    ListedProjects m_listedProjects;
    bool m_needsMidnightCheck = true;
    // A failed read keeps the last lists; the next tick reads again.
    bool m_reloadFailed = false;
    std::optional<QString> m_lastWriteError;
    bool m_heartbeatFailing = false;
};

template <class Work> auto DayStore::write(Work &&work) -> decltype(work(std::declval<SQLite::Database &>()))
{
    m_lastWriteError.reset();
    try {
        return m_db->write(std::forward<Work>(work));
    } catch (const std::exception &error) {
        noteWriteError(error);
        throw;
    }
}
