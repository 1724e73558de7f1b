/*
 * Checks how a shortcut becomes a GNOME custom keybinding, from key code to accelerator text, to
 * quoted command line, to entries in the settings, and to the running program itself. The tests
 * write and read through the gsettings tool, so expected values are in the form it prints, quotes
 * included. They share one settings file: initTestCase chooses the backend before the first call,
 * and init empties the list of bindings before each test or data row. Helpers at the top prepare
 * and read entries, and the last test also starts an X server and the real program.
 */
#include "platform/gnomekeybinding.h"
#include "platform/keycodes.h"
#include "platform/sessionshortcut.h"
#include "platform/singleinstance.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

const QString mediaKeys = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
const QString ours = QString::fromLatin1(GnomeKeybinding::path);

// A failed call gives the text "<failed>", which differs from the empty output of a successful set
// and shows up in the message of a failed comparison. Trimming removes the newline that gsettings
// prints after a value.
QString gsettings(const QStringList &arguments)
{
    return GnomeKeybinding::runGsettings(arguments).value_or(QStringLiteral("<failed>")).trimmed();
}

QString list()
{
    return gsettings({QStringLiteral("get"), mediaKeys, QStringLiteral("custom-keybindings")});
}

// The schema of a single binding has no fixed path, so gsettings needs it as schema:path. A string
// comes back with its quotes: an unset or cleared key reads as '' and not as nothing.
QString ourKey(const QString &key)
{
    return gsettings({QStringLiteral("get"),
                      QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:") + ours, key});
}

// A successful set prints nothing, hence the comparison with an empty string. By default a failed
// QCOMPARE returns from this helper alone: the test is marked as failed, but its next lines still
// run.
void setList(const QString &value)
{
    QCOMPARE(gsettings({QStringLiteral("set"), mediaKeys, QStringLiteral("custom-keybindings"), value}), QString());
}

// A command of one word, as an earlier version's binding ran the program itself.
const QStringList program{QStringLiteral("/usr/bin/zeitfalter")};

// GSettings requires a path to begin and end with a slash, so the last one must stay. With number
// 2 the path ends in custom2/.
const QString customPath = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom%1/");

// A binding at custom<number>, as GNOME's keyboard settings make them; the texts hold no double quotes.
void setCustom(int number, const QString &name, const QString &command)
{
    const QString schema =
        QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:") + customPath.arg(number);
    // The double quotes make the value a string literal for gsettings. Without them the single
    // quotes of a command such as '/usr/bin/zeitfalter' would be read as the literal's own and be
    // lost from the stored text.
    const auto text = [](const QString &value) -> QString { return u'"' + value + u'"'; };
    QCOMPARE(gsettings({QStringLiteral("set"), schema, QStringLiteral("name"), text(name)}), QString());
    QCOMPARE(gsettings({QStringLiteral("set"), schema, QStringLiteral("command"), text(command)}), QString());
    QCOMPARE(gsettings({QStringLiteral("set"), schema, QStringLiteral("binding"), QStringLiteral("<Super>t")}),
             QString());
}

QString customName(int number)
{
    return gsettings(
        {QStringLiteral("get"),
         QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:") + customPath.arg(number),
         QStringLiteral("name")});
}

// The list as gsettings prints it.
QString printed(const QStringList &paths)
{
    // gsettings prints an empty list with its type, since [] alone does not tell what it would
    // hold. That is why init writes [] and the tests read back @as [].
    if (paths.isEmpty())
        return QStringLiteral("@as []");
    // Two paths a and b give ['a', 'b'], with the comma and blank between them just as gsettings
    // prints them, because the tests compare the whole text.
    return QStringLiteral("['") + paths.join(QStringLiteral("', '")) + QStringLiteral("']");
}

// An X server of the test's own, to be taken away under the program.
class OwnXServer
{
public:
    // With -displayfd 1 Xvfb picks a free display itself and writes its number to standard output
    // once it is ready: a line "99" becomes ":99". If it does not start or says nothing within ten
    // seconds, the display stays empty, and the caller has to check for that.
    OwnXServer()
    {
        m_process.start(QStringLiteral("Xvfb"),
                        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
        if (m_process.waitForStarted() && QTest::qWaitFor([this] { return m_process.canReadLine(); }, 10000))
            m_display = u':' + QString::fromLatin1(m_process.readLine().trimmed());
    }
    ~OwnXServer() { stop(); }
    OwnXServer(const OwnXServer &) = delete;
    OwnXServer &operator=(const OwnXServer &) = delete;

    const QString &display() const { return m_display; }
    // May run twice, once from the test and once from the destructor; the second time there is no
    // process left and both calls return at once. A server that outlasts the five seconds is
    // killed when the QProcess is destroyed.
    void stop()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
    QString m_display;
};

} // namespace

// Qt Test runs these slots in the order of their declaration. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row, with init before each of
// them.
class TestGnomeKeybinding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void accelerator_data();
    void accelerator();
    void commandLine_data();
    void commandLine();
    void installKeepsOtherBindings_data();
    void installKeepsOtherBindings();
    void followsTheCombination();
    void programPathIsOneWord();
    void removeKeepsOtherBindings();
    void sessionRoute_data();
    void sessionRoute();
    void installReplacesOtherZeitfalterBindings();
    void removeTakesEveryZeitfalterBinding();
    void x11SessionRemovesLeftovers();
    void programLeavesNoBindingBehind_data();
    void programLeavesNoBindingBehind();
};

// Child processes inherit the variable, so it has to be set before the first gsettings call, and
// it also reaches the program started by the last test. If the check fails here, Qt Test runs none
// of the tests.
void TestGnomeKeybinding::initTestCase()
{
    // The real gsettings, on a settings file in this test's private config folder.
    qputenv("GSETTINGS_BACKEND", "keyfile");
    QVERIFY2(GnomeKeybinding().available(), "GNOME's media-keys schema is needed (scripts/setup --tests)");
}

void TestGnomeKeybinding::init()
{
    // This empties just the list. The name, command and binding stored under a path stay in the
    // settings file from one test to the next, so a test that compares them must write them or
    // have them cleared itself.
    setList(QStringLiteral("[]"));
}

void TestGnomeKeybinding::accelerator_data()
{
    QTest::addColumn<quint32>("keyCode");
    QTest::addColumn<quint32>("modifiers");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("accelerator");
    using namespace CarbonModifier;
    // The label is upper case, the accelerator's letter lower case. The modifiers are written in a
    // fixed order, Control, Alt, Shift, Super, whatever order they are combined in here.
    QTest::newRow("control-shift-T") << 17u << (control | shift) << QStringLiteral("T")
                                     << QStringLiteral("<Control><Shift>t");
    QTest::newRow("all four") << 17u << (control | option | shift | command) << QStringLiteral("T")
                              << QStringLiteral("<Control><Alt><Shift><Super>t");
    // Without a label the name comes from the key code alone: 17 still gives t.
    QTest::newRow("no label") << 17u << control << QString() << QStringLiteral("<Control>t");
    // Recorded on a German layout: the key labelled Z sits where a US layout has Y.
    QTest::newRow("Z on a German layout")
        << 16u << (control | option) << QStringLiteral("Z") << QStringLiteral("<Control><Alt>z");
    QTest::newRow("digit") << 18u << control << QStringLiteral("1") << QStringLiteral("<Control>1");
    // A label that is no plain letter or digit does not become the key's name; the name then
    // follows from the key code, here semicolon.
    QTest::newRow("umlaut keeps the key's name")
        << 0x29u << control << QStringLiteral("Ö") << QStringLiteral("<Control>semicolon");
    QTest::newRow("command F5") << 0x60u << command << QStringLiteral("F5") << QStringLiteral("<Super>F5");
    QTest::newRow("control-option Home") << 0x73u << (control | option) << QStringLiteral("Pos1")
                                         << QStringLiteral("<Control><Alt>Home");
    QTest::newRow("control Insert") << 0x72u << control << QStringLiteral("Einfg") << QStringLiteral("<Control>Insert");
    QTest::newRow("keypad plus") << 0x45u << control << QStringLiteral("+") << QStringLiteral("<Control>KP_Add");
    // The label 1 is the same as in the row "digit", where code 18 gives 1. Here the code decides,
    // as the keypad's keys have names of their own and the binding would otherwise sit on the top
    // row's key.
    QTest::newRow("keypad digit is not the top row's")
        << 0x53u << control << QStringLiteral("1") << QStringLiteral("<Control>KP_1");
    QTest::newRow("keypad Enter") << 0x4Cu << control << QStringLiteral("Enter") << QStringLiteral("<Control>KP_Enter");
    QTest::newRow("option Return") << 0x24u << option << QStringLiteral("↩") << QStringLiteral("<Alt>Return");
    QTest::newRow("control Space") << 0x31u << control << QString() << QStringLiteral("<Control>space");
    // An empty accelerator means that the key has no name to bind. sessionRoute uses the same code
    // to check that no binding is made then.
    QTest::newRow("unknown key") << 0x7Fu << control << QString() << QString();
}

void TestGnomeKeybinding::accelerator()
{
    QFETCH(quint32, keyCode);
    QFETCH(quint32, modifiers);
    QFETCH(QString, label);
    QFETCH(QString, accelerator);
    QCOMPARE(GnomeKeybinding::accelerator(keyCode, modifiers, label), accelerator);
}

void TestGnomeKeybinding::commandLine_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("line");
    // Words of harmless characters stay bare, while [] and {} are quoted because brackets and
    // braces can have a meaning to a shell.
    QTest::newRow("bus call") << SingleInstance::actionCommand(QStringLiteral("toggle-panel"))
                              << QStringLiteral("gdbus call --session --dest de.zeitfalter.Zeitfalter --object-path "
                                                "/de/zeitfalter/Zeitfalter --method "
                                                "org.freedesktop.Application.ActivateAction toggle-panel '[]' '{}'");
    // A single quote cannot stand inside single quotes, so the quoted text is closed, an escaped
    // quote added and the text opened again: o'k becomes 'o'\''k'. The second word needs no quotes
    // and gets none.
    QTest::newRow("blank and quote") << QStringList{QStringLiteral("/opt/Mein Ordner/o'k"), QStringLiteral("-x")}
                                     << QStringLiteral("'/opt/Mein Ordner/o'\\''k' -x");
    // An empty word has to be written as '', else the shell would see two words instead of three.
    QTest::newRow("empty word") << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}
                                << QStringLiteral("a '' b");
    QTest::newRow("shell characters") << QStringList{QStringLiteral("$HOME;*`x`\\\"")}
                                      << QStringLiteral("'$HOME;*`x`\\\"'");
}

