/*
 * Checks global hot keys against a running X server: xdotool sends key strokes, a HotKey counts
 * those that reach it, and a second X connection probes which combinations are taken. Key codes
 * and modifiers are given in the Mac's numbering and translated to X where the server is asked
 * directly. Grabs and lock keys are state of the server, shared by the tests, so each test has to
 * let go of what it grabbed and switch off the locks it switched on. Strokes arrive
 * asynchronously; the tests therefore wait for a count and, where a surplus press would matter,
 * settle and compare again. Started with a special argument, the same program acts as the child
 * that registers hot keys without X11.
 */
#include "platform/hotkey.h"
#include "platform/keycodes.h"
#include "settingsfile.h"
#include "store/hotkeycombo.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

constexpr quint32 macT = 17;
constexpr quint32 macK = 40;
// Carbon's modifier bits: control is 0x1000 and shift 0x0200. In the next constant option adds
// 0x0800 instead.
constexpr quint32 controlShift = 0x1200;
constexpr quint32 controlOption = 0x1800;
constexpr char failureLine[] = "Zeitfalter: Hotkey konnte nicht registriert werden (%1)";

// Builds the complete log line, since QTest::ignoreMessage matches the whole text and not a part
// of it: failure(10) ends in "(10)".
QByteArray failure(int status)
{
    return QString::fromLatin1(failureLine).arg(status).toLatin1();
}

// Needs the xcb platform, as the native interface is null on others; initTestCase checks for it
// first.
Display *qtDisplay()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
}

// Sends key strokes through the X server, as a user's keyboard would.
void xdotool(const QStringList &arguments)
{
    // A failed QCOMPARE leaves only this helper. The test is marked as failed, but its caller
    // carries on with the next step.
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), arguments), 0);
}

void press(const QStringList &chords)
{
    // Each chord is pressed and released completely before the next one, in the order of the list.
    xdotool(QStringList{QStringLiteral("key")} + chords);
}

// Lets the X server deliver what was sent and Qt dispatch it, queued actions included.
void settle()
{
    // XSync returns once the server has worked through the requests on Qt's connection; the wait
    // then runs the event loop so that the events are handled. Without it a count could be read
    // too early.
    XSync(qtDisplay(), False);
    QTest::qWait(150);
}

// A second X client on its own connection, as another application holding or watching a grab.
class OtherClient
{
public:
    OtherClient() : m_connection(xcb_connect(nullptr, nullptr))
    {
        // Grabs are made on the root window, so they apply whichever window has the focus.
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    // Closing the connection makes the server drop every grab this client made. held() and
    // takenByAnotherClient() rely on it.
    ~OtherClient() { xcb_disconnect(m_connection); }

    // 0 when the grab was made, else the X error code.
    int grab(quint32 xKeyCode, quint32 xModifiers)
    {
        // The checked form keeps the error for xcb_request_check, which waits for the server's
        // verdict. Unchecked, a refusal would turn up later among the events.
        const auto cookie = xcb_grab_key_checked(m_connection, 1, m_root, quint16(xModifiers), xcb_keycode_t(xKeyCode),
                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t *error = xcb_request_check(m_connection, cookie);
        const int code = error ? error->error_code : 0;
        // xcb hands the error over to the caller; freeing a null pointer does nothing, so success
        // needs no case of its own.
        std::free(error);
        return code;
    }

    // Empties the queue without waiting, so call settle() first. Events for other keys are
    // discarded too, and a second call counts only what has arrived since.
    int keyPressesReceived(quint32 xKeyCode)
    {
        xcb_flush(m_connection);
        int count = 0;
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            // The top bit of the type marks events sent by another client and is masked out before
            // the comparison.
            if ((event->response_type & ~0x80) == XCB_KEY_PRESS &&
                reinterpret_cast<xcb_key_press_event_t *>(event)->detail == xKeyCode)
                ++count;
            std::free(event);
        }
        return count;
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
};

// Whether this program holds the combination: another client is refused it (BadAccess).
bool held(quint32 macKeyCode, quint32 carbonModifiers)
{
    // The temporary client lives only to the end of this statement. If its probing grab succeeds,
    // it is gone again at once and does not block the combination. The key must be in the table,
    // since the optional is dereferenced unchecked.
    return OtherClient().grab(*xKeyCodeFromMac(macKeyCode), xModifiersFromCarbon(carbonModifiers)) == 10;
}

// Returns the modifiers switched on by lock keys, such as Caps Lock and Num Lock, and not those
// merely held down.
quint32 lockedModifiers()
{
    XkbStateRec state{};
    XkbGetState(qtDisplay(), XkbUseCoreKbd, &state);
    return state.locked_mods;
}

} // namespace

class TestHotKey : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void tableMatchesServerKeymap_data();
    void tableMatchesServerKeymap();
    void firesOncePerPress_data();
    void firesOncePerPress();
    void otherModifiersDoNotFire();
    void holdingTheKeyFiresOnce();
    void takenByAnotherClient();
    void rebindingMovesTheGrab();
    void recordedPressBecomesTheHotKey();
    void unknownKeyIsLogged();
    void withoutX11();
};

