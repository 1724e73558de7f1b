// The desktop's sleep, lock and screensaver signals, from fakes on a private system and session bus,
// through the watchers into the absence monitor.
#include "app/absencemonitor.h"
#include "platform/idletime.h"
#include "platform/lockwatcher.h"
#include "platform/sleepwatcher.h"
#include "settingsfile.h"
#include "store/appdatabase.h"
#include "store/dayformatter.h"
#include "store/daystore.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono;

namespace {

// The interface through which python-dbusmock is controlled: adding methods and sending signals.
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString login1Path = QStringLiteral("/org/freedesktop/login1");
// Ends in the session id that initTestCase gives to AddSession and XDG_SESSION_ID; the three must
// agree.
const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/c7");

const Instant t0 = sys_days{2024y / March / 11} + 9h;

Instant at(double seconds)
{
    return t0 + duration_cast<microseconds>(duration<double>(seconds));
}

// A bus of the test's own configuration: it starts no service installed on the machine.
QStringList sealedBusArguments()
{
    // Without forking the daemon stays the process QProcess started, so terminate() reaches it. It
    // prints its address on standard output, where the tests read the first line.
    return {QStringLiteral("--config-file=") + qEnvironmentVariable("ZEITFALTER_TEST_BUS_CONFIG"),
            QStringLiteral("--nofork"), QStringLiteral("--print-address=1")};
}

QString offset(Instant instant)
{
    return QString::number(duration<double>(instant - t0).count(), 'g', 12);
}

// Blocks for at most 5 seconds. A failure comes back as an error message rather than a reply, so a
// caller that depends on the call compares type() with ReplyMessage.
QDBusMessage mockCall(const QDBusConnection &bus, const QString &service, const QString &path, const QString &method,
                      const QVariantList &arguments, const QString &interface = mockInterface)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    return QDBusConnection(bus).call(call, QDBus::Block, 5000);
}

// The mock returns once the signal is on the bus.
void emitFrom(const QDBusConnection &bus, const QString &service, const QString &path, const QString &interface,
              const QString &name, bool value)
{
    // EmitSignal takes the interface, the signal's name, its signature and the list of its
    // arguments; "b" is one boolean, so the value travels in a list of its own.
    const QDBusMessage reply = mockCall(bus, service, path, QStringLiteral("EmitSignal"),
                                        {interface, name, QStringLiteral("b"), QVariantList{value}});
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
}

// Looks up to 200 times, 50 ms apart, so a name that does not appear costs about 10 seconds before
// false is returned.
bool waitForName(const QDBusConnection &bus, const QString &name)
{
    for (int i = 0; i < 200; ++i) {
        if (QDBusConnection(bus).interface()->isServiceRegistered(name))
            return true;
        QTest::qWait(50);
    }
    return false;
}

} // namespace

// QCOMPARE finds this by the argument's type and prints both absences when they differ. It has to
// stand outside the unnamed namespace, beside AbsenceMonitor, for that lookup. The text is
// allocated with qstrdup because Qt Test frees it with delete[].
char *toString(const AbsenceMonitor::Away &away)
{
    return qstrdup(qPrintable(storedInstant(away.from) + " .. " + storedInstant(away.to) + " " + away.entryId));
}

// The test functions share two buses and a set of mock processes that initTestCase starts once.
// State in the mocks therefore carries over from one function to the next, and the watchers are
// made anew in each.
class TestAbsenceSignals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void sleepHoldsDelayInhibitorWhileAwake();
    void lockSources_data();
    void lockSources();
    void signalsFromOthersAreIgnored();
    void sleepAndLockReachTheMonitor();
    void absenceAcrossMidnightBooksNothingAfterItsStart_data();
    void absenceAcrossMidnightBooksNothingAfterItsStart();
    void idleTimeFromDesktopServices();
    void missingServicesAreHarmless();