// The desktop splits the command as a shell does: it gets back the very words.
void TestGnomeKeybinding::commandLine()
{
    QFETCH(QStringList, words);
    QFETCH(QString, line);
    QCOMPARE(GnomeKeybinding::commandLine(words), line);
    QProcess shell;
    // The line is put unquoted behind printf, so the shell splits it into arguments, and printf
    // repeats its format for each of them: a '' b prints <a><><b>. The command in the line is
    // printed, not run.
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf '<%s>' ") + line});
    QVERIFY(shell.waitForFinished(5000));
    QString split;
    for (const QString &word : words)
        split += u'<' + word + u'>';
    QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()), split);
}

void TestGnomeKeybinding::installKeepsOtherBindings_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    const QString other = QStringLiteral("'/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/'");
    QTest::newRow("none before") << QStringLiteral("@as []") << QStringLiteral("['") + ours + QStringLiteral("']");
    // The program's own path goes behind those already there, and the next row checks that a path
    // already listed is not added a second time.
    QTest::newRow("another before") << u'[' + other + u']'
                                    << u'[' + other + QStringLiteral(", '") + ours + QStringLiteral("']");
    QTest::newRow("already listed") << QStringLiteral("['") + ours + QStringLiteral("']")
                                    << QStringLiteral("['") + ours + QStringLiteral("']");
}

