// Time itself: a wall clock set back or jumping ahead, a time zone that changes, and the edges of the calendar
// never lose or invent booked time. The program is driven as it runs: the day model ticks every second, the absence
// monitor checks every 15 seconds (writing the heartbeat), closes a stale entry at launch and hears of jumps.
#include "storefixture.h"

#include "app/absencemonitor.h"

#include <QCoreApplication>
#include <QMap>
#include <QProcess>

using namespace std::chrono;
using namespace Qt::StringLiterals;

namespace {

// "yyyy-MM-dd HH:mm:ss" in UTC.
Instant utc(const QString &text)
{
    return *parseStoredInstant(text);
}

// The program as far as time goes, on a wall clock and a monotonic clock of its own. A script drives it:
//   launch    the program starts: a stale entry is closed, the first tick splits at midnights
//   start     the task is started (made first when there is none)
//   pause     what runs is stopped
//   quit      the program ends, writing the heartbeat as it does at quit
//   run N     N seconds pass while it runs
//   wait N    N seconds pass while it is not running
//   step N    the wall clock alone moves by N seconds (back when negative): NTP, by hand, or a missed suspend
//   coarse    from here on a tick every minute and the absence check every five: for runs over days
//   zone Z    the system's time zone becomes Z while it runs
//   hold      another program holds the database: it writes on a connection of its own and does not commit
//   let go    it ends its write without a change
class Program
{
public:
    Program(const QString &folder, Instant wall) : m_folder(folder), m_preferences(folder), m_wall(wall) {}

    void perform(const QStringList &script)
    {
        for (const QString &line : script) {
            const QStringList words = line.split(u' ');
            const QString &action = words.first();
            const seconds span(words.size() > 1 ? words[1].toLongLong() : 0);
            if (action == u"launch")
                launch();
            else if (action == u"start")
                m_store->start(task());
            else if (action == u"pause")
                m_store->stop();
            else if (action == u"quit")
                quit();
            else if (action == u"run")
                run(span);
            else if (action == u"wait")
                pass(span);
            else if (action == u"step")
                step(span);
            else if (action == u"coarse")
                coarsen();
            else if (action == u"zone")
                changeZone(words[1]);
            else if (action == u"hold")
                hold();
            else if (line == u"let go")
                m_other.reset();
            else
                QFAIL(qPrintable(u"unknown action: "_s + line));
            QCoreApplication::processEvents();
        }
    }

    // What passed in reality: on the monotonic clock, and in jumps ahead it did not count.
    seconds realTime() const { return duration_cast<seconds>(m_monotonic + m_uncounted); }
    const QStringList &absences() const { return m_absences; }

private:
    void launch()
    {
        m_store = std::make_unique<DayStore>(
            std::make_unique<AppDatabase>(m_folder), m_preferences.settings, [this] { return m_wall; },
            [this] { return steady_clock::time_point(m_monotonic); });
        // The user is at the keyboard throughout.
        m_monitor = std::make_unique<AbsenceMonitor>(
            *m_store, [this] { return m_wall; }, [] { return 0.0; },
            [this] { return absenceLimitSeconds(m_preferences.settings); });
        QObject::connect(m_monitor.get(), &AbsenceMonitor::returned, [this](const AbsenceMonitor::Away &away) {
            m_absences << localText(away.from) + u".."_s + localText(away.to);
        });
        m_monitor->checkAtLaunch();
        m_store->tick();
        m_sinceCheck = {};
    }

    QString task()
    {
        if (m_store->rows().isEmpty())
            m_store->addTask(texte(u"Kunde"_s, u"Projekt"_s, u"Aufgabe"_s), std::nullopt);
        return m_store->rows().first().taskId;
    }

    void run(seconds span)
    {
        for (microseconds left = span; left > microseconds::zero(); left -= m_tick) {
            pass(std::min<microseconds>(m_tick, left));
            m_store->tick();
            m_sinceCheck += m_tick;
            if (m_sinceCheck >= m_check) {
                m_monitor->check();
                m_sinceCheck = {};
            }
            QCoreApplication::processEvents();
        }
    }

    void step(seconds span)
    {
        m_wall += span;
        // Ahead it may be a suspend that the monotonic clock did not count: time that really passed.
        if (span > seconds::zero())
            m_uncounted += span;
    }

    void coarsen()
    {
        m_tick = minutes(1);
        m_check = minutes(5);
    }

    void pass(microseconds span)
    {
        m_wall += span;
        m_monotonic += span;
    }

    void quit()
    {
        m_store->writeHeartbeat(m_wall);
        m_monitor.reset();
        m_store.reset();
    }