private:
    void startMock(const QStringList &arguments, const QString &name, const QDBusConnection &bus);
    QStringList inhibitors();
    qsizetype lockedHintReads();
    void setSleeping(bool sleeping);
    void setLocked(bool locked);

    QProcess m_systemBusDaemon;
    // Kept until cleanupTestCase, as destroying a QProcess kills its program.
    std::vector<std::unique_ptr<QProcess>> m_mocks;
    // Handed to every mock as its system bus, so it must be known before the first startMock().
    QString m_systemAddress;
    // Holds the logind mock's log, which lockedHintReads() counts in.
    QTemporaryDir m_logDir;
    // Both connections are unconnected placeholders until initTestCase assigns the real ones.
    QDBusConnection m_system{QString()};
    QDBusConnection m_session{QString()};
};

// The order matters: first the private system bus, then the mocks that connect to it, then the
// session that the lock watchers look for.
void TestAbsenceSignals::initTestCase()
{
    m_session = QDBusConnection::sessionBus();
    QVERIFY2(m_session.isConnected(), "needs the dbus runner");
    QVERIFY(m_logDir.isValid());
    // The services' own debug lines tell which desktop service answered and which was missing.
    QLoggingCategory::setFilterRules(QStringLiteral("zeitfalter.*.debug=true"));

    // A second bus plays the system bus.
    m_systemBusDaemon.start(QStringLiteral("dbus-daemon"), sealedBusArguments());
    QVERIFY(m_systemBusDaemon.waitForStarted());
    // Output may arrive in pieces, so this waits for a whole line; part of the address would not
    // connect. Each wait fails after 5 seconds.
    while (!m_systemBusDaemon.canReadLine())
        QVERIFY(m_systemBusDaemon.waitForReadyRead(5000));
    m_systemAddress = QString::fromUtf8(m_systemBusDaemon.readLine()).trimmed();
    m_system = QDBusConnection::connectToBus(m_systemAddress, QStringLiteral("test-system"));
    QVERIFY(m_system.isConnected());

    // The log file records the calls the mock receives, which is how the tests learn that a lock
    // watcher has read its hint.
    startMock({QStringLiteral("--template"), QStringLiteral("logind"), QStringLiteral("--logfile"),
               m_logDir.filePath(QStringLiteral("logind.log"))},
              login1, m_system);
    QCOMPARE(mockCall(m_system, login1, login1Path, QStringLiteral("AddSeat"), {QStringLiteral("seat0")}).type(),
             QDBusMessage::ReplyMessage);
    QCOMPARE(
        mockCall(m_system, login1, login1Path, QStringLiteral("AddUser"), {quint32(1000), QStringLiteral("anna"), true})
            .type(),
        QDBusMessage::ReplyMessage);
    // The user id is a quint32 so that it travels as an unsigned D-Bus integer; a plain literal
    // would be sent as a signed one.
    QCOMPARE(mockCall(m_system, login1, login1Path, QStringLiteral("AddSession"),
                      {QStringLiteral("c7"), QStringLiteral("seat0"), quint32(1000), QStringLiteral("anna"), true})
                 .type(),
             QDBusMessage::ReplyMessage);
    // Makes c7 this process's own session. It must be set before a LockWatcher is made.
    qputenv("XDG_SESSION_ID", "c7");

    startMock({QStringLiteral("--template"), QStringLiteral("gnome_screensaver")},
              QStringLiteral("org.gnome.ScreenSaver"), m_session);
    // Started without a template, this one has a name, a path and an interface but no methods; the
    // tests send its signals through EmitSignal and add the idle time method later.
    startMock({QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
               QStringLiteral("org.freedesktop.ScreenSaver")},
              QStringLiteral("org.freedesktop.ScreenSaver"), m_session);
    // Others that send the same signals under another name.
    startMock({QStringLiteral("--system"), QStringLiteral("org.example.Imposter"), login1Path,
               QStringLiteral("org.freedesktop.login1.Manager")},
              QStringLiteral("org.example.Imposter"), m_system);
    // Path and interface are those of the real screensaver; only the bus name tells the two apart.
    startMock({QStringLiteral("org.example.Imposter"), QStringLiteral("/org/gnome/ScreenSaver"),
               QStringLiteral("org.gnome.ScreenSaver")},
              QStringLiteral("org.example.Imposter"), m_session);
}

