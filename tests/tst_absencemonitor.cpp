/*
 * Drives an AbsenceMonitor by hand, with a made-up clock, idle time and day model, and checks what
 * it asks of the model and which absences it reports. A test sets the time and the idle seconds
 * that the monitor's callbacks read, then calls check(), block(), unblock() or clockJumped().
 * FakeDay writes down the resulting stops, closings, heartbeats and ticks in order, and a signal
 * spy collects the absences. Times are seconds after one fixed instant, so an expected log reads
 * like stop@599. The last tests cover the launch, a heartbeat that throws and the limit taken from
 * the settings.
 */
#include "app/absencemonitor.h"

#include "settingsfile.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <limits>
#include <stdexcept>

using namespace std::chrono;

namespace {

const Instant t0 = sys_days{2024y / March / 11} + 9h;

Instant at(double seconds)
{
    // A duration in floating seconds does not convert to whole microseconds by itself; the cast
    // cuts off what is finer.
    return t0 + duration_cast<microseconds>(duration<double>(seconds));
}

QString offset(Instant instant)
{
    // Twelve significant digits print whole seconds plainly, 18021 as "18021", so that expected
    // logs can be written by hand.
    return QString::number(duration<double>(instant - t0).count(), 'g', 12);
}

// One call on the monitor, with the clock and idle time it finds when called.
struct Step
{
    enum Kind
    {
        Check,
        Block,
        Unblock,
        Launch,
        Start,
        Jump
    } kind;
    double at = 0;
    double idle = 0;
    // Read for a Jump alone: the clock's reading before the jump, while `at` is the one after it.
    double from = 0;
};

Step check(double at, double idle)
{
    return {Step::Check, at, idle};
}
// An idle time of 0 puts the last input at the moment of the block itself, so the absence then
// begins at `at`.
Step block(double at, double idle = 0)
{
    return {Step::Block, at, idle};
}
Step unblock(double at, double idle = 0)
{
    return {Step::Unblock, at, idle};
}
// The day model's wall clock went from `from` to `at` further than its monotonic clock.
Step jump(double from, double at)
{
    // The arguments run in order of time, the fields do not: jump(20, 18021) becomes at = 18021,
    // idle = 0, from = 20.
    return {Step::Jump, at, 0, from};
}

// The day model as the monitor sees it, with the midnight split of the real one: at a tick past
// `midnight` the running entry is closed there and continued from there.
struct FakeDay
{
    struct Entry
    {
        double start;
        // Empty while the entry is still running.
        std::optional<double> end;
    };

    std::optional<QString> running;
    QList<Entry> entries;
    // Read by the tick for its midnight split. A test that sets no midnight may keep its own clock
    // and leave this at 0.
    double now = 0;
    std::optional<double> midnight;
    // What the closing callback hands back: the heartbeat at which an old entry was closed, and
    // its id. Empty means nothing was closed.
    std::optional<std::pair<Instant, QString>> stale;
    bool heartbeatFails = false;
    QStringList log;

    // The callbacks hold `this`, so the FakeDay must stay where it is and outlive the monitor; the
    // tests declare it first. Their order is that of DayModel's fields: running, stop, close,
    // heartbeat, tick.
    AbsenceMonitor::DayModel model()
    {
        return {
            [this] { return running; },
            [this](Instant instant) {
                log << "stop@" + offset(instant);
                const double t = duration<double>(instant - t0).count();
                for (Entry &entry : entries) {
                    // An entry that began after the stop gets its own start as its end, so its
                    // length is 0 and the rule below drops it. After this loop every entry has an
                    // end, which that rule relies on when it dereferences it.
                    if (!entry.end)
                        entry.end = std::max(t, entry.start);
                }
                // Like the stopping rule: pieces under 15 s are dropped.
                entries.removeIf([](const Entry &entry) { return *entry.end - entry.start < 15; });
                // With nothing running, a tick that follows the stop no longer splits at midnight.
                running.reset();
            },
            [this](double minGap) {
                log << "close>=" + QString::number(minGap);
                return stale;
            },
            [this](Instant instant) {
                log << "beat@" + offset(instant);
                // Thrown after the log line, so a failed attempt still counts as one.
                if (heartbeatFails)
                    throw std::runtime_error("database is locked");
            },
            [this] {
                log << "tick";
                // Once split, the last entry starts at midnight itself and is no longer before it,
                // so further ticks do not split again. The test for `midnight` comes first, which
                // keeps last() from an empty list in tests without entries.
                if (midnight && now >= *midnight && running && !entries.last().end &&
                    entries.last().start < *midnight) {
                    entries.last().end = *midnight;
                    entries << Entry{*midnight, std::nullopt};
                }
            },
        };
    }
};

// Renders each reported absence as "from..to id", for example "599..7800 a", the form the data
// rows expect.
QStringList reports(const QSignalSpy &spy)
{
    QStringList list;
    for (const QList<QVariant> &signal : spy) {
        const auto away = signal.constFirst().value<AbsenceMonitor::Away>();
        list << offset(away.from) + ".." + offset(away.to) + " " + away.entryId;
    }
    return list;
}

} // namespace