    void hold()
    {
        m_other = std::make_unique<SQLite::Database>(QString(m_folder + u"/zeitfalter.sqlite"_s).toStdString(),
                                                     SQLite::OPEN_READWRITE);
        m_other->exec("BEGIN IMMEDIATE");
    }

    static void changeZone(const QString &zone)
    {
        qputenv("TZ", zone.toUtf8());
        tzset();
    }

    QString m_folder;
    SettingsFile m_preferences;
    Instant m_wall;
    microseconds m_monotonic{0};
    microseconds m_uncounted{0};
    microseconds m_tick = seconds(1);
    microseconds m_check = seconds(15);
    microseconds m_sinceCheck{0};
    std::unique_ptr<DayStore> m_store;
    std::unique_ptr<AbsenceMonitor> m_monitor;
    // Another program's connection; its write ends unwritten when it goes.
    std::unique_ptr<SQLite::Database> m_other;
    QStringList m_absences;
};

using Days = QMap<QString, qint64>;

// The seconds booked on each day, read from the database file as another program would.
struct Booked
{
    Days days;
    qint64 total = 0;
    QStringList faults;
};

Booked booked(const QString &folder)
{
    SQLite::Database db(QString(folder + u"/zeitfalter.sqlite"_s).toStdString(), SQLite::OPEN_READONLY);
    Booked result;
    for (const TimeEntry &entry : Sql::fetchAll<TimeEntry>(db, "SELECT * FROM timeEntry ORDER BY id")) {
        if (!entry.ende) {
            result.faults << u"still running: "_s + entry.datum;
            continue;
        }
        if (entry.heartbeat && *entry.heartbeat < entry.start)
            result.faults << u"heartbeat before the start: "_s + storedInstant(*entry.heartbeat);
        const qint64 seconds = entry.seconds(*entry.ende);
        result.days[entry.datum] += seconds;
        result.total += seconds;
    }
    return result;
}

// The phase of a row that runs in a process of its own, in the time zone of its environment.
int runPhase(const QStringList &arguments)
{
    Program program(arguments.at(0), utc(arguments.at(1)));
    program.perform(arguments.mid(2));
    return 0;
}

struct Phase
{
    QString zone;
    QString at; // UTC
    QStringList script;
};

} // namespace

Q_DECLARE_METATYPE(Days)
Q_DECLARE_METATYPE(QList<Phase>)

class TestClockSteps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wallClockSteps_data();
    void wallClockSteps();
    void zoneChanges_data();
    void zoneChanges();
    void calendarEdges_data();
    void calendarEdges();

private:
    void runInBerlin(const QString &at, const QStringList &script, const Days &days, const QStringList &absences = {});
};

void TestClockSteps::runInBerlin(const QString &at, const QStringList &script, const Days &days,
                                 const QStringList &absences)
{
    QTemporaryDir folder;
    Program program(folder.path(), local(at));
    program.perform(script);
    const Booked stored = booked(folder.path());
    QCOMPARE(stored.faults, QStringList());
    QCOMPARE(stored.days, days);
    QVERIFY2(stored.total <= program.realTime().count(),
             qPrintable(u"%1 s booked in %2 s"_s.arg(stored.total).arg(program.realTime().count())));
    QCOMPARE(program.absences(), absences);
}

