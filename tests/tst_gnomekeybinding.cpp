#include "platform/gnomekeybinding.h"
#include "platform/keycodes.h"
#include "platform/sessionshortcut.h"

#include <QProcess>
#include <QTest>

namespace {

const QString mediaKeys = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
const QString ours = QString::fromLatin1(GnomeKeybinding::path);

QString gsettings(const QStringList &arguments)
{
    return GnomeKeybinding::runGsettings(arguments).value_or(QStringLiteral("<failed>")).trimmed();
}

QString list()
{
    return gsettings({QStringLiteral("get"), mediaKeys, QStringLiteral("custom-keybindings")});
}

QString ourKey(const QString &key)
{
    return gsettings({QStringLiteral("get"),
                      QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:") + ours, key});
}

void setList(const QString &value)
{
    QCOMPARE(gsettings({QStringLiteral("set"), mediaKeys, QStringLiteral("custom-keybindings"), value}), QString());
}

} // namespace

class TestGnomeKeybinding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void accelerator_data();
    void accelerator();
    void installKeepsOtherBindings_data();
    void installKeepsOtherBindings();
    void followsTheCombination();
    void programPathIsOneWord();
    void removeKeepsOtherBindings();
    void sessionRoute_data();
    void sessionRoute();
};

void TestGnomeKeybinding::initTestCase()
{
    // The real gsettings, on a settings file in this test's private config folder.
    qputenv("GSETTINGS_BACKEND", "keyfile");
    QVERIFY2(GnomeKeybinding().available(), "GNOME's media-keys schema is needed (scripts/setup --tests)");
}

void TestGnomeKeybinding::init()
{
    setList(QStringLiteral("[]"));
}

void TestGnomeKeybinding::accelerator_data()
{
    QTest::addColumn<quint32>("keyCode");
    QTest::addColumn<quint32>("modifiers");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("accelerator");
    using namespace CarbonModifier;
    QTest::newRow("control-shift-T") << 17u << (control | shift) << QStringLiteral("T")
                                     << QStringLiteral("<Control><Shift>t");
    QTest::newRow("all four") << 17u << (control | option | shift | command) << QStringLiteral("T")
                              << QStringLiteral("<Control><Alt><Shift><Super>t");
    QTest::newRow("no label") << 17u << control << QString() << QStringLiteral("<Control>t");
    // Recorded on a German layout: the key labelled Z sits where a US layout has Y.
    QTest::newRow("Z on a German layout")
        << 16u << (control | option) << QStringLiteral("Z") << QStringLiteral("<Control><Alt>z");
    QTest::newRow("digit") << 18u << control << QStringLiteral("1") << QStringLiteral("<Control>1");
    QTest::newRow("umlaut keeps the key's name")
        << 0x29u << control << QStringLiteral("Ö") << QStringLiteral("<Control>semicolon");
    QTest::newRow("command F5") << 0x60u << command << QStringLiteral("F5") << QStringLiteral("<Super>F5");
    QTest::newRow("control-option Home") << 0x73u << (control | option) << QStringLiteral("Pos1")
                                         << QStringLiteral("<Control><Alt>Home");
    QTest::newRow("control Insert") << 0x72u << control << QStringLiteral("Einfg") << QStringLiteral("<Control>Insert");
    QTest::newRow("keypad plus") << 0x45u << control << QStringLiteral("+") << QStringLiteral("<Control>KP_Add");
    QTest::newRow("keypad digit is not the top row's")
        << 0x53u << control << QStringLiteral("1") << QStringLiteral("<Control>KP_1");
    QTest::newRow("keypad Enter") << 0x4Cu << control << QStringLiteral("Enter") << QStringLiteral("<Control>KP_Enter");
    QTest::newRow("option Return") << 0x24u << option << QStringLiteral("↩") << QStringLiteral("<Alt>Return");
    QTest::newRow("control Space") << 0x31u << control << QString() << QStringLiteral("<Control>space");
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

void TestGnomeKeybinding::installKeepsOtherBindings_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    const QString other = QStringLiteral("'/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/'");
    QTest::newRow("none before") << QStringLiteral("@as []") << QStringLiteral("['") + ours + QStringLiteral("']");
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
    QVERIFY(GnomeKeybinding().install(QStringLiteral("<Control><Shift>t"), QStringLiteral("/usr/bin/zeitfalter")));
    QCOMPARE(list(), after);
    QCOMPARE(ourKey(QStringLiteral("name")), QStringLiteral("'Zeitfalter'"));
    QCOMPARE(ourKey(QStringLiteral("command")), QStringLiteral("\"'/usr/bin/zeitfalter'\""));
    QCOMPARE(ourKey(QStringLiteral("binding")), QStringLiteral("'<Control><Shift>t'"));
}

void TestGnomeKeybinding::followsTheCombination()
{
    GnomeKeybinding binding;
    QVERIFY(binding.install(QStringLiteral("<Control><Shift>t"), QStringLiteral("/usr/bin/zeitfalter")));
    QVERIFY(binding.install(QStringLiteral("<Alt>F5"), QStringLiteral("/usr/bin/zeitfalter")));
    QCOMPARE(ourKey(QStringLiteral("binding")), QStringLiteral("'<Alt>F5'"));
    QCOMPARE(list(), QStringLiteral("['") + ours + QStringLiteral("']"));
}

// The desktop splits the command like a shell: blanks and quotes in the path stay part of it.
void TestGnomeKeybinding::programPathIsOneWord()
{
    QVERIFY(GnomeKeybinding().install(QStringLiteral("<Control><Shift>t"), QStringLiteral("/opt/Mein Ordner/o'k")));
    const QString printed = ourKey(QStringLiteral("command"));
    QCOMPARE(printed, QStringLiteral("\"'/opt/Mein Ordner/o'\\\\''k'\""));
}

void TestGnomeKeybinding::removeKeepsOtherBindings()
{
    const QString other = QStringLiteral("'/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/'");
    setList(u'[' + other + u']');
    GnomeKeybinding binding;
    QVERIFY(binding.install(QStringLiteral("<Control><Shift>t"), QStringLiteral("/usr/bin/zeitfalter")));
    binding.remove();
    QCOMPARE(list(), u'[' + other + u']');
    QCOMPARE(ourKey(QStringLiteral("binding")), QStringLiteral("''"));
}

void TestGnomeKeybinding::sessionRoute_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<quint32>("keyCode");
    QTest::addColumn<SessionShortcut::Route>("route");
    using Route = SessionShortcut::Route;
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
    for (const QString &variable : variables)
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    const QString listed = QStringLiteral("['") + ours + QStringLiteral("']");
    {
        SessionShortcut shortcut(environment, QStringLiteral("/usr/bin/zeitfalter"));
        QCOMPARE(shortcut.bind(keyCode, CarbonModifier::control | CarbonModifier::shift), route);
        QCOMPARE(list(), route == SessionShortcut::Route::desktop ? listed : QStringLiteral("@as []"));
        QCOMPARE(shortcut.notice().isEmpty(), route != SessionShortcut::Route::none);
    }
    QCOMPARE(list(), QStringLiteral("@as []"));
}

QTEST_GUILESS_MAIN(TestGnomeKeybinding)
#include "tst_gnomekeybinding.moc"
