/*
 * Drives an AppDelegate through its settings window and checks what a control changes beyond that
 * window: the stored settings, the key grab, the hourly reminder and the day shown in the panel. A
 * test builds its own delegate on a RecordingDesktop, launches it, finds widgets by object name,
 * clicks them and compares labels with what m_preferences holds. init() empties the stored
 * settings and sets a new data folder before each row, so a delegate has to be built inside the
 * test body. The shortcut tests send their keys through the X server with xdotool, so these arrive
 * by the event loop and have to be waited for.
 */
#include "app/appdelegate.h"
#include "platform/keyglyphs.h"
#include "programwindows.h"
#include "recordingdesktop.h"
#include "settingsfile.h"
#include "ui/keycap.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

// A failed open marks the test as failed but returns only from this helper; the calling test goes
// on. The bytes are on disk when the function returns, because the QFile closes as it leaves
// scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The two lists differ in length so that the count in the import status tells which folder was
// read: 1 for the data folder, 2 for the chosen one.
const QByteArray oneProject = "bezeichnung;kunde;auftragsnr;x\r\n"
                              "Umbau;Schmidt;P00000002;y\r\n";
// The ü is written as its two UTF-8 bytes. The second escape ends before the l, which is no hex
// digit.
const QByteArray twoProjects = "bezeichnung;kunde;auftragsnr;x\r\n"
                               "Neubau Halle;M\xC3\xBCller GmbH;P12345678;x\r\n"
                               "Umbau;Schmidt;P00000002;y\r\n";

// Stands in for the settings window: it has the keyboard while a shortcut is recorded.
class SettingsWindow final : public QWidget
{
public:
    // Lone modifiers left out: the recording passes them on.
    QList<QKeyCombination> presses;

protected:
    // The base class is not called, so the press counts as handled here and goes no further.
    void keyPressEvent(QKeyEvent *event) override
    {
        // A chord arrives as one press per key: ctrl+shift+t gives Control, Shift and T. Only the
        // T is kept, and its combination carries both modifiers.
        const QList<int> modifiers{Qt::Key_Control, Qt::Key_Shift, Qt::Key_Alt, Qt::Key_Meta, Qt::Key_AltGr};
        if (!modifiers.contains(event->key()))
            presses << event->keyCombination();
    }
};

// The settings window, shown through the delegate as the menu shows it.
QWidget *settingsWindow(AppDelegate &delegate)
{
    delegate.showSettings();
    return topLevelWindow(QStringLiteral("settingsWindow"));
}

// The key caps the shortcut field shows.
QStringList shortcutCaps(const QWidget *window)
{
    // An empty list is how the tests tell that a recording is still going on; they wait for the
    // first cap to learn that it has ended.
    QStringList caps;
    for (const KeyCap *cap :
         window->findChild<QAbstractButton *>(QStringLiteral("shortcut"))->findChildren<KeyCap *>()) {
        // Asks whether the cap would show if the window did, so the answer does not depend on the
        // window being on screen at that moment.
        if (cap->isVisibleTo(window))
            caps << cap->label();
    }
    return caps;
}

// The program launched, its settings window recording a shortcut, and a stand-in window that has the keyboard.
struct ShortcutRecording
{
    // The order of these members matters, as they are initialised from top to bottom: the
    // reference is bound to the object first, then the pointer is moved into the delegate.
    // Afterwards services is null, while desktop still names the object the delegate was given.
    std::unique_ptr<RecordingDesktop> services = std::make_unique<RecordingDesktop>();
    const RecordingDesktop &desktop = *services;
    AppDelegate delegate{std::move(services)};
    QWidget *settings = nullptr;
    SettingsWindow window;

    bool start()
    {
        if (!delegate.launch())
            return false;
        settings = settingsWindow(delegate);
        QTest::mouseClick(settings->findChild<QAbstractButton *>(QStringLiteral("shortcut")), Qt::LeftButton);
        if (!settings->findChild<QWidget *>(QStringLiteral("recordingPrompt")))
            return false;
        window.resize(300, 200);
        window.show();
        // The keys go to whichever window has the focus, so the recording starts first and the
        // focus then moves here. Sending a chord before the window is active would let it land
        // elsewhere.
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
};

// Blocks until xdotool has ended, so two calls in a row send their chords in that order. The
// program sees them only once its event loop runs, which is why callers wait with a QTRY macro
// afterwards.
void xdotoolKey(const QString &chord)
{
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), chord}), 0);
}

} // namespace