// The mocks end first, while the bus they are connected to still runs. Each process gets up to 3
// seconds.
void TestAbsenceSignals::cleanupTestCase()
{
    for (const auto &mock : m_mocks) {
        mock->terminate();
        mock->waitForFinished(3000);
    }
    m_systemBusDaemon.terminate();
    m_systemBusDaemon.waitForFinished(3000);
}

// Starts a mock and returns once its name is on the bus, so that a call right afterwards finds it.
// `bus` is only where the name is awaited; which bus the mock joins is decided by its arguments or
// template, and the two must match.
void TestAbsenceSignals::startMock(const QStringList &arguments, const QString &name, const QDBusConnection &bus)
{
    auto mock = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without this a mock of a system service would look for the machine's own system bus.
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_systemAddress);
    mock->setProcessEnvironment(environment);
    // Puts the mock's error output, such as a Python traceback, into the test's own output.
    mock->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mock->start(QStringLiteral("/usr/bin/python3"),
                QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")} + arguments);
    QVERIFY(mock->waitForStarted());
    // Stored before the wait for the name, so that cleanupTestCase also ends a mock whose name did
    // not appear.
    m_mocks.push_back(std::move(mock));
    QVERIFY2(waitForName(bus, name), qPrintable(name));
}

// Asks logind for its inhibitors and renders each as "what/who/mode", for example
// "sleep/Zeitfalter/delay". The reason and the ids of user and process are left out of the
// comparison.
QStringList TestAbsenceSignals::inhibitors()
{
    const QDBusMessage reply = mockCall(m_system, login1, login1Path, QStringLiteral("ListInhibitors"), {},
                                        QStringLiteral("org.freedesktop.login1.Manager"));
    QStringList list;
    const QDBusArgument array = reply.arguments().value(0).value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        QString what, who, why, mode;
        uint uid = 0, pid = 0;
        array.beginStructure();
        // The fields have to be read in the order and with the types of the reply, including those
        // not used, or the next structure would start at the wrong place.
        array >> what >> who >> why >> mode >> uid >> pid;
        array.endStructure();
        list << what + "/" + who + "/" + mode;
    }
    array.endArray();
    return list;
}

// A lock watcher is ready once it has read its own session's LockedHint; logind answers that read
// before any later change of the hint.
qsizetype TestAbsenceSignals::lockedHintReads()
{
    // The log grows over the whole run, so the number means something only against an earlier one:
    // take it before making the watcher, then wait until it has risen. A log that cannot be opened
    // counts as no reads.
    QFile log(m_logDir.filePath(QStringLiteral("logind.log")));
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    return QString::fromUtf8(log.readAll())
        .count(QStringLiteral("Get ") + sessionPath + QStringLiteral(" org.freedesktop.login1.Session.LockedHint"));
}

void TestAbsenceSignals::sleepHoldsDelayInhibitorWhileAwake()
{
    SleepWatcher watcher(m_system);
    QSignalSpy willSleep(&watcher, &SleepWatcher::willSleep);
    QSignalSpy didWake(&watcher, &SleepWatcher::didWake);
    bool heldWhenAnnounced = false;
    // Asks logind from within the signal, which shows whether the inhibitor is still held at the
    // very moment the sleep is announced. Asking after the signal could find it already released.
    connect(&watcher, &SleepWatcher::willSleep, this, [&] { heldWhenAnnounced = !inhibitors().isEmpty(); });

    // Polled, since the inhibitor need not be there yet when the constructor returns.
    QTRY_COMPARE(inhibitors(), QStringList{"sleep/Zeitfalter/delay"});

    emitFrom(m_system, login1, login1Path, QStringLiteral("org.freedesktop.login1.Manager"),
             QStringLiteral("PrepareForSleep"), true);
    QTRY_COMPARE(willSleep.count(), 1);
    QVERIFY(heldWhenAnnounced);
    // Giving up the delay inhibitor is what lets logind go on with the sleep, so it must follow
    // the announcement.
    QTRY_COMPARE(inhibitors(), QStringList{});

    emitFrom(m_system, login1, login1Path, QStringLiteral("org.freedesktop.login1.Manager"),
             QStringLiteral("PrepareForSleep"), false);
    QTRY_COMPARE(didWake.count(), 1);
    // Taken again after the wake, or the next sleep would not wait for the program.
    QTRY_COMPARE(inhibitors(), QStringList{"sleep/Zeitfalter/delay"});
    QCOMPARE(willSleep.count(), 1);
}