void TestHotKey::initTestCase()
{
    // The other tests need a real X connection, both for the grabs and for the display pointer.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

void TestHotKey::tableMatchesServerKeymap_data()
{
    QTest::addColumn<quint32>("mac");
    QTest::addColumn<QString>("keysym");
    const std::pair<quint32, const char *> keys[] = {
        {0, "a"},        {1, "s"},          {2, "d"},
        {3, "f"},        {4, "h"},          {5, "g"},
        {6, "z"},        {7, "x"},          {8, "c"},
        {9, "v"},        {11, "b"},         {12, "q"},
        {13, "w"},       {14, "e"},         {15, "r"},
        {16, "y"},       {17, "t"},         {18, "1"},
        {19, "2"},       {20, "3"},         {21, "4"},
        {22, "6"},       {23, "5"},         {24, "equal"},
        {25, "9"},       {26, "7"},         {27, "minus"},
        {28, "8"},       {29, "0"},         {30, "bracketright"},
        {31, "o"},       {32, "u"},         {33, "bracketleft"},
        {34, "i"},       {35, "p"},         {36, "Return"},
        {37, "l"},       {38, "j"},         {39, "apostrophe"},
        {40, "k"},       {41, "semicolon"}, {42, "backslash"},
        {43, "comma"},   {44, "slash"},     {45, "n"},
        {46, "m"},       {47, "period"},    {48, "Tab"},
        {49, "space"},   {50, "grave"},     {51, "BackSpace"},
        {53, "Escape"},  {96, "F5"},        {97, "F6"},
        {98, "F7"},      {99, "F3"},        {100, "F8"},
        {101, "F9"},     {103, "F11"},      {109, "F10"},
        {111, "F12"},    {115, "Home"},     {116, "Prior"},
        {117, "Delete"}, {118, "F4"},       {119, "End"},
        {120, "F2"},     {121, "Next"},     {122, "F1"},
        {123, "Left"},   {124, "Right"},    {125, "Down"},
        {126, "Up"},
    };
    // Help sits on Insert; Clear, on Num Lock's place, has no keysym in a PC keymap. KP_Decimal is also on a
    // second, Brazilian key; KP_Delete names the decimal key alone.
    const std::pair<quint32, const char *> keypadAndInsert[] = {
        {114, "Insert"},  {65, "KP_Delete"},   {67, "KP_Multiply"}, {69, "KP_Add"}, {75, "KP_Divide"},
        {76, "KP_Enter"}, {78, "KP_Subtract"}, {81, "KP_Equal"},    {82, "KP_0"},   {83, "KP_1"},
        {84, "KP_2"},     {85, "KP_3"},        {86, "KP_4"},        {87, "KP_5"},   {88, "KP_6"},
        {89, "KP_7"},     {91, "KP_8"},        {92, "KP_9"},
    };
    // The keysym serves as the row's name as well, so a wrong entry is reported by its key.
    for (const auto &[mac, keysym] : keys)
        QTest::newRow(keysym) << mac << QString::fromLatin1(keysym);
    for (const auto &[mac, keysym] : keypadAndInsert)
        QTest::newRow(keysym) << mac << QString::fromLatin1(keysym);
}

// The X server's own keymap says which key code a key sits on; the table must agree with it.
void TestHotKey::tableMatchesServerKeymap()
{
    QFETCH(quint32, mac);
    QFETCH(QString, keysym);
    const KeySym sym = XStringToKeysym(keysym.toLatin1().constData());
    QVERIFY(sym != NoSymbol);
    // XKeysymToKeycode gives 0 for a keysym found on no key, so a key missing from the server's
    // keymap does not match a real key code in the table.
    QCOMPARE(xKeyCodeFromMac(mac), std::optional<quint32>(XKeysymToKeycode(qtDisplay(), sym)));
}

void TestHotKey::firesOncePerPress_data()
{
    // To X a lock is a modifier like the others: a grab for control and shift alone does not match
    // while Num Lock is on. Each combination of locks therefore needs its own row.
    QTest::addColumn<QStringList>("locks");
    QTest::newRow("no lock") << QStringList();
    QTest::newRow("Num Lock on") << QStringList{QStringLiteral("Num_Lock")};
    QTest::newRow("Caps Lock on") << QStringList{QStringLiteral("Caps_Lock")};
    QTest::newRow("Num and Caps Lock on") << QStringList{QStringLiteral("Num_Lock"), QStringLiteral("Caps_Lock")};
}

void TestHotKey::firesOncePerPress()
{
    QFETCH(QStringList, locks);
    if (!locks.isEmpty()) {
        press(locks);
        settle();
    }
    // Pressing the lock keys again switches them off. The guard also does this when a check
    // returns early; otherwise the locks would stay on in the server and spoil later tests.
    const auto unlock = qScopeGuard([&] {
        if (!locks.isEmpty())
            press(locks);
    });
    // Confirms that the locks really took effect, and that the row without locks starts with none
    // left on.
    QCOMPARE(lockedModifiers() != 0, !locks.isEmpty());

    int presses = 0;
    HotKey hotKey(macT, controlShift, [&] { ++presses; });
    QVERIFY(held(macT, controlShift));
    press({QStringLiteral("ctrl+shift+t")});
    QTRY_COMPARE(presses, 1);
    // Two more strokes bring the count from 1 to 3. Comparing again after settling catches a late,
    // surplus call that the first match would miss.
    press({QStringLiteral("ctrl+shift+t"), QStringLiteral("ctrl+shift+t")});
    QTRY_COMPARE(presses, 3);
    settle();
    QCOMPARE(presses, 3);
}

void TestHotKey::otherModifiersDoNotFire()
{
    int presses = 0;
    HotKey hotKey(macT, controlShift, [&] { ++presses; });
    // Each stroke misses by one thing: shift or control is absent, alt or super is added, or the
    // key is R instead of T.
    press({QStringLiteral("ctrl+t"), QStringLiteral("shift+t"), QStringLiteral("ctrl+alt+shift+t"),
           QStringLiteral("super+ctrl+shift+t"), QStringLiteral("ctrl+shift+r")});
    press({QStringLiteral("ctrl+shift+t")}); // the one that counts, after the others
    QTRY_COMPARE(presses, 1);
    settle();
    QCOMPARE(presses, 1);
}

void TestHotKey::holdingTheKeyFiresOnce()
{
    int presses = 0;
    HotKey hotKey(macT, controlShift, [&] { ++presses; });
    xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+shift+t")});
    // A second press of a key that is still down is what the keyboard's auto-repeat sends.
    xdotool({QStringLiteral("keydown"), QStringLiteral("t")});
    xdotool({QStringLiteral("keydown"), QStringLiteral("t")});
    // Keeps the key down for 700 ms, so that repeats have time to arrive and be counted wrongly.
    QTest::qWait(700);
    xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+shift+t")});
    settle();
    QCOMPARE(presses, 1);
    // The release must arm the hot key again, so the next stroke takes the count from 1 to 2.
    press({QStringLiteral("ctrl+shift+t")});
    QTRY_COMPARE(presses, 2);
}

void TestHotKey::takenByAnotherClient()
{
    const quint32 xT = *xKeyCodeFromMac(macT);
    const quint32 xControlShift = xModifiersFromCarbon(controlShift);
    int presses = 0;
    {
        OtherClient other;
        // Takes the exact combination without any lock bits, which leaves the variants with Num
        // Lock or Caps Lock free.
        QCOMPARE(other.grab(xT, xControlShift), 0);

        // Announced before the registration that logs it. The test also fails if the message never
        // comes.
        QTest::ignoreMessage(QtWarningMsg, failure(10).constData()); // BadAccess
        HotKey hotKey(macT, controlShift, [&] { ++presses; });

        press({QStringLiteral("ctrl+shift+t")});
        settle();
        QCOMPARE(other.keyPressesReceived(xT), 1);
        // The lock variants the other client left free were let go again, not kept half-grabbed.
        press({QStringLiteral("Num_Lock"), QStringLiteral("ctrl+shift+t"), QStringLiteral("Num_Lock")});
        settle();
        QCOMPARE(presses, 0);
    }
    // Once the other application lets go, a new registration gets the combination.
    settle();
    // At the end of the block the failed hot key was destroyed first and then the other
    // connection, which released its grab.
    HotKey hotKey(macT, controlShift, [&] { ++presses; });
    QVERIFY(held(macT, controlShift));
    press({QStringLiteral("ctrl+shift+t")});
    QTRY_COMPARE(presses, 1);
}

void TestHotKey::rebindingMovesTheGrab()
{
    int presses = 0;
    auto action = [&] { ++presses; };
    QTemporaryDir folder;
    SettingsFile preferences(folder.path());
    const HotKeyCombo launch = preferences.settings.hotKey(); // nothing stored yet: control-shift-T
    auto hotKey = std::make_unique<HotKey>(launch.keyCode, launch.carbonModifiers, action);
    QVERIFY(held(launch.keyCode, launch.carbonModifiers));

    // What the delegate does on a new shortcut: release the old key first, then register the new one.
    preferences.settings.setHotKey(HotKeyCombo{macK, controlOption, QStringLiteral("K")});
    const HotKeyCombo combo = preferences.settings.hotKey();
    // Assigning the new object alone would construct it while the old one still existed, so the
    // old grab is given up explicitly first.
    hotKey.reset();
    hotKey = std::make_unique<HotKey>(combo.keyCode, combo.carbonModifiers, action);
    QVERIFY(held(combo.keyCode, combo.carbonModifiers));

    // Both strokes are sent but only one may count: the old combination is silent and the new one
    // fires.
    press({QStringLiteral("ctrl+shift+t"), QStringLiteral("ctrl+alt+k")});
    QTRY_COMPARE(presses, 1);
    settle();
    QCOMPARE(presses, 1);

    OtherClient other;
    // Asked from a second connection: 0 means that the old key is free for others, 10 that the new
    // one is still refused.
    QCOMPARE(other.grab(*xKeyCodeFromMac(macT), xModifiersFromCarbon(controlShift)), 0);
    QCOMPARE(other.grab(*xKeyCodeFromMac(macK), xModifiersFromCarbon(controlOption)), 10);

    // Released while recording a new shortcut: nothing is grabbed any more.
    hotKey.reset();
    QCOMPARE(other.grab(*xKeyCodeFromMac(macK), xModifiersFromCarbon(controlOption)), 0);
}

// A key press recorded in a window is stored as the Mac key and modifiers and grabs that same key again.
void TestHotKey::recordedPressBecomesTheHotKey()
{
    class Recorder : public QWindow
    {
    public:
        std::optional<HotKeyCombo> combo;

    protected:
        void keyPressEvent(QKeyEvent *event) override
        {
            // On xcb the native scan code is the X key code. Super and Alt send key presses of
            // their own before K; a key without a Mac code leaves combo as it was.
            const auto mac = macKeyCodeFromX(event->nativeScanCode());
            if (!mac)
                return;
            const Qt::KeyboardModifiers modifiers = event->modifiers();
            // The flags go in the order shift, control, alt, meta. On X11 Qt reports Super as
            // Meta, which the test expects to be stored as command, and Alt as option.
            combo =
                HotKeyCombo::fromKeyPress(quint16(*mac), modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier,
                                          modifiers & Qt::AltModifier, modifiers & Qt::MetaModifier, event->text());
        }
    };
    Recorder window;
    window.resize(200, 100);
    window.show();
    window.requestActivate();
    // Without the focus the strokes would go to another window and nothing would be recorded.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    press({QStringLiteral("super+alt+k")});
    QTRY_VERIFY(window.combo.has_value());
    // Super+Alt+K has to give key code 40 with command and option, and the label as a capital K
    // although shift was not pressed.
    QCOMPARE(window.combo->keyCode, macK);
    QCOMPARE(window.combo->carbonModifiers, CarbonModifier::command | CarbonModifier::option);
    QCOMPARE(window.combo->key, QStringLiteral("K"));
    QTemporaryDir folder;
    SettingsFile preferences(folder.path());
    preferences.settings.setHotKey(*window.combo);
    window.close();

    int presses = 0;
    // Read back from the settings instead of reusing the recorded value, so storing and loading
    // are covered too.
    const HotKeyCombo combo = preferences.settings.hotKey();
    HotKey hotKey(combo.keyCode, combo.carbonModifiers, [&] { ++presses; });
    press({QStringLiteral("super+alt+k")});
    QTRY_COMPARE(presses, 1);
}

void TestHotKey::unknownKeyIsLogged()
{
    QTest::ignoreMessage(QtWarningMsg, failure(HotKey::unknownKey).constData());
    // Key code 10 is in neither list of tableMatchesServerKeymap_data and is expected to have no X
    // key.
    HotKey hotKey(10, controlShift, [] {});
}

// A session without X11 cannot grab: every registration logs its failure, the reason is given once.
void TestHotKey::withoutX11()
{
    // The platform is fixed once an application object exists, so this case runs in a process of
    // its own.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A message pattern from the environment would change the lines, which are compared whole
    // below.
    env.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--without-x11")});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(child.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    // The child registers two hot keys, one after the other, so the failure appears twice while
    // the reason appears once.
    QCOMPARE(lines.count(QString::fromLatin1(failure(-1))), 2);
    const auto reasons = std::count_if(lines.cbegin(), lines.cend(), [](const QString &line) {
        return line.startsWith(QLatin1String("Zeitfalter: Ohne X11"));
    });
    QCOMPARE(reasons, 1);
}

int main(int argc, char *argv[])
{
    // Handled before QTest reads the arguments, as it would not know this one.
    if (argc > 1 && qstrcmp(argv[1], "--without-x11") == 0) {
        QGuiApplication app(argc, argv);
        auto hotKey = std::make_unique<HotKey>(macT, controlShift, [] {});
        // Destroying a hot key that was never registered is part of the case: the child must still
        // exit with 0.
        hotKey.reset();
        hotKey = std::make_unique<HotKey>(macK, controlOption, [] {});
        return 0;
    }
    QGuiApplication app(argc, argv);
    TestHotKey test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hotkey.moc"