class TestSettingsWiring : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { installAccessibility(); }
    void init();
    void cleanup();
    void changedFolderReimportsOnce_data();
    void changedFolderReimportsOnce();
    void recordedKeyMovesTheGrab_data();
    void recordedKeyMovesTheGrab();
    void keyWithoutNameIsNotRecorded_data();
    void keyWithoutNameIsNotRecorded();
    void altGrCombinationIsNotRecorded_data();
    void altGrCombinationIsNotRecorded();
    void reminderAsksTheNotificationServer_data();
    void reminderAsksTheNotificationServer();
    void orderAndIncrementReloadTheDay();

private:
    // Opened on the same settings file as the delegate, which lets a test read back what a click
    // has stored.
    std::unique_ptr<SettingsFile> m_preferences;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Runs before each data row, not just once per test function, so a folder or hot key stored by one
// row is gone before the next delegate starts.
void TestSettingsWiring::init()
{
    // The delegate reads the program's own settings file.
    m_preferences = std::make_unique<SettingsFile>(QFileInfo(Settings::defaultFile()).path());
    m_preferences->stored.clear();
    m_dir = std::make_unique<QTemporaryDir>();
    qputenv("ZEITFALTER_DATA_DIR", m_dir->path().toUtf8());
}

// Runs after the test body has returned, also after a failed check, so the delegate, a local of
// that body, is already destroyed when its folders go.
void TestSettingsWiring::cleanup()
{
    qunsetenv("ZEITFALTER_DATA_DIR");
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Zeitfalter"))
        .removeRecursively();
    m_dir.reset();
}

// The override rows keep the data folder set by init(); the others drop it, so the folder from the
// settings counts.
void TestSettingsWiring::changedFolderReimportsOnce_data()
{
    QTest::addColumn<bool>("override");
    QTest::addColumn<bool>("chosen");
    // The count expected after a choice. The cancelled rows do not compare it; there the status
    // has to stay as it was at launch.
    QTest::addColumn<int>("projects");
    QTest::newRow("chosen: read from the new folder") << false << true << 2;
    QTest::newRow("cancelled") << false << false << 0;
    // The data folder wins over the chosen one: the choice is stored, yet the status counts the
    // one project of the data folder and not the two of the chosen folder.
    QTest::newRow("chosen with a data folder: read from the data folder") << true << true << 1;
    QTest::newRow("cancelled with a data folder") << true << false << 1;
}

void TestSettingsWiring::changedFolderReimportsOnce()
{
    QFETCH(bool, override);
    QFETCH(bool, chosen);
    QFETCH(int, projects);
    QTemporaryDir chosenDir;
    // The chosen folder gets its two projects in the cancelled rows too, so reading it by mistake
    // would show in the status.
    writeFile(chosenDir.filePath(QStringLiteral("Projekte.txt")), twoProjects);
    if (override)
        writeFile(m_dir->filePath(QStringLiteral("Projekte.txt")), oneProject);
    else
        qunsetenv("ZEITFALTER_DATA_DIR");

    auto services = std::make_unique<RecordingDesktop>();
    // No folder stands for a dialog that was cancelled.
    services->chosenFolder = chosen ? std::optional(chosenDir.path()) : std::nullopt;
    // Taken before the move below, because services is null afterwards. The same goes for the
    // reference to the settings: the signal comes from the very object the delegate works with.
    const QStringList &alerts = services->alerts;
    auto owned = std::make_unique<Settings>();
    const Settings &settings = *owned;
    AppDelegate delegate(std::move(services), std::move(owned));
    QVERIFY(delegate.launch());
    QWidget *window = settingsWindow(delegate);
    QVERIFY(window);
    const QString launched = settingsText(QStringLiteral("importStatus"));
    // Shown below the home folder as "~/…".
    const QString configured = m_preferences->settings.configuredProjectFolder();
    // The home prefix is cut off and replaced: with the home folder /home/a, the folder
    // /home/a/Lists shows as ~/Lists. The data folder of the override rows is expected in full.
    QCOMPARE(settingsText(QStringLiteral("folderPath")),
             override ? m_dir->path() : u'~' + configured.mid(QDir::homePath().size()));
    // Attached after the launch, so only changes caused by the click are counted.
    QSignalSpy changes(&settings, &Settings::projectFolderChanged);

    QTest::mouseClick(window->findChild<QAbstractButton *>(QStringLiteral("chooseFolder")), Qt::LeftButton);
    // Read without waiting, so the folder has to be chosen and announced before the click returns.
    // One signal, not two, is what keeps the list from being read twice.
    QCOMPARE(changes.count(), chosen ? 1 : 0);
    const QString loaded =
        QString::number(projects) + QStringLiteral(" Projekte geladen · Kunde, Auftragsnr., Projektname");
    QCOMPARE(settingsText(QStringLiteral("importStatus")), chosen ? loaded : launched);
    if (!chosen && !override)
        QCOMPARE(launched, QStringLiteral("Projekte.txt nicht gefunden – es bleibt beim letzten Stand (0 Projekte)"));
    // After a cancelled dialog the key must still be missing; writing the old folder back would
    // already fail here.
    QCOMPARE(m_preferences->stored.value(QStringLiteral("csvOrdner")),
             chosen ? QVariant(chosenDir.path()) : QVariant());
    QVERIFY(alerts.isEmpty());
}