void TestAbsenceSignals::lockSources_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("logind LockedHint") << "logind";
    QTest::newRow("org.gnome.ScreenSaver") << "gnome";
    QTest::newRow("org.freedesktop.ScreenSaver") << "freedesktop";
}

void TestAbsenceSignals::lockSources()
{
    QFETCH(QString, source);
    // Read before the watcher exists, so that its own read is certain to raise the number.
    const qsizetype reads = lockedHintReads();
    LockWatcher watcher(m_system, m_session);
    // A lock set before the watcher has read the hint could be taken for its starting state and
    // give no signal.
    QTRY_VERIFY(lockedHintReads() > reads);
    QSignalSpy locked(&watcher, &LockWatcher::locked);
    QSignalSpy unlocked(&watcher, &LockWatcher::unlocked);

    // Each source is switched in its own way: logind by changing the session's hint, the GNOME
    // screensaver by its SetActive method, and the plain mock by sending ActiveChanged directly.
    const auto set = [&](bool on) {
        if (source == "logind")
            mockCall(m_system, login1, sessionPath, QStringLiteral("SetLockedHint"), {on},
                     QStringLiteral("org.freedesktop.login1.Session"));
        else if (source == "gnome")
            mockCall(m_session, QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("/org/gnome/ScreenSaver"),
                     QStringLiteral("SetActive"), {on}, QStringLiteral("org.gnome.ScreenSaver"));
        else
            emitFrom(m_session, QStringLiteral("org.freedesktop.ScreenSaver"),
                     QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"),
                     QStringLiteral("ActiveChanged"), on);
    };
    set(true);
    QTRY_COMPARE(locked.count(), 1);
    set(false);
    QTRY_COMPARE(unlocked.count(), 1);
    // Checked again after the unlock, which must not count as another lock.
    QCOMPARE(locked.count(), 1);
}

void TestAbsenceSignals::signalsFromOthersAreIgnored()
{
    SleepWatcher sleep(m_system);
    const qsizetype reads = lockedHintReads();
    LockWatcher lock(m_system, m_session);
    QTRY_VERIFY(lockedHintReads() > reads);
    QSignalSpy willSleep(&sleep, &SleepWatcher::willSleep);
    QSignalSpy locked(&lock, &LockWatcher::locked);

    const QString imposter = QStringLiteral("org.example.Imposter");
    // The same path, interface and signal as logind's, so only the sender differs. Were it
    // accepted, willSleep would be counted below.
    emitFrom(m_system, imposter, login1Path, QStringLiteral("org.freedesktop.login1.Manager"),
             QStringLiteral("PrepareForSleep"), true);
    emitFrom(m_session, imposter, QStringLiteral("/org/gnome/ScreenSaver"), QStringLiteral("org.gnome.ScreenSaver"),
             QStringLiteral("ActiveChanged"), true);
    // The genuine ones, sent later, arrive after the others.
    emitFrom(m_system, login1, login1Path, QStringLiteral("org.freedesktop.login1.Manager"),
             QStringLiteral("PrepareForSleep"), false);
    mockCall(m_session, QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("/org/gnome/ScreenSaver"),
             QStringLiteral("SetActive"), {false}, QStringLiteral("org.gnome.ScreenSaver"));
    // The blocking calls above do not run the event loop, so the genuine signal is still
    // undelivered and this spy sees it.
    QSignalSpy didWake(&sleep, &SleepWatcher::didWake);
    QTRY_COMPARE(didWake.count(), 1);
    // The wake came over the system bus and says nothing about the order on the session bus, so
    // signals there get a little longer to arrive.
    QTest::qWait(200);
    QCOMPARE(willSleep.count(), 0);
    QCOMPARE(locked.count(), 0);
}

