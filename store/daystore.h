// Day model: owns the database, performs every change of tasks and time entries,
// and publishes the open tasks, day lines, projects and history.
#pragma once

#include "store/csvexport.h"
#include "store/dayrow.h"
#include "store/entryquery.h"
#include "store/linelist.h"
#include "store/listedprojects.h"
#include "store/opentaskrows.h"
#include "store/records.h"
#include "store/wallclock.h"

#include <QObject>

#include <memory>
#include <optional>
#include <utility>

class AppDatabase;
class DayLineCache;
class Settings;

class DayStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DayStore)

public:
    using Row = DayRow;

    // What the reloads read. `today` is what can be shown at once at start: the open tasks, today's lines and the
    // projects; the history, which takes a pass over every day, stays empty until readEverything() has read every
    // day.
    enum class Reading
    {
        everything,
        today,
    };

    // Reads the task order and the billing increment from `settings` at each use. The wall clock is read against
    // `monotonic`, so that a step of it is noticed.
    DayStore(std::unique_ptr<AppDatabase> db, const Settings &settings, Clock clock = systemNow,
             MonotonicClock monotonic = monotonicNow, Reading reading = Reading::everything, QObject *parent = nullptr);
    ~DayStore() override;

    // The database file, for messages that name it.
    QString filePath() const;

    // Published values.
    const QString &day() const { return m_day; }
    const QList<Row> &rows() const { return m_rows; }
    const QList<Row> &todayLines() const { return m_todayLines; }
    const QList<Project> &projects() const { return m_projects; }
    Instant now() const { return m_now; }
    const QList<EntryQuery::History> &history() const { return m_history; }

    // Derived values.
    std::optional<Row> runningRow() const;
    qint64 todaySeconds() const;
    qint64 todayBilledSeconds() const;
    qint64 plannedSeconds() const;
    std::optional<QString> taskTitle(const QString &taskId);
    // The task of the database's running entry; when the database cannot be read, that of runningRow().
    std::optional<QString> runningTaskId();

    // Reading.
    void reload();
    // From the `today` reading on to everything: every day is read apart, on a worker thread with a connection
    // of its own, while the model goes on as before; a reload publishes the history once the days are in.
    void readEverything();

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

    // Why the latest change (start, stop, toggle or one below) was not stored, in German: its write failed, or
    // the task it named is no longer open in the database; empty when it was stored or nothing needed writing.
    // Each failure is logged once.
    const std::optional<QString> &lastWriteError() const { return m_lastWriteError; }

    // Changes of tasks and day lines. The result is false when nothing was stored: the write failed
    // (rolled back; the lists are still re-read), the task is missing or the change was refused.
    std::optional<Aufgabe> addTask(const Texte &texte, std::optional<qint64> planMinuten);
    bool completeTask(const QString &taskId, const Texte &input, std::optional<qint64> planMinuten,
                      std::optional<qint64> seconds);
    // A day line's new time (when `seconds` is given), texts and day, in one write block: all or nothing is stored.
    // Refused for a task row and for a day that is not a day key or lies after today.
    bool saveLine(const Row &line, std::optional<qint64> seconds, const Texte &input, const QString &datum);
    // A task's new total (when `seconds` is given), texts and plan, in one write block: all or nothing is stored.
    bool saveTask(const QString &taskId, std::optional<qint64> seconds, const Texte &input,
                  std::optional<qint64> planMinuten);
    bool remove(const Row &row); // deletes a day line, or a task row with all its entries

    // Reading for the windows and the export; database errors propagate.
    // The day lines of the day `datum`, measured at now().
    QList<Row> dayLines(const QString &datum);
    // The day lines the entries window's filter finds, measured at now().
    LineList searchEntries(const EntryQuery::Filter &filter);
    // The exported lines of the inclusive range, measured at now() and billed at `taktMinuten`.
    QList<CSVExport::Line> exportLines(const QString &from, const QString &to, qint64 taktMinuten);

    // Imports "Projekte.txt" from `folder` as ProjectCSVParser::importProjects does, then reloads, also when the
    // import throws.
    std::optional<qsizetype> importProjects(const QString &folder);