// Under a real X server: the recorded key is grabbed, the old one reaches the focused window like any other key.
void TestSettingsWiring::recordedKeyMovesTheGrab_data()
{
    QTest::addColumn<QString>("chord");
    // A combination is made of a key code, a sum of modifier values and the key's label. In these
    // rows Ctrl counts 4096, Alt 2048 and Super 256, so Ctrl+Alt gives 6144.
    QTest::addColumn<HotKeyCombo>("combo");
    QTest::newRow("Ctrl+Alt+K") << QStringLiteral("ctrl+alt+k") << HotKeyCombo{40, 6144, QStringLiteral("K")};
    QTest::newRow("Ctrl+F5") << QStringLiteral("ctrl+F5") << HotKeyCombo{0x60, 4096, QStringLiteral("F5")};
    QTest::newRow("Super+F12") << QStringLiteral("super+F12") << HotKeyCombo{0x6F, 256, QStringLiteral("F12")};
    QTest::newRow("Ctrl+Alt+Home") << QStringLiteral("ctrl+alt+Home")
                                   << HotKeyCombo{0x73, 6144, QStringLiteral("Pos1")};
    QTest::newRow("Ctrl+KP_Add") << QStringLiteral("ctrl+KP_Add") << HotKeyCombo{69, 4096, QStringLiteral("+")};
    // Num Lock is off on the test server: the key types no digit.
    QTest::newRow("Ctrl+KP_End") << QStringLiteral("ctrl+KP_End") << HotKeyCombo{0x53, 4096, QStringLiteral("1")};
}

// Goes through three stages: the chord is recorded, then the former hot key has to pass through to
// the focused window, then the recorded chord has to open the panel.
void TestSettingsWiring::recordedKeyMovesTheGrab()
{
    QFETCH(QString, chord);
    QFETCH(HotKeyCombo, combo);
    // xdotool talks to an X server, so on another platform plugin the chords would not reach the
    // program at all.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ShortcutRecording recording;
    QVERIFY(recording.start());
    FloatingPanel *panel = panelWindow();

    // While recording, no hot key is held; otherwise pressing the current one would open the panel
    // and could not be recorded.
    QVERIFY(!recording.desktop.holdsHotKey());
    xdotoolKey(chord);
    QTRY_VERIFY(!shortcutCaps(recording.settings).isEmpty());
    QCOMPARE(m_preferences->settings.hotKey(), combo);
    // Builds the expected caps from the combination itself, part by part, so the check holds for
    // whatever glyphs the platform uses.
    QStringList parts;
    for (const QString &part : combo.displayParts())
        parts << platformKeyGlyph(part, true);
    QCOMPARE(shortcutCaps(recording.settings), parts);
    QVERIFY(recording.window.presses.isEmpty()); // the recorded press reached no window
    QVERIFY(recording.desktop.holdsHotKey());

    // The hot key that applies with nothing stored. It is no longer grabbed, so the window gets
    // it.
    xdotoolKey(QStringLiteral("ctrl+shift+t"));
    // Waiting for this press first gives the next check its weight: the chord has been delivered
    // by then, and the panel has stayed hidden.
    QTRY_COMPARE(recording.window.presses, QList{QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_T)});
    QVERIFY(!panel->isVisible());

    xdotoolKey(chord);
    QTRY_VERIFY(panel->isVisible());
    // Still the one press from before: the recorded chord opened the panel without also reaching
    // the window.
    QCOMPARE(recording.window.presses.size(), 1);
}

// Under a real X server: a key that types only a control character is refused and the recording goes on,
// so the next key with a name is the one recorded.
void TestSettingsWiring::keyWithoutNameIsNotRecorded_data()
{
    QTest::addColumn<QString>("chord");
    QTest::newRow("Ctrl+KP_Enter") << QStringLiteral("ctrl+KP_Enter");
    QTest::newRow("Super+Shift+KP_Enter") << QStringLiteral("super+shift+KP_Enter");
    QTest::newRow("Alt+Delete") << QStringLiteral("alt+Delete");
    QTest::newRow("Ctrl+BackSpace") << QStringLiteral("ctrl+BackSpace");
}