void TestGnomeKeybinding::installKeepsOtherBindings()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    setList(before);
    QVERIFY(GnomeKeybinding().install(QStringLiteral("<Control><Shift>t"), program));
    QCOMPARE(list(), after);
    QCOMPARE(ourKey(QStringLiteral("name")), QStringLiteral("'Zeitfalter'"));
    QCOMPARE(ourKey(QStringLiteral("command")), QStringLiteral("'/usr/bin/zeitfalter'"));
    QCOMPARE(ourKey(QStringLiteral("binding")), QStringLiteral("'<Control><Shift>t'"));
}

// A second install writes to the same path: the new accelerator replaces the old one and the list
// still holds one entry.
void TestGnomeKeybinding::followsTheCombination()
{
    GnomeKeybinding binding;
    QVERIFY(binding.install(QStringLiteral("<Control><Shift>t"), program));
    QVERIFY(binding.install(QStringLiteral("<Alt>F5"), program));
    QCOMPARE(ourKey(QStringLiteral("binding")), QStringLiteral("'<Alt>F5'"));
    QCOMPARE(list(), QStringLiteral("['") + ours + QStringLiteral("']"));
}

// The desktop splits the command like a shell: blanks and quotes in the path stay part of it.
void TestGnomeKeybinding::programPathIsOneWord()
{
    QVERIFY(GnomeKeybinding().install(QStringLiteral("<Control><Shift>t"), {QStringLiteral("/opt/Mein Ordner/o'k")}));
    const QString printed = ourKey(QStringLiteral("command"));
    // Two layers of quoting meet here. The stored command is '/opt/Mein Ordner/o'\''k', and
    // because it holds single quotes, gsettings prints it in double quotes with the backslash
    // doubled.
    QCOMPARE(printed, QStringLiteral("\"'/opt/Mein Ordner/o'\\\\''k'\""));
}

