#include "platform/unixsignals.h"

#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <dlfcn.h>

namespace {

// The one signal whose handler cannot be set or reset, as if the system refused it.
int refusedSignal = 0;

template <typename Function> Function realFunction(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

// The program's calls reach these before the C library's.
extern "C" int sigaction(int number, const struct sigaction *action, struct sigaction *old) noexcept
{
    if (action && number == refusedSignal) {
        errno = EINVAL;
        return -1;
    }
    static const auto real = realFunction<int (*)(int, const struct sigaction *, struct sigaction *)>("sigaction");
    return real(number, action, old);
}

extern "C" __sighandler_t signal(int number, __sighandler_t handler) noexcept
{
    if (number == refusedSignal) {
        errno = EINVAL;
        return SIG_ERR;
    }
    static const auto real = realFunction<__sighandler_t (*)(int, __sighandler_t)>("signal");
    return real(number, handler);
}

class TestUnixSignals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void signalReachesTheLoop_data();
    void signalReachesTheLoop();
    void refusedHandlerIsReported_data();
    void refusedHandlerIsReported();
};

void TestUnixSignals::cleanup()
{
    refusedSignal = 0;
}

void TestUnixSignals::signalReachesTheLoop_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

// However often it comes, even with the loop too busy to read it, the code it interrupts keeps its errno.
void TestUnixSignals::signalReachesTheLoop()
{
    QFETCH(int, number);
    UnixSignals watcher;
    QSignalSpy quits(&watcher, &UnixSignals::quitRequested);
    for (int i = 0; i < 20000; ++i) {
        errno = EDOM;
        std::raise(number);
        QVERIFY2(errno == EDOM, qPrintable(QStringLiteral("errno %1 after %2 signals").arg(errno).arg(i + 1)));
    }
    QTRY_VERIFY(!quits.isEmpty());
    QCOMPARE(quits.first().at(0).toInt(), number);
}

void TestUnixSignals::refusedHandlerIsReported_data()
{
    QTest::addColumn<bool>("atStart");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("warning");
    QTest::newRow("set at the start") << true << SIGHUP << "Signal HUP: sigaction fehlgeschlagen (Invalid argument)";
    QTest::newRow("reset at the end") << false << SIGINT << "Signal INT: signal fehlgeschlagen (Invalid argument)";
}

// A handler the system refuses is said in the log; the other signals are still caught.
void TestUnixSignals::refusedHandlerIsReported()
{
    QFETCH(bool, atStart);
    QFETCH(int, number);
    QFETCH(QString, warning);
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    if (atStart)
        refusedSignal = number;
    {
        UnixSignals watcher;
        refusedSignal = atStart ? 0 : number;
        QSignalSpy quits(&watcher, &UnixSignals::quitRequested);
        std::raise(SIGTERM);
        QTRY_COMPARE(quits.size(), 1);
        QCOMPARE(quits.first().at(0).toInt(), SIGTERM);
    }
    refusedSignal = 0;
}

QTEST_GUILESS_MAIN(TestUnixSignals)
#include "tst_unixsignals.moc"