void TestSettingsWiring::keyWithoutNameIsNotRecorded()
{
    QFETCH(QString, chord);
    ShortcutRecording recording;
    QVERIFY(recording.start());

    xdotoolKey(chord);
    // Serves as the end mark as well. Had the first chord been accepted, the stored combination
    // would be that one and not Ctrl+Alt+K.
    xdotoolKey(QStringLiteral("ctrl+alt+k")); // a named key after it is recorded
    QTRY_VERIFY(!shortcutCaps(recording.settings).isEmpty());
    QCOMPARE(m_preferences->settings.hotKey(), (HotKeyCombo{40, 6144, QStringLiteral("K")}));
    QVERIFY(recording.window.presses.isEmpty()); // neither press reached a window
    QVERIFY(recording.desktop.holdsHotKey());
}

// Under a real X server with a German layout: a combination held with AltGr is refused and the recording goes on,
// since the grab could hold the key only without AltGr. Nothing is taken from the other programs: the combination
// and the same key without AltGr reach the focused window.
void TestSettingsWiring::altGrCombinationIsNotRecorded_data()
{
    QTest::addColumn<QString>("chord");
    QTest::addColumn<QString>("withoutAltGr");
    QTest::addColumn<QKeyCombination>("typed"); // the press as the focused window gets it
    // Qt reports AltGr as the group switch modifier, and the key is the character typed with it: Q
    // held with AltGr arrives as @.
    const auto altGr = [](Qt::Key key) { return QKeyCombination(Qt::ControlModifier | Qt::GroupSwitchModifier, key); };
    QTest::newRow("Ctrl+AltGr+Q types @")
        << QStringLiteral("ctrl+ISO_Level3_Shift+q") << QStringLiteral("ctrl+q") << altGr(Qt::Key_At);
    // The euro sign is given by its code point, since Qt numbers printable keys by their Unicode
    // values.
    QTest::newRow("Ctrl+AltGr+E types €")
        << QStringLiteral("ctrl+ISO_Level3_Shift+e") << QStringLiteral("ctrl+e") << altGr(Qt::Key(u'€'));
    QTest::newRow("Ctrl+AltGr+7 types {")
        << QStringLiteral("ctrl+ISO_Level3_Shift+7") << QStringLiteral("ctrl+7") << altGr(Qt::Key_BraceLeft);
    QTest::newRow("Ctrl+AltGr+F5 types nothing else")
        << QStringLiteral("ctrl+ISO_Level3_Shift+F5") << QStringLiteral("ctrl+F5") << altGr(Qt::Key_F5);
}

// The refused chord is sent twice: during the recording, where no window may see it, and
// afterwards, where it has to reach the window like any other key.
void TestSettingsWiring::altGrCombinationIsNotRecorded()
{
    QFETCH(QString, chord);
    QFETCH(QString, withoutAltGr);
    QFETCH(QKeyCombination, typed);
    QCOMPARE(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("de")}), 0);
    // The layout belongs to the whole server and would outlive this test. The guard also runs when
    // a check fails, and as it is declared before the recording, the delegate is gone by the time
    // the layout changes back.
    const auto usLayout = qScopeGuard([] { QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("us")}); });
    ShortcutRecording recording;
    QVERIFY(recording.start());
    FloatingPanel *panel = panelWindow();

    xdotoolKey(chord);
    xdotoolKey(QStringLiteral("ctrl+alt+k")); // a key without AltGr after it is recorded
    QTRY_VERIFY(!shortcutCaps(recording.settings).isEmpty());
    QCOMPARE(m_preferences->settings.hotKey(), (HotKeyCombo{40, 6144, QStringLiteral("K")}));
    QVERIFY(recording.window.presses.isEmpty()); // neither press reached a window
    QVERIFY(recording.desktop.holdsHotKey());

    xdotoolKey(chord);
    xdotoolKey(withoutAltGr);
    QTRY_COMPARE(recording.window.presses.size(), 2);
    QCOMPARE(recording.window.presses.first(), typed);
    // Only the modifiers are compared: Ctrl alone shows that the second press came without AltGr.
    QCOMPARE(recording.window.presses.last().keyboardModifiers(), Qt::ControlModifier);
    QVERIFY(!panel->isVisible());
}