// Lets QList<Step> be a column of test data.
Q_DECLARE_METATYPE(Step)

class TestAbsenceMonitor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stateMachine_data();
    void stateMachine();
    void sleepAcrossMidnight_data();
    void sleepAcrossMidnight();
    void atLaunch_data();
    void atLaunch();
    void heartbeatFailureIsDropped();
    void limitFromPreference_data();
    void limitFromPreference();
};

// Limit 15 minutes, task "a" running from 0 unless told otherwise.
void TestAbsenceMonitor::stateMachine_data()
{
    QTest::addColumn<bool>("taskRuns");
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("reported");

    // The second check is one second short of the limit: 899 s idle still counts as work.
    QTest::newRow("idle below the limit writes the heartbeat")
        << true << QList<Step>{check(15, 3), check(899, 899)} << QStringList{"beat@15", "beat@899"} << QStringList{};
    // The limit itself counts as absent: at 900 with 900 s idle the task stops at 900 - 900 = 0.
    // The report ends at the check that finds the user back, 1200, not at the input two seconds
    // before it.
    QTest::newRow("idle reaching the limit stops at the last input, reported once back")
        << true << QList<Step>{check(900, 900), check(915, 915), check(1200, 2)} << QStringList{"stop@0"}
        << QStringList{"0..1200 a"};
    QTest::newRow("pending: idle 10.0 s is not back yet, 9.9 s is")
        << true << QList<Step>{check(1000, 1000), check(1015, 10.0), check(1030, 9.9)} << QStringList{"stop@0"}
        << QStringList{"0..1030 a"};
    QTest::newRow("nothing running: no heartbeat, nothing stopped")
        << false << QList<Step>{check(15, 3), check(2000, 2000), check(2015, 1)} << QStringList{} << QStringList{};

    // The absence begins at 100 - 30 = 70. At 960 that is 890 s ago, still under the limit; at 975
    // it is 905 s and the task stops.
    QTest::newRow("lock: the check 15 minutes after the earlier of input and lock stops there, unlock reports")
        << true << QList<Step>{block(100, 30), check(960, 890), check(975, 905), unblock(1300, 1)}
        << QStringList{"beat@960", "stop@70", "tick"} << QStringList{"70..1300 a"};
    QTest::newRow("two hours of sleep: wake stops at the sleep, then ticks, and reports at once")
        << true << QList<Step>{block(600, 1), unblock(7800, 0)} << QStringList{"stop@599", "tick"}
        << QStringList{"599..7800 a"};
    QTest::newRow("sleep shorter than the limit: nothing stopped, heartbeat goes on")
        << true << QList<Step>{block(100), unblock(700), check(715, 2)} << QStringList{"tick", "beat@715"}
        << QStringList{};
    // Counted from the second block, the unlock at 1000 would find only 500 s and stop nothing;
    // from the first it is exactly the 900 s of the limit.
    QTest::newRow("lock then screensaver: the lock time stays")
        << true << QList<Step>{block(100), block(500), unblock(1000)} << QStringList{"stop@100", "tick"}
        << QStringList{"100..1000 a"};
    QTest::newRow("wake without sleep only advances the clock")
        << true << QList<Step>{unblock(100), check(115, 1)} << QStringList{"tick", "beat@115"} << QStringList{};
    // The check at 1100 sees fresh input but may not report while blocked, and the unblock reports
    // in spite of 500 s idle.
    QTest::newRow("pending while blocked: checks wait, unblock reports without looking at idle time")
        << true << QList<Step>{check(900, 900), block(950), check(1100, 0), unblock(1200, 500)}
        << QStringList{"stop@0", "tick"} << QStringList{"0..1200 a"};
    QTest::newRow("pending and no block: unblock leaves it to the next check")
        << true << QList<Step>{check(900, 900), unblock(950, 950), check(965, 3)} << QStringList{"stop@0", "tick"}
        << QStringList{"0..965 a"};
    QTest::newRow("long sleep with nothing running reports nothing")
        << false << QList<Step>{block(0), unblock(7200)} << QStringList{"tick"} << QStringList{};

    // An absence begins at the last input or at the sleep or lock, whichever is earlier.
    QTest::newRow("idle 10 min, then asleep 10 min: absent 20 min")
        << true << QList<Step>{check(600, 600), block(600, 600), unblock(1200, 0)}
        << QStringList{"beat@600", "stop@0", "tick"} << QStringList{"0..1200 a"};
    // The wall clock jumped ahead while no timer ran: an absence from the reading before the jump.
    QTest::newRow("a jump of 5 hours: stopped at the reading before, reported at once")
        << true << QList<Step>{check(15, 1), jump(20, 18021)} << QStringList{"beat@15", "stop@20"}
        << QStringList{"20..18021 a"};
    // From 20 to 619 are 599 s, so the task goes on and the next check writes a heartbeat.
    QTest::newRow("a jump under the limit changes nothing")
        << true << QList<Step>{jump(20, 619), check(630, 1)} << QStringList{"beat@630"} << QStringList{};
    QTest::newRow("a jump with nothing running reports nothing")
        << false << QList<Step>{jump(20, 18021)} << QStringList{} << QStringList{};
    QTest::newRow("a jump while asleep: stopped where the sleep began, reported at the wake")
        << true << QList<Step>{block(600, 1), jump(600, 7800), unblock(7810)} << QStringList{"stop@599", "tick"}
        << QStringList{"599..7810 a"};
    // The task was already stopped at 0, so the jump adds no second stop and only supplies the end
    // of the absence.
    QTest::newRow("a jump with an absence pending: reported at once")
        << true << QList<Step>{check(900, 900), jump(905, 9000)} << QStringList{"stop@0"} << QStringList{"0..9000 a"};
    // At 915 the idle time is 2 s, but the start stays at 600 - 600 = 0 from the block, so the
    // limit is reached.
    QTest::newRow("idle 10 min, then locked; typing the password does not move the start")
        << true << QList<Step>{block(600, 600), check(915, 2), unblock(930, 0)} << QStringList{"stop@0", "tick"}
        << QStringList{"0..930 a"};
}