Q_SIGNALS:
    // One signal per published value, emitted only when the value changed and only once the whole new state is
    // stored: a slot may read every published value, and they all describe that state.
    void dayChanged();
    void rowsChanged();
    void todayLinesChanged();
    void projectsChanged();
    void nowChanged();
    void historyChanged();
    // The file at the database's path was replaced (by a database that lacked some of its rows, by nothing usable)
    // and the one held was kept as a copy, which `message` names, or could not be kept, which it says why. Emitted
    // once per step, after the block that took it.
    void databaseReplaced(const QString &message);
    // The wall clock moved from `lastReading` to `now` further than the monotonic clock did: the machine was
    // suspended or paused, or the clock was stepped ahead. Emitted before the operation that read it goes on, so
    // that the time in between can still be left unbooked.
    void clockJumped(Instant lastReading, Instant now);
    // After every re-read, following the signals of what it changed: what is read through the model beyond its
    // published values (another day's lines, the entries search, billed totals) may have changed too.
    void reloaded();

private:
    // Runs `work` in one write block. Gives whether it was stored, or for a work with a result that result, absent
    // when the block failed: it was rolled back, and its cause is kept as lastWriteError() and logged (a run of
    // the same failure once).
    template <class Work> auto write(Work &&work);
    void noteWriteError(const std::exception &error);
    // A task operation found the task missing or closed, and so stored nothing.
    void noteTaskNotOpen();
    void noteFailure(const QString &cause);
    // The kept day lines for the current connection, made anew when the connection moved to another file; absent
    // while only today is read.
    DayLineCache *lines();
    // After the connection moved: drops what was kept for the one before, and that connection.
    void followMoves();
    // After a block: follows a move, and tells once what the database said about the file at its path.
    void noteReplacement();
    // Whether a day line may be moved to `datum`: a readable day, not after today.
    bool acceptsDay(const Row &line, const QString &datum) const;

    // What changed since the signals were last emitted, one bit per signal.
    enum Unpublished : unsigned
    {
        dayValue = 1u << 0,
        nowValue = 1u << 1,
        rowsValue = 1u << 2,
        todayLinesValue = 1u << 3,
        projectsValue = 1u << 4,
        historyValue = 1u << 5,
        rereadDone = 1u << 6,
    };
    // Stores a published value; its signal waits for publish(), and an equal value keeps the old one unsignalled.
    template <class T> void assign(T &field, T &&value, Unpublished change);
    // Reads the lists again and stores them; a failed read keeps the last ones.
    void reread();
    // Emits the signals of what changed, once every operation of the model has stored its whole new state.
    void publish();

    void setDay(const QString &day);
    void setNow(Instant now);
    // One reading of the clock. When the wall clock was set back since the reading before, what runs ends at that
    // reading and runs on from this one, so the time it ran is kept (tried again at each reading until it is
    // written); a jump ahead is told through clockJumped().
    Instant readClock();

    std::unique_ptr<AppDatabase> m_db;
    const Settings &m_settings;
    // Keeps the day lines of m_db's connection between reloads; it watches the connection, so it goes first.
    // Present while everything is read.
    std::unique_ptr<DayLineCache> m_lines;
    // The database's moves that m_lines and the lists kept below have followed.
    qint64 m_linesMoves = 0;
    WallClock m_clock;
    // A step of the wall clock back not yet written: the last reading before it and the first after it.
    struct StepBack
    {
        Instant before;
        Instant after;
    };
    std::optional<StepBack> m_stepBack;
    QString m_day;
    QList<Row> m_rows;
    QList<Row> m_todayLines;
    QList<Project> m_projects;
    Instant m_now;
    QList<EntryQuery::History> m_history;
    // What the reloads keep of the task and project tables, to read again only what a change touched.
    OpenTaskRows m_openTasks;
    ListedProjects m_listedProjects;
    bool m_needsMidnightCheck = true;
    // A failed read keeps the last lists; the next tick reads again.
    bool m_reloadFailed = false;
    // The database's moves to another file at its path as of the last read of the lists: a write without a
    // reload (a heartbeat, the midnight split) may move it, and the next tick reads the lists again.
    qint64 m_readMoves = 0;
    std::optional<QString> m_lastWriteError;
    // The cause last logged while writes keep failing with it.
    std::optional<QString> m_loggedFailure;
    unsigned m_unpublished = 0;
};