void TestGnomeKeybinding::removeKeepsOtherBindings()
{
    const QString other = QStringLiteral("'/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/'");
    setList(u'[' + other + u']');
    GnomeKeybinding binding;
    QVERIFY(binding.install(QStringLiteral("<Control><Shift>t"), program));
    binding.remove();
    QCOMPARE(list(), u'[' + other + u']');
    // Removing clears the keys under the path as well as the entry in the list, so the old
    // combination does not linger in the settings.
    QCOMPARE(ourKey(QStringLiteral("binding")), QStringLiteral("''"));
}

void TestGnomeKeybinding::sessionRoute_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<quint32>("keyCode");
    QTest::addColumn<SessionShortcut::Route>("route");
    using Route = SessionShortcut::Route;
    // Neither WAYLAND_DISPLAY nor a session type of wayland is set, so this counts as X11,
    // although the desktop is GNOME. On Wayland the desktop route also needs GNOME among the names
    // separated by colons and a key that has an accelerator.
    QTest::newRow("X11 session") << QStringList{QStringLiteral("XDG_CURRENT_DESKTOP=GNOME")} << 17u << Route::x11Grab;
    QTest::newRow("GNOME on Wayland") << QStringList{QStringLiteral("WAYLAND_DISPLAY=wayland-0"),
                                                     QStringLiteral("XDG_CURRENT_DESKTOP=GNOME")}
                                      << 17u << Route::desktop;
    QTest::newRow("session type only, GNOME among others")
        << QStringList{QStringLiteral("XDG_SESSION_TYPE=wayland"), QStringLiteral("XDG_CURRENT_DESKTOP=ubuntu:GNOME")}
        << 17u << Route::desktop;
    QTest::newRow("other desktop on Wayland")
        << QStringList{QStringLiteral("WAYLAND_DISPLAY=wayland-0"), QStringLiteral("XDG_CURRENT_DESKTOP=sway")} << 17u
        << Route::none;
    QTest::newRow("GNOME on Wayland, key without a name")
        << QStringList{QStringLiteral("WAYLAND_DISPLAY=wayland-0"), QStringLiteral("XDG_CURRENT_DESKTOP=GNOME")}
        << 0x7Fu << Route::none;
}