void TestAbsenceMonitor::stateMachine()
{
    QFETCH(bool, taskRuns);
    QFETCH(QList<Step>, steps);
    QFETCH(QStringList, log);
    QFETCH(QStringList, reported);

    FakeDay day;
    if (taskRuns) {
        day.running = QStringLiteral("a");
        day.entries << FakeDay::Entry{0, std::nullopt};
    }
    double now = 0;
    double idle = 0;
    // The clock and idle callbacks refer to the two variables above, so each step must set both
    // before it calls the monitor.
    AbsenceMonitor monitor(
        day.model(), [&] { return at(now); }, [&] { return idle; }, [] { return 900.0; });
    QSignalSpy spy(&monitor, &AbsenceMonitor::returned);

    for (const Step &step : steps) {
        now = step.at;
        idle = step.idle;
        switch (step.kind) {
        case Step::Check:
            monitor.check();
            break;
        case Step::Block:
            monitor.block();
            break;
        case Step::Unblock:
            monitor.unblock();
            break;
        case Step::Jump:
            monitor.clockJumped(at(step.from), at(step.at));
            break;
        case Step::Launch:
        case Step::Start:
            break;
        }
        // Handles events already posted while the clock still shows this step's time.
        QCoreApplication::processEvents();
    }
    QCOMPARE(day.log, log);
    QCOMPARE(reports(spy), reported);
}

// Started at 23:00 (t = 0), midnight at 3600; limit 15 minutes.
void TestAbsenceMonitor::sleepAcrossMidnight_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QString>("booked");
    QTest::addColumn<QStringList>("reported");

    // The stop has to come before the tick. Ticking first would split the entry into 0-3600 and
    // 3600-; the stop at 2999 would then drop only the second piece and leave 601 s of absence
    // booked.
    QTest::newRow("asleep 23:50 to 00:30 books up to 23:50 only")
        << QList<Step>{block(3000, 1), unblock(5400, 0)} << "0-2999" << QStringList{"2999..5400 a"};
    QTest::newRow("locked 23:50 to 00:05, unlocked before a check ran, books up to 23:50 only")
        << QList<Step>{block(3000, 1), unblock(3900, 0)} << "0-2999" << QStringList{"2999..3900 a"};
    // The 201 s since the last input are under the limit, so nothing stops and the tick splits the
    // running entry.
    QTest::newRow("a short sleep across midnight is split as usual")
        << QList<Step>{block(3500, 1), unblock(3700, 0)} << "0-3600 3600-" << QStringList{};
}