void TestSettingsWiring::reminderAsksTheNotificationServer_data()
{
    QTest::addColumn<bool>("server");
    // Without a value, the hint below the switch has to keep the text it had before the click.
    QTest::addColumn<std::optional<QString>>("error");
    QTest::newRow("notification server present") << true << std::optional<QString>();
    QTest::newRow("no notification server")
        << false
        << std::optional<QString>(QStringLiteral(
               "Mitteilungen sind nicht verfügbar: Die Arbeitsumgebung bietet keinen Benachrichtigungsdienst."));
}

void TestSettingsWiring::reminderAsksTheNotificationServer()
{
    QFETCH(bool, server);
    QFETCH(std::optional<QString>, error);
    const QString name = QStringLiteral("org.freedesktop.Notifications");
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    // A notification service already on the bus would make the row without a server meaningless,
    // so the test stops here.
    QVERIFY(!bus->isServiceRegistered(name));
    QProcess mock;
    // Ends the mock on each way out and waits up to three seconds, so that the next row finds the
    // name free. In the row without a server no process was started, and there is nothing to end.
    const auto stop = qScopeGuard([&] {
        mock.terminate();
        mock.waitForFinished(3000);
    });
    if (server) {
        mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mock.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                    QStringLiteral("notification_daemon")});
        QVERIFY(mock.waitForStarted());
        // A started process does not own the bus name yet. The delegate is built only once the
        // name is there, so it meets a settled state.
        QTRY_VERIFY_WITH_TIMEOUT(bus->isServiceRegistered(name), 10000);
    }
    AppDelegate delegate(std::make_unique<RecordingDesktop>());
    QVERIFY(delegate.launch());
    QWidget *window = settingsWindow(delegate);
    auto *toggle = window->findChild<QAbstractButton *>(QStringLiteral("reminder"));
    const QString note = settingsText(QStringLiteral("reminderHint"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(!toggle->isChecked()); // until the server has answered
    // Either outcome ends the wait: the switch turns on, or the hint changes to the error. The
    // checks below then tell which one it was.
    QTRY_VERIFY_WITH_TIMEOUT(toggle->isChecked() || settingsText(QStringLiteral("reminderHint")) != note, 10000);
    QCOMPARE(toggle->isChecked(), server);
    QCOMPARE(m_preferences->settings.erinnerungStuendlich(), server);
    QCOMPARE(settingsText(QStringLiteral("reminderHint")), error.value_or(note));
}

// A new task order shows in the panel's open tasks at once, a new billing increment in its billed total.
void TestSettingsWiring::orderAndIncrementReloadTheDay()
{
    // Has to run before the launch, so both customers are in the data folder when the delegate
    // opens it. Zeta is given first, so that sorting changes the top row.
    earlierRun(m_dir->path(), {QStringLiteral("Zeta"), QStringLiteral("Alpha")});
    AppDelegate delegate(std::make_unique<RecordingDesktop>());
    QVERIFY(delegate.launch());
    QWidget *settings = settingsWindow(delegate);
    delegate.togglePanel();
    // Picks the topmost visible row by its place on the screen, because the order of child widgets
    // need not match the layout. At least one row has to be visible.
    const auto firstCustomer = [] {
        QWidget *top = nullptr;
        for (QWidget *row : panelWindow()->findChildren<QWidget *>(QStringLiteral("dayRow"))) {
            if (row->isVisibleTo(panelWindow()) &&
                (!top || row->mapToGlobal(QPoint()).y() < top->mapToGlobal(QPoint()).y()))
                top = row;
        }
        return top->findChild<QLabel *>(QStringLiteral("title"))->text();
    };
    QTRY_COMPARE(firstCustomer(), QStringLiteral("Zeta"));
    // The options come in the order they were created, so index 2 is the third one; the same holds
    // for the increment below.
    QTest::mouseClick(settings->findChild<QWidget *>(QStringLiteral("sort"))->findChildren<QAbstractButton *>().at(2),
                      Qt::LeftButton);
    QTRY_COMPARE(firstCustomer(), QStringLiteral("Alpha"));

    const auto *billed = panelWindow()->findChild<QLabel *>(QStringLiteral("billedTotal"));
    QTRY_COMPARE(billed->text(), QStringLiteral("0:30"));
    QTest::mouseClick(settings->findChild<QWidget *>(QStringLiteral("takt"))->findChildren<QAbstractButton *>().at(2),
                      Qt::LeftButton);
    // The time worked has not changed, only the step it is rounded up to.
    QTRY_COMPARE(billed->text(), QStringLiteral("1:00"));
}

// The class with Q_OBJECT is defined in this source, so its moc output has to be included after
// it; without that the slots could not be found or linked.
QTEST_MAIN(TestSettingsWiring)
#include "tst_settingswiring.moc"