// Launched at 10:00 Berlin time unless told otherwise. The time run before a step is kept; the second in which the
// clock stepped is lost.
void TestClockSteps::wallClockSteps_data()
{
    QTest::addColumn<QString>("at");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<Days>("days");
    QTest::addColumn<QStringList>("absences");

    const QString day = u"2025-03-05"_s;
    QTest::newRow("set back an hour after 30 minutes, paused 10 minutes later: 40 minutes")
        << "2025-03-05 10:00:00" << QStringList{"launch", "start", "run 1800", "step -3600", "run 600", "pause"}
        << Days{{day, 1800 + 599}} << QStringList();
    QTest::newRow("run 90 minutes, set back an hour, paused 10 minutes later: 100 minutes")
        << "2025-03-05 10:00:00" << QStringList{"launch", "start", "run 5400", "step -3600", "run 600", "pause"}
        << Days{{day, 5400 + 599}} << QStringList();
    QTest::newRow("set back, quit 20 minutes later, launched 40 minutes after: the 50 minutes run stay")
        << "2025-03-05 10:00:00"
        << QStringList{"launch", "start", "run 1800", "step -3600", "run 1200", "quit", "wait 2400", "launch", "pause"}
        << Days{{day, 1800 + 1199}} << QStringList{"2025-03-05 09:50:00..2025-03-05 10:30:00"};
    QTest::newRow("set back and quit at once, launched 40 minutes after: the 30 minutes stay, it runs on")
        << "2025-03-05 10:00:00"
        << QStringList{"launch", "start", "run 1800", "step -3600", "quit", "wait 2400", "launch", "run 300", "pause"}
        << Days{{day, 1800 + 300}} << QStringList();
    QTest::newRow("run 90 minutes, set back an hour and quit at once, launched 40 minutes after: the 90 minutes stay")
        << "2025-03-05 10:00:00"
        << QStringList{"launch", "start", "run 5400", "step -3600", "quit", "wait 2400", "launch", "run 300", "pause"}
        << Days{{day, 5400 + 300}} << QStringList();
    QTest::newRow("set back and paused before a tick: the 30 minutes stay")
        << "2025-03-05 10:00:00" << QStringList{"launch", "start", "run 1800", "step -3600", "pause"}
        << Days{{day, 1800}} << QStringList();
    QTest::newRow("set back across midnight: both days keep what was run on them")
        << "2025-03-04 23:50:00" << QStringList{"launch", "start", "run 1200", "step -1800", "run 1800", "pause"}
        << Days{{"2025-03-04", 600 + 1199}, {day, 600 + 600}} << QStringList();
    // Writes are refused while another program holds the database: the step is written once they work again.
    QTest::newRow("set back while another program holds the database, paused 10 minutes after it let go")
        << "2025-03-05 10:00:00"
        << QStringList{"launch", "start", "run 1800", "hold", "step -3600", "run 5", "let go", "run 600", "pause"}
        << Days{{day, 1800 + 604}} << QStringList();
    QTest::newRow("set back twice while another program holds the database")
        << "2025-03-05 10:00:00" << QStringList{"launch",    "start",  "run 1800", "hold",    "step -3600", "run 60",
                                                "step -600", "run 60", "let go",   "run 600", "pause"}
        << Days{{day, 1800 + 719}} << QStringList();
    QTest::newRow("set back while another program holds the database, paused before it let go")
        << "2025-03-05 10:00:00" << QStringList{"launch", "start", "run 1800", "hold",    "step -3600",
                                                "run 5",  "pause", "let go",   "run 600", "pause"}
        << Days{{day, 1800 + 604}} << QStringList();
    QTest::newRow("a second set back is no step")
        << "2025-03-05 10:00:00" << QStringList{"launch", "start", "run 600", "step -1", "run 600", "pause"}
        << Days{{day, 1199}} << QStringList();

    // Ahead without a sleep signal: an absence from the last tick once it reaches the limit (15 minutes).
    QTest::newRow("5 hours ahead: an absence from the last tick, not 5 hours of work")
        << "2025-03-05 10:00:00" << QStringList{"launch", "start", "run 600", "step 18000", "run 60", "pause"}
        << Days{{day, 600}} << QStringList{"2025-03-05 10:10:00..2025-03-05 15:10:01"};
    QTest::newRow("5 hours ahead across midnight: nothing booked on the next day")
        << "2025-03-04 22:00:00" << QStringList{"launch", "start", "run 1800", "step 18000", "run 60", "pause"}
        << Days{{"2025-03-04", 1800}} << QStringList{"2025-03-04 22:30:00..2025-03-05 03:30:01"};
    QTest::newRow("5 hours ahead and paused before a tick: the same absence")
        << "2025-03-05 10:00:00" << QStringList{"launch", "start", "run 600", "step 18000", "pause"} << Days{{day, 600}}
        << QStringList{"2025-03-05 10:10:00..2025-03-05 15:10:00"};
    QTest::newRow("10 minutes ahead, under the limit: booked as a short sleep is")
        << "2025-03-05 10:00:00" << QStringList{"launch", "start", "run 600", "step 600", "run 300", "pause"}
        << Days{{day, 1500}} << QStringList();
    QTest::newRow("after the absence the task is started again and books only from then")
        << "2025-03-05 10:00:00"
        << QStringList{"launch", "start", "run 600", "step 18000", "run 60", "start", "run 600", "pause"}
        << Days{{day, 600 + 600}} << QStringList{"2025-03-05 10:10:00..2025-03-05 15:10:01"};
}

void TestClockSteps::wallClockSteps()
{
    QFETCH(QString, at);
    QFETCH(QStringList, script);
    QFETCH(Days, days);
    QFETCH(QStringList, absences);
    runInBerlin(at, script, days, absences);
}