// Limit 15 minutes; task "a" runs from 0.
void TestAbsenceSignals::sleepAndLockReachTheMonitor()
{
    // Plays the day model's running task; the stop callback empties it, as a real stop would.
    std::optional<QString> running = QStringLiteral("a");
    QStringList log;
    double now = 0;
    double idle = 0;
    AbsenceMonitor::DayModel day{
        [&] { return running; },
        [&](Instant instant) {
            log << "stop@" + offset(instant);
            running.reset();
        },
        [](double) { return std::nullopt; },
        [&](Instant instant) { log << "beat@" + offset(instant); },
        [&] { log << "tick"; },
    };
    AbsenceMonitor monitor(
        day, [&] { return at(now); }, [&] { return idle; }, [] { return 900.0; });
    SleepWatcher sleep(m_system);
    const qsizetype reads = lockedHintReads();
    LockWatcher lock(m_system, m_session);
    QTRY_VERIFY(lockedHintReads() > reads);
    // From here the watchers' signals alone drive the monitor; the test only moves the clock and
    // the idle time.
    monitor.watch(sleep, lock);
    QSignalSpy returned(&monitor, &AbsenceMonitor::returned);
    QSignalSpy slept(&sleep, &SleepWatcher::willSleep);
    QSignalSpy locked(&lock, &LockWatcher::locked);

    // Idle for 5 minutes, then two hours asleep.
    now = 600;
    idle = 300;
    emitFrom(m_system, login1, login1Path, QStringLiteral("org.freedesktop.login1.Manager"),
             QStringLiteral("PrepareForSleep"), true);
    // The clock may move only after the sleep has been noticed. The monitor reads time and idle
    // time when the signal arrives, and a sleep seen at 7800 would hide the two hours.
    QTRY_COMPARE(slept.count(), 1);
    now = 7800;
    idle = 0;
    emitFrom(m_system, login1, login1Path, QStringLiteral("org.freedesktop.login1.Manager"),
             QStringLiteral("PrepareForSleep"), false);
    QTRY_COMPARE(returned.count(), 1);
    auto away = returned.takeFirst().constFirst().value<AbsenceMonitor::Away>();
    // The start is 600 - 300 = 300, the last input before the sleep, and 7500 s later the wake is
    // far beyond the limit.
    QCOMPARE(away, (AbsenceMonitor::Away{at(300), at(7800), QStringLiteral("a")}));
    QCOMPARE(log, (QStringList{"stop@300", "tick"}));

    // Back at work, then the screen locked for 20 minutes.
    running = QStringLiteral("b");
    log.clear();
    now = 8000;
    idle = 1;
    mockCall(m_system, login1, sessionPath, QStringLiteral("SetLockedHint"), {true},
             QStringLiteral("org.freedesktop.login1.Session"));
    QTRY_COMPARE(locked.count(), 1);
    now = 9200;
    mockCall(m_system, login1, sessionPath, QStringLiteral("SetLockedHint"), {false},
             QStringLiteral("org.freedesktop.login1.Session"));
    QTRY_COMPARE(returned.count(), 1);
    // Taking the entry out of the spy, as after the sleep, leaves it empty, so that a wait for a
    // count of 1 means a new absence.
    away = returned.takeFirst().constFirst().value<AbsenceMonitor::Away>();
    // Locked at 8000 with 1 s idle gives 7999 as the start; the 1201 s until 9200 exceed the
    // limit, so the unlock both stops the task and reports.
    QCOMPARE(away, (AbsenceMonitor::Away{at(7999), at(9200), QStringLiteral("b")}));
    QCOMPARE(log, (QStringList{"stop@7999", "tick"}));
}

void TestAbsenceSignals::setSleeping(bool sleeping)
{
    emitFrom(m_system, login1, login1Path, QStringLiteral("org.freedesktop.login1.Manager"),
             QStringLiteral("PrepareForSleep"), sleeping);
}

void TestAbsenceSignals::setLocked(bool locked)
{
    mockCall(m_system, login1, sessionPath, QStringLiteral("SetLockedHint"), {locked},
             QStringLiteral("org.freedesktop.login1.Session"));
}