// Only a Wayland session goes through the desktop; the binding stays while the shortcut is held.
void TestGnomeKeybinding::sessionRoute()
{
    QFETCH(QStringList, variables);
    QFETCH(quint32, keyCode);
    QFETCH(SessionShortcut::Route, route);
    QProcessEnvironment environment;
    // The text is split at its first equals sign; further ones stay in the value.
    for (const QString &variable : variables)
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    const QString listed = QStringLiteral("['") + ours + QStringLiteral("']");
    {
        // The inner block ends the shortcut's life before the last comparison, which checks that
        // its destruction takes the binding out of the list again.
        SessionShortcut shortcut(environment, program);
        QCOMPARE(shortcut.bind(keyCode, CarbonModifier::control | CarbonModifier::shift), route);
        QCOMPARE(list(), route == SessionShortcut::Route::desktop ? listed : QStringLiteral("@as []"));
        // A notice is expected just where the shortcut cannot be bound at all; the other two
        // routes have nothing to tell the user.
        QCOMPARE(shortcut.notice().isEmpty(), route != SessionShortcut::Route::none);
    }
    QCOMPARE(list(), QStringLiteral("@as []"));
}

// A binding of another copy of the program, or made by hand, would run the panel's toggle a second time.
void TestGnomeKeybinding::installReplacesOtherZeitfalterBindings()
{
    setCustom(0, QStringLiteral("Zeitfalter"), QStringLiteral("/opt/alt/zeitfalter"));
    setCustom(1, QStringLiteral("Zeitfalter"), QStringLiteral("/usr/bin/zeitfalter"));
    setCustom(2, QStringLiteral("Terminal"), QStringLiteral("gnome-terminal"));
    setCustom(3, QStringLiteral("Zeitfalter"), QStringLiteral("zeitfalter"));
    setList(printed({customPath.arg(0), customPath.arg(1), customPath.arg(2), customPath.arg(3)}));

    QVERIFY(GnomeKeybinding().install(QStringLiteral("<Control><Shift>t"), program));
    QCOMPARE(list(), printed({customPath.arg(1), customPath.arg(2), ours}));
    // A binding taken off the list has its keys cleared too, while the entry of another program
    // keeps its name.
    QCOMPARE(customName(0), QStringLiteral("''"));
    QCOMPARE(customName(3), QStringLiteral("''"));
    QCOMPARE(customName(2), QStringLiteral("'Terminal'"));
}

void TestGnomeKeybinding::removeTakesEveryZeitfalterBinding()
{
    GnomeKeybinding binding;
    QVERIFY(binding.install(QStringLiteral("<Control><Shift>t"), program));
    setCustom(0, QStringLiteral("Zeitfalter"), QStringLiteral("'/usr/bin/zeitfalter'"));
    setCustom(2, QStringLiteral("Terminal"), QStringLiteral("gnome-terminal"));
    // Written after install, which put its own path alone into the list emptied by init. Its own
    // path stands in the middle here, so removal must work at any position and keep the rest.
    setList(printed({customPath.arg(0), ours, customPath.arg(2)}));
    binding.remove();
    QCOMPARE(list(), printed({customPath.arg(2)}));
    QCOMPARE(customName(0), QStringLiteral("''"));
    QCOMPARE(ourKey(QStringLiteral("command")), QStringLiteral("''"));
}

// In an X11 session the program grabs the key itself: a binding left from a Wayland session would toggle twice.
void TestGnomeKeybinding::x11SessionRemovesLeftovers()
{
    QVERIFY(GnomeKeybinding().install(QStringLiteral("<Control><Shift>t"), program));
    setCustom(2, QStringLiteral("Terminal"), QStringLiteral("gnome-terminal"));
    setList(printed({ours, customPath.arg(2)}));
    QProcessEnvironment x11;
    x11.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    SessionShortcut shortcut(x11, program);
    QCOMPARE(shortcut.bind(17, CarbonModifier::control | CarbonModifier::shift), SessionShortcut::Route::x11Grab);
    // Compared while the shortcut still exists, so the leftover must be gone through its
    // construction or bind, not through its destruction. The terminal's entry stays.
    QCOMPARE(list(), printed({customPath.arg(2)}));
}