// Each phase runs in a process of its own whose system time zone is the phase's: a restart in another zone.
void TestClockSteps::zoneChanges_data()
{
    QTest::addColumn<QList<Phase>>("phases");
    QTest::addColumn<Days>("days");
    QTest::addColumn<qint64>("real"); // from the start to the pause

    const QString berlin = u"Europe/Berlin"_s;
    const QString newYork = u"America/New_York"_s;
    // 19:00 in New York, 01:00 on the next day in Berlin.
    QTest::newRow("New York 19:00 to 19:05, restarted in Berlin at 01:07: nothing before the start")
        << QList<Phase>{{newYork, "2026-06-10 23:00:00", {"launch", "run 4", "start", "run 296", "quit"}},
                        {berlin, "2026-06-10 23:07:00", {"launch", "run 600", "pause"}}}
        << Days{{"2026-06-11", 1016}} << qint64(1016);
    QTest::newRow("Berlin 01:00, restarted in New York and run past its midnight: no day over 24 hours")
        << QList<Phase>{{berlin, "2026-06-10 23:00:00", {"launch", "start", "run 600", "quit"}},
                        {newYork, "2026-06-10 23:12:00", {"launch", "coarse", "run 105480", "pause"}}}
        << Days{{"2026-06-10", 5 * 3600}, {"2026-06-11", 24 * 3600}, {"2026-06-12", 1800}} << qint64(106200);
    QTest::newRow("restarted in New York before the Berlin day of the entry began there")
        << QList<Phase>{{berlin, "2026-06-10 23:00:00", {"launch", "start", "run 600", "quit"}},
                        {newYork, "2026-06-10 23:12:00", {"launch", "run 3600", "pause"}}}
        << Days{{"2026-06-10", 4320}} << qint64(4320);
    QTest::newRow("the zone changes while it runs: the days stay those of the zone it started in")
        << QList<Phase>{{berlin,
                         "2026-06-10 21:00:00",
                         {"launch", "start", "run 1800", "zone America/New_York", "coarse", "run 27000", "pause"}}}
        << Days{{"2026-06-10", 3600}, {"2026-06-11", 25200}} << qint64(28800);
}

void TestClockSteps::zoneChanges()
{
    QFETCH(QList<Phase>, phases);
    QFETCH(Days, days);
    QFETCH(qint64, real);

    QTemporaryDir folder;
    for (const Phase &phase : phases) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"TZ"_s, phase.zone);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    QStringList{u"--phase"_s, folder.path(), phase.at} + phase.script);
        QVERIFY(child.waitForFinished(240000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }
    const Booked stored = booked(folder.path());
    QCOMPARE(stored.faults, QStringList());
    QCOMPARE(stored.days, days);
    QCOMPARE(stored.total, real);
}

// A task run across the edges of the calendar, in Berlin time: each day holds what was run within it.
void TestClockSteps::calendarEdges_data()
{
    QTest::addColumn<QString>("at");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<Days>("days");

    QTest::newRow("spring forward, 01:58 to 03:05: 7 minutes")
        << "2026-03-29 01:58:00" << QStringList{"launch", "start", "run 420", "pause"} << Days{{"2026-03-29", 420}};
    // 02:40 summer time to 02:30 winter time.
    QTest::newRow("fall back: 50 minutes")
        << "2025-10-26 01:40:00" << QStringList{"launch", "run 3600", "start", "run 3000", "pause"}
        << Days{{"2025-10-26", 3000}};
    QTest::newRow("midnight") << "2025-03-04 23:30:00" << QStringList{"launch", "start", "run 4500", "pause"}
                              << Days{{"2025-03-04", 1800}, {"2025-03-05", 2700}};
    QTest::newRow("New Year's Eve") << "2025-12-31 23:15:00" << QStringList{"launch", "start", "run 3900", "pause"}
                                    << Days{{"2025-12-31", 2700}, {"2026-01-01", 1200}};
    QTest::newRow("the leap day") << "2028-02-28 23:50:00"
                                  << QStringList{"launch", "start", "coarse", "run 87600", "pause"}
                                  << Days{{"2028-02-28", 600}, {"2028-02-29", 86400}, {"2028-03-01", 600}};
    QTest::newRow("a night into summer time: the Sunday holds 23 hours")
        << "2026-03-28 23:00:00" << QStringList{"launch", "start", "coarse", "run 90000", "pause"}
        << Days{{"2026-03-28", 3600}, {"2026-03-29", 23 * 3600}, {"2026-03-30", 3600}};
}

void TestClockSteps::calendarEdges()
{
    QFETCH(QString, at);
    QFETCH(QStringList, script);
    QFETCH(Days, days);
    runInBerlin(at, script, days);
}

int main(int argc, char **argv)
{
    if (argc > 3 && qstrcmp(argv[1], "--phase") == 0) {
        QCoreApplication app(argc, argv);
        return runPhase(app.arguments().mid(2));
    }
    useBerlinTime();
    QCoreApplication app(argc, argv);
    TestClockSteps test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clocksteps.moc"