// The real day model: a task started at 23:00, last input at 23:45, then away until 00:30; limit 15 minutes.
void TestAbsenceSignals::absenceAcrossMidnightBooksNothingAfterItsStart_data()
{
    QTest::addColumn<bool>("sleep");
    // Whether the store advances past midnight by itself before the monitor hears of the return.
    // The running entry may then already be split when the stop arrives.
    QTest::addColumn<bool>("tickBeforeReturnSignal");

    QTest::newRow("sleep") << true << false;
    QTest::newRow("sleep, a timer ticks after resume before the wake signal") << true << true;
    QTest::newRow("screen lock, unlocked before a check") << false << false;
}

void TestAbsenceSignals::absenceAcrossMidnightBooksNothingAfterItsStart()
{
    QFETCH(bool, sleep);
    QFETCH(bool, tickBeforeReturnSignal);

    QTemporaryDir data;
    QVERIFY(data.isValid());
    // Taken from the program's own day formatter, so that the test's midnight is the store's in
    // whatever zone it runs.
    const Instant midnight = dayFormatter::startOfDay(QDate(2024, 3, 12));
    Instant now = midnight - 1h;
    double idle = 0;
    auto database = std::make_unique<AppDatabase>(data.path());
    // The store takes over the pointer below; the reference still reaches the same database for
    // the final query, as long as the store lives.
    AppDatabase &opened = *database;
    SettingsFile preferences(data.path());
    DayStore store(std::move(database), preferences.settings, [&] { return now; });
    store.tick();
    const std::optional<Aufgabe> task = store.addTask(Texte{std::nullopt, "Kunde", "Projekt", "Aufgabe"}, {});
    QVERIFY(task);
    store.start(task->id);

    // Made after the store and so destroyed before it, since its day model works on the store.
    AbsenceMonitor monitor(
        AbsenceMonitor::dayModel(store), [&] { return now; }, [&] { return idle; }, [] { return 900.0; });
    SleepWatcher sleepWatcher(m_system);
    const qsizetype reads = lockedHintReads();
    LockWatcher lockWatcher(m_system, m_session);
    QTRY_VERIFY(lockedHintReads() > reads);
    monitor.watch(sleepWatcher, lockWatcher);
    QSignalSpy returned(&monitor, &AbsenceMonitor::returned);
    QSignalSpy slept(&sleepWatcher, &SleepWatcher::willSleep);
    QSignalSpy locked(&lockWatcher, &LockWatcher::locked);

    // A check at 23:40 with fresh input writes the heartbeat that the last comparison expects.
    now = midnight - 20min;
    idle = 5;
    monitor.check();
    now = midnight - 10min;
    // At 23:50 with 300 s idle the last input was at 23:45, which is where the absence has to
    // begin.
    idle = 300;
    sleep ? setSleeping(true) : setLocked(true);
    // Only one of the two spies gets a signal, depending on the row, so their sum serves both. The
    // clock must not move on before it has arrived.
    QTRY_COMPARE(slept.count() + locked.count(), 1);

    now = midnight + 30min;
    idle = 0;
    if (tickBeforeReturnSignal)
        store.tick();
    sleep ? setSleeping(false) : setLocked(false);
    QTRY_COMPARE(returned.count(), 1);
    QCOMPARE(returned.constFirst().constFirst().value<AbsenceMonitor::Away>(),
             (AbsenceMonitor::Away{midnight - 15min, midnight + 30min, task->id}));
    QVERIFY(!store.runningRow());
    // The store has gone on to the new day although the task was stopped in the old one.
    QCOMPARE(store.day(), dayFormatter::format(midnight));

    // Reads the stored columns as text and not through the store, so that the comparison covers
    // what is really in the file, with every entry of every day.
    const QStringList entries = opened.read([](SQLite::Database &db) {
        QStringList list;
        SQLite::Statement query(db, "SELECT datum, start, ende, heartbeat FROM timeEntry ORDER BY start");
        while (query.executeStep()) {
            QStringList fields;
            for (int i = 0; i < 4; ++i)
                fields << QString::fromStdString(query.getColumn(i).getString());
            list << fields.join(' ');
        }
        return list;
    });
    // A single entry under the old day: started 23:00, ended 23:45, last heartbeat 23:40. A piece
    // left over from the midnight split would show up as a second line or as an end at 00:00.
    QCOMPARE(entries, QStringList{dayFormatter::format(midnight - 1h) + ' ' + storedInstant(midnight - 1h) + ' ' +
                                  storedInstant(midnight - 15min) + ' ' + storedInstant(midnight - 20min)});
}