void TestGnomeKeybinding::programLeavesNoBindingBehind_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("exitCode");
    // Signal 0 stands for no signal at all: the test stops the X server instead, and the program
    // is expected to end with code 1. After a real signal it is expected to end with code 0.
    QTest::newRow("the X connection breaks") << 0 << 1;
    QTest::newRow("SIGTERM") << int(SIGTERM) << 0;
    QTest::newRow("SIGHUP") << int(SIGHUP) << 0;
    QTest::newRow("SIGINT") << int(SIGINT) << 0;
}

// The real program in a GNOME Wayland session (its X11 windows on an X server of this test's) on this test's
// settings file: at start it replaces a stale binding by its own, and however it ends, it takes its own away.
void TestGnomeKeybinding::programLeavesNoBindingBehind()
{
    QFETCH(int, signal);
    QFETCH(int, exitCode);
    setCustom(0, QStringLiteral("Zeitfalter"), QStringLiteral("'/nicht/mehr/da/zeitfalter'"));
    // Our own binding as an earlier version left it, running the program.
    QVERIFY(GnomeKeybinding().install(QStringLiteral("<Control><Shift>t"), program));
    setList(printed({customPath.arg(0), ours}));

    // Declared before the process, as is the data folder: if a check returns early, the program is
    // ended first and what it uses goes afterwards.
    OwnXServer xServer;
    QVERIFY(!xServer.display().isEmpty());
    QTemporaryDir data;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), xServer.display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // This variable and the desktop's name make the program take the desktop route, while
    // QT_QPA_PLATFORM keeps its windows on the X server that the test can stop.
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-zeitfalter-test"));
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    environment.insert(QStringLiteral("ZEITFALTER_DATA_DIR"), data.path());
    // From here on the name means the process and hides the list of words given to install above.
    QProcess program;
    program.setProcessEnvironment(environment);
    // Standard output is passed through, but standard error stays readable here, as the message
    // about the lost X connection is looked for in it later.
    program.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    // ZEITFALTER_BINARY must name the program to test; if it is unset, the start fails and the
    // next line reports it.
    program.start(qEnvironmentVariable("ZEITFALTER_BINARY"), {});
    QVERIFY(program.waitForStarted());
    // The list held two paths before the start, so this state can come only from the running
    // program. Starting may take a while, hence the long limit.
    QTRY_COMPARE_WITH_TIMEOUT(list(), printed({ours}), 30000);
    QCOMPARE(customName(0), QStringLiteral("''"));
    // A bare bus call to the running program, not a second start of it.
    QTRY_COMPARE(ourKey(QStringLiteral("command")),
                 QStringLiteral("\"gdbus call --session --dest de.zeitfalter.Zeitfalter --object-path "
                                "/de/zeitfalter/Zeitfalter --method org.freedesktop.Application.ActivateAction "
                                "toggle-panel '[]' '{}'\""));

    if (signal == 0)
        xServer.stop();
    else
        ::kill(pid_t(program.processId()), signal);
    QVERIFY(program.waitForFinished(30000));
    // A process killed by an unhandled signal would count as a crash exit. A normal exit shows
    // that the program caught the signal and ended by itself, which gives it the chance to remove
    // its binding.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    if (signal == 0) {
        // Qt's connection or, on a GNOME session, the GTK theme's own one: whichever notices first says so and ends
        // the program.
        const QByteArray said = program.readAllStandardError();
        QVERIFY2(said.contains("The X11 connection broke") || said.contains("Fatal IO error"), said.constData());
    }
    QCOMPARE(list(), QStringLiteral("@as []"));
    QCOMPARE(ourKey(QStringLiteral("command")), QStringLiteral("''"));
}

// The test itself needs no display, only an event loop for its processes and waits; the windows
// belong to the program it starts.
QTEST_GUILESS_MAIN(TestGnomeKeybinding)
#include "tst_gnomekeybinding.moc"
