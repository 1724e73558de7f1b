// Which Qt platform plugin the program chooses before it starts: xcb wherever an X server answers.
#include "platform/platformchoice.h"

#include <QLoggingCategory>
#include <QTest>

#include <optional>

#include <xcb/xcb.h>

namespace {

// Outlives a single data row, so the test has to empty it before it calls choosePlatformPlugin();
// otherwise a message from an earlier row would be counted again.
QStringList platformMessages;

void recordPlatformMessages(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    // Wrapped in QByteArray so that the text is compared; two plain char pointers would compare
    // addresses.
    if (QByteArray(context.category) == "zeitfalter.platform")
        platformMessages.append(message);
}

void setOrUnset(const char *name, const std::optional<QByteArray> &value)
{
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

} // namespace

Q_DECLARE_METATYPE(std::optional<QByteArray>)

class TestPlatformChoice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void choosesXcbWhereAnXServerAnswers_data();
    void choosesXcbWhereAnXServerAnswers();

private:
    xcb_connection_t *m_client = nullptr;
};

void TestPlatformChoice::initTestCase()
{
    // An X server resets when its last client leaves, and refuses connections meanwhile; on a desktop other
    // clients stay.
    m_client = xcb_connect(nullptr, nullptr);
    // xcb_connect() hands back a connection object even when it fails, so the failure shows in the
    // error state and not in a null pointer.
    QVERIFY2(!xcb_connection_has_error(m_client), "the test needs an X server");
}

void TestPlatformChoice::cleanupTestCase()
{
    xcb_disconnect(m_client);
}

void TestPlatformChoice::choosesXcbWhereAnXServerAnswers_data()
{
    // An empty optional in "asked", "chosen" or "gdkBackend" means that the variable is not set at
    // all, which differs from being set to nothing.
    QTest::addColumn<std::optional<QByteArray>>("asked");
    QTest::addColumn<bool>("xServer");
    QTest::addColumn<std::optional<QByteArray>>("chosen");
    QTest::addColumn<bool>("told");
    QTest::addColumn<std::optional<QByteArray>>("gdkBackend");
    using B = std::optional<QByteArray>;
    // GTK's dialogs go to the same display as Qt's windows.
    QTest::newRow("Wayland asked, XWayland there") << B("wayland") << true << B("xcb") << true << B("x11");
    QTest::newRow("Wayland first in a list") << B("wayland;xcb") << true << B("xcb") << true << B("x11");
    QTest::newRow("Wayland with EGL") << B("wayland-egl") << true << B("xcb") << true << B("x11");
    QTest::newRow("nothing asked") << B() << true << B("xcb") << false << B("x11");
    QTest::newRow("xcb asked") << B("xcb") << true << B("xcb") << false << B("x11");
    QTest::newRow("offscreen stays") << B("offscreen") << true << B("offscreen") << false << B();
    QTest::newRow("Wayland without an X server") << B("wayland") << false << B("wayland") << false << B();
    QTest::newRow("nothing asked, no X server") << B() << false << B() << false << B();
}

void TestPlatformChoice::choosesXcbWhereAnXServerAnswers()
{
    QFETCH(std::optional<QByteArray>, asked);
    QFETCH(bool, xServer);
    QFETCH(std::optional<QByteArray>, chosen);
    QFETCH(bool, told);
    QFETCH(std::optional<QByteArray>, gdkBackend);
    qunsetenv("GDK_BACKEND");
    const QByteArray display = qgetenv("DISPLAY");
    // Checked before DISPLAY is changed, since a failing check leaves the function at once and
    // would skip the lines that put the value back.
    QVERIFY2(!display.isEmpty(), "the test needs an X server");
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    setOrUnset("QT_QPA_PLATFORM", asked);
    // The connection in m_client is already open, so changing the variable does not disturb it.
    if (!xServer)
        qputenv("DISPLAY", ":4242"); // no server there
    platformMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordPlatformMessages);
    choosePlatformPlugin();
    qInstallMessageHandler(previous);
    // qgetenv() returns an empty array for an unset variable too, so the separate check is what
    // keeps unset and empty apart.
    const std::optional<QByteArray> result =
        qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ? std::optional(qgetenv("QT_QPA_PLATFORM")) : std::nullopt;
    const std::optional<QByteArray> gdk =
        qEnvironmentVariableIsSet("GDK_BACKEND") ? std::optional(qgetenv("GDK_BACKEND")) : std::nullopt;
    // DISPLAY goes back before the first comparison: a failing QCOMPARE returns, and the next row
    // would otherwise start with ":4242".
    qunsetenv("GDK_BACKEND");
    qputenv("DISPLAY", display);
    qputenv("QT_QPA_PLATFORM", platform);

    QCOMPARE(result, chosen);
    QCOMPARE(gdk, gdkBackend);
    QCOMPARE(platformMessages.size(), told ? 1 : 0);
    // Dereferencing "asked" relies on the table: the rows that expect a message have a value
    // there.
    if (told)
        QVERIFY2(platformMessages.constFirst().contains(QString::fromLatin1(*asked)), "names what was asked");
}

QTEST_GUILESS_MAIN(TestPlatformChoice)
#include "tst_platformchoice.moc"