void TestAbsenceMonitor::sleepAcrossMidnight()
{
    QFETCH(QList<Step>, steps);
    QFETCH(QString, booked);
    QFETCH(QStringList, reported);

    FakeDay day;
    day.running = QStringLiteral("a");
    day.entries << FakeDay::Entry{0, std::nullopt};
    day.midnight = 3600;
    double idle = 0;
    AbsenceMonitor monitor(
        day.model(), [&] { return at(day.now); }, [&] { return idle; }, [] { return 900.0; });
    QSignalSpy spy(&monitor, &AbsenceMonitor::returned);

    // The wake and unlock observers call unblock() alone; it advances the clock itself.
    for (const Step &step : steps) {
        day.now = step.at;
        idle = step.idle;
        if (step.kind == Step::Block)
            monitor.block();
        else if (step.kind == Step::Unblock)
            monitor.unblock();
    }
    // A closed piece reads "0-3600", one still running ends in the dash, "3600-".
    QStringList pieces;
    for (const FakeDay::Entry &entry : std::as_const(day.entries))
        pieces << QString::number(entry.start) + "-" + (entry.end ? QString::number(*entry.end) : QString());
    QCOMPARE(pieces.join(' '), booked);
    QCOMPARE(reports(spy), reported);
}

void TestAbsenceMonitor::atLaunch_data()
{
    QTest::addColumn<std::optional<double>>("staleHeartbeat");
    QTest::addColumn<QStringList>("reported");

    // The clock stands at 0, so this heartbeat is 1200 s old.
    QTest::newRow("stale entry closed at its heartbeat is reported up to now")
        << std::optional<double>(-1200) << QStringList{"-1200..0 t1"};
    QTest::newRow("nothing closed, nothing reported") << std::optional<double>() << QStringList{};
}

void TestAbsenceMonitor::atLaunch()
{
    QFETCH(std::optional<double>, staleHeartbeat);
    QFETCH(QStringList, reported);

    FakeDay day;
    if (staleHeartbeat)
        day.stale = std::pair(at(*staleHeartbeat), QStringLiteral("t1"));
    AbsenceMonitor monitor(
        day.model(), [] { return at(0); }, [] { return 0.0; }, [] { return 900.0; });
    QSignalSpy spy(&monitor, &AbsenceMonitor::returned);
    monitor.checkAtLaunch();
    // The limit is passed on as the smallest gap for closing, and the launch writes no heartbeat
    // and does not tick.
    QCOMPARE(day.log, QStringList{"close>=900"});
    QCOMPARE(reports(spy), reported);
    monitor.check(); // nothing left to report
    QCOMPARE(reports(spy), reported);
}

void TestAbsenceMonitor::heartbeatFailureIsDropped()
{
    FakeDay day;
    day.running = QStringLiteral("a");
    day.heartbeatFails = true;
    double now = 15;
    AbsenceMonitor monitor(
        day.model(), [&] { return at(now); }, [] { return 1.0; }, [] { return 900.0; });
    monitor.check();
    now = 30;
    monitor.check();
    // The second heartbeat shows that the exception neither left check() nor ended later attempts.
    QCOMPARE(day.log, (QStringList{"beat@15", "beat@30"}));
}

void TestAbsenceMonitor::limitFromPreference_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<double>("seconds");

    QTest::newRow("missing") << QVariant() << 900.0;
    QTest::newRow("zero") << QVariant(0) << 900.0;
    QTest::newRow("negative") << QVariant(-5) << 900.0;
    QTest::newRow("not a number") << QVariant("abc") << 900.0;
    QTest::newRow("one minute") << QVariant(1) << 60.0;
    QTest::newRow("four hours") << QVariant(240) << 14400.0;
    // The minutes fit into 64 bits but their product with 60 does not, so the conversion has to
    // multiply in floating point.
    QTest::newRow("beyond 64 bits in seconds")
        << QVariant(std::numeric_limits<qint64>::max()) << double(std::numeric_limits<qint64>::max()) * 60.0;
}

void TestAbsenceMonitor::limitFromPreference()
{
    QFETCH(QVariant, stored);
    QFETCH(double, seconds);

    const QString key = QStringLiteral("abwesenheitMinuten");
    QTemporaryDir folder;
    SettingsFile preferences(folder.path());
    // An invalid QVariant stands for a key that is not in the file at all.
    if (stored.isValid())
        preferences.stored.setValue(key, stored);
    QCOMPARE(absenceLimitSeconds(preferences.settings), seconds);

    // Read anew by every check: a changed setting counts at once.
    preferences.stored.setValue(key, 1);
    FakeDay day;
    day.running = QStringLiteral("a");
    AbsenceMonitor monitor(
        day.model(), [] { return at(60); }, [] { return 60.0; },
        [&] { return absenceLimitSeconds(preferences.settings); });
    monitor.check();
    // Idle for 60 s at 60 reaches the new limit of one minute; the default of 900 s would have
    // given beat@60.
    QCOMPARE(day.log, QStringList{"stop@0"});
}

QTEST_GUILESS_MAIN(TestAbsenceMonitor)
#include "tst_absencemonitor.moc"