void TestAbsenceSignals::idleTimeFromDesktopServices()
{
    const QString mutter = QStringLiteral("org.gnome.Mutter.IdleMonitor");
    const QString mutterPath = QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core");
    // The order of the list is the order of preference, which the second half of the test depends
    // on.
    IdleTime idle({IdleTime::Source::X11, IdleTime::Source::MutterIdleMonitor, IdleTime::Source::ScreenSaver},
                  m_session);
    // No X server here; no Mutter yet; the screensaver answers in milliseconds.
    mockCall(m_session, QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
             QStringLiteral("AddMethod"),
             {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("GetSessionIdleTime"), QString(),
              QStringLiteral("u"), QStringLiteral("ret = 4500")});
    // Has to be announced before the call that logs it. The test fails if the message does not
    // come, so this also proves which source answered.
    QTest::ignoreMessage(QtDebugMsg, "idle time from org.freedesktop.ScreenSaver");
    // The mock's 4500 ms are 4.5 s.
    QCOMPARE(idle.seconds(), 4.5);

    // Appears while the same IdleTime object is in use. The screensaver still answers, yet the
    // source earlier in the list must take over.
    startMock({mutter, mutterPath, mutter}, mutter, m_session);
    mockCall(m_session, mutter, mutterPath, QStringLiteral("AddMethod"),
             {mutter, QStringLiteral("GetIdletime"), QString(), QStringLiteral("t"), QStringLiteral("ret = 61250")});
    QTest::ignoreMessage(QtDebugMsg, "idle time from org.gnome.Mutter.IdleMonitor");
    // 61250 ms from the new source; the screensaver would have given 4.5 again.
    QCOMPARE(idle.seconds(), 61.25);
}

// Runs the watchers and the idle time on a bus without any service and on a connection that was
// not made at all, and expects an idle time of 0, quickly.
void TestAbsenceSignals::missingServicesAreHarmless()
{
    QProcess emptyDaemon;
    emptyDaemon.start(QStringLiteral("dbus-daemon"),
                      sealedBusArguments());
    QVERIFY(emptyDaemon.waitForStarted());
    while (!emptyDaemon.canReadLine())
        QVERIFY(emptyDaemon.waitForReadyRead(5000));
    const QString address = QString::fromUtf8(emptyDaemon.readLine()).trimmed();
    const QDBusConnection empty = QDBusConnection::connectToBus(address, QStringLiteral("test-empty"));
    QVERIFY(empty.isConnected());
    // No connection was opened under this name, so the object is an unconnected one.
    const QDBusConnection none(QStringLiteral("not-connected"));

    for (const QDBusConnection &bus : {empty, none}) {
        // Each says what it found missing: no logind session, no idle time source.
        const bool connected = bus.isConnected();
        // The two cases log different things: with a bus the session is missing, without one the
        // bus itself. The expectation must be in place before the watchers are made.
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(connected ? QStringLiteral("^no logind session: ")
                                                          : QStringLiteral("^no system bus; screen lock noticed")));
        QTest::ignoreMessage(QtDebugMsg, "no idle time source answers; absences are seen only through sleep and lock");
        SleepWatcher sleep(bus);
        LockWatcher lock(bus, bus);
        IdleTime idle({IdleTime::Source::X11, IdleTime::Source::MutterIdleMonitor, IdleTime::Source::ScreenSaver}, bus);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(idle.seconds(), 0.0);
        // The answer has to come without sitting out D-Bus timeouts, because the monitor asks for
        // the idle time in its regular checks.
        QVERIFY(timer.elapsed() < 1000);
        // Keeps the watchers alive with the event loop running, so that late error replies reach
        // them within the test.
        QTest::qWait(200);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("test-empty"));
    emptyDaemon.terminate();
    emptyDaemon.waitForFinished(3000);
}

// Without a display, but with the event loop that the delivery of D-Bus signals needs.
QTEST_GUILESS_MAIN(TestAbsenceSignals)
#include "tst_absencesignals.moc"
