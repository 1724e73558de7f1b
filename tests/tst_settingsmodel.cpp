/*
 * Checks the settings model against fakes: a folder dialog, a login item, a beep counter and a
 * widget that receives key presses. Most tests run the same path: init() empties the stored
 * preferences, the test stores or scripts what it needs, makeModel() builds the model, one
 * operation runs, and then the model, the raw stored values and the signals are compared.
 * Preferences, fakes and counters are members shared by all tests, so each row relies on init() to
 * reset them. Recordings are also watched through m_rebinds, the sequence of combinations that
 * would be registered as the global hot key. The last test leaves the model out and drives Qt's
 * own folder dialog from a timer.
 */
#include "app/settingsmodel.h"
#include "app/shortcutfield.h"
#include "fakefolderdialog.h"
#include "fakeloginitem.h"
#include "platform/keycodes.h"
#include "settingsfile.h"
#include "ui/keycap.h"

#include <QFileDialog>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// Counts the key presses that get past the model's capture.
class KeyTarget final : public QWidget
{
public:
    // Stays 0 while the capture swallows the presses; a press sent with no recording running, or a
    // lone modifier during one, raises it.
    int presses = 0;

protected:
    // Counts at once, because press() delivers its event synchronously; no event loop has to run
    // before presses is compared.
    void keyPressEvent(QKeyEvent *) override { ++presses; }
};

// What one key press does to a running recording. Only the first two end it; after the other two
// the model still waits for a combination.
enum class Outcome
{
    // The combination is stored and shown, and the recording ends.
    saved,
    // The recording ends and the earlier combination stays, with nothing written.
    cancelled,
    // The press is swallowed and refused with one beep.
    beeped,
    // The press reaches the window without a beep, so a modifier can be held down before the
    // actual key.
    passedOn
};

// The combination in force while nothing is stored. recordKey() expects it after each outcome but
// saved, and its caps are "Strg", "⇧", "T".
const HotKeyCombo controlShiftT = HotKeyCombo::defaultCombo();

} // namespace

// Lets Outcome be a column of a QTest data table, whose cells are handled by meta type. The macro
// specialises a Qt template and therefore has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Outcome)

class TestSettingsModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls init() and cleanup() around every test function and around each row of a table,
    // so no row sees what the row before it stored.
    void init();
    void cleanup();
    void nothingStored();
    // QTest calls a slot ending in _data once to fill the table, then runs the slot of the same
    // name without the suffix for each row. Renaming one of the pair means renaming the other.
    void storedValues_data();
    void storedValues();
    void commitIdle_data();
    void commitIdle();
    void changeSignals_data();
    void changeSignals();
    void chooseFolder_data();
    void chooseFolder();
    void recordKey_data();
    void recordKey();
    void twoClicksInstallOneCapture();
    void hidingCancelsTheRecording();
    void reminder_data();
    void reminder();
    void launchAtLogin_data();
    void launchAtLogin();
    void qtFolderDialog_data();
    void qtFolderDialog();

private:
    std::unique_ptr<SettingsModel> makeModel();
    void press(int key, Qt::KeyboardModifiers modifiers, quint32 macKeyCode, const QString &text);

    // One folder for the whole run: a new SettingsFile in it can find the values of the test
    // before, which is why init() clears them.
    QTemporaryDir m_folder;
    // Gives two views of the same preferences: settings, the typed access the model is given, and
    // stored, the raw keys with which the tests prepare and check values.
    std::unique_ptr<SettingsFile> m_preferences;
    // The tests script the two fakes and read them back after handing them to the model, so the
    // model has to work on these very objects and not on copies.
    FakeFolderDialog m_dialog;
    FakeLoginItem m_loginItem;
    // Raised by the callback that makeModel() passes in as the model's beep.
    int m_beeps = 0;
    // What the delegate registers at each start and end of a recording: nothing, then the stored combination.
    QList<std::optional<HotKeyCombo>> m_rebinds;
    // Stands for the window with the focus: press() sends its events here. It is created anew for
    // each row, so its count starts at 0.
    std::unique_ptr<KeyTarget> m_target;
};

// Builds a model on the shared preferences and fakes and logs each change of its recording state.
// Tests hold the result in a local variable, so the model is gone before the next init() replaces
// m_preferences.
std::unique_ptr<SettingsModel> TestSettingsModel::makeModel()
{
    auto model = std::make_unique<SettingsModel>(m_preferences->settings, m_dialog, m_loginItem, [this] { ++m_beeps; });
    // The init-capture keeps a plain pointer, since the unique_ptr is moved out on return. The
    // pointer cannot dangle: the connection ends with the model that sends the signal.
    connect(model.get(), &SettingsModel::recordingChanged, this, [this, model = model.get()] {
        // Reads the combination at the moment of the signal. At the end of a saved recording the
        // new one must therefore already be stored; a model that signalled first and stored
        // afterwards would log the old one, and recordKey() would fail.
        m_rebinds << (model->recording() ? std::nullopt : std::optional(m_preferences->settings.hotKey()));
    });
    return model;
}

// A press as the X server reports it: the X key code of the Mac key and Qt's key and modifiers.
void TestSettingsModel::press(int key, Qt::KeyboardModifiers modifiers, quint32 macKeyCode, const QString &text)
{
    // The X key code goes in as the native scan code; native virtual key and native modifiers stay
    // 0. A Mac key code without an X counterpart becomes 0.
    QKeyEvent event(QEvent::KeyPress, key, modifiers, xKeyCodeFromMac(macKeyCode).value_or(0), 0, 0, text);
    // sendEvent() delivers before it returns and passes the application's event filters first, so
    // the result can be compared right after the call. It takes no ownership, which is why the
    // event may live on the stack.
    QCoreApplication::sendEvent(m_target.get(), &event);
}

// Brings everything shared back to a known state. Preferences are opened before they are cleared,
// and both happen before a test builds its model.
void TestSettingsModel::init()
{
    m_preferences = std::make_unique<SettingsFile>(m_folder.path());
    m_preferences->stored.clear();
    // A data folder set in the environment the tests were started from would otherwise change the
    // project folder they see.
    qunsetenv("ZEITFALTER_DATA_DIR");
    // Assigned over instead of created anew: the fake keeps its address, while its script and its
    // counts start afresh.
    m_dialog = FakeFolderDialog();
    m_loginItem = FakeLoginItem();
    m_beeps = 0;
    m_rebinds.clear();
    m_target = std::make_unique<KeyTarget>();
}

// Runs after a failed row too, so the data folder that chooseFolder() puts into the environment
// does not reach later tests.
void TestSettingsModel::cleanup()
{
    m_target.reset();
    qunsetenv("ZEITFALTER_DATA_DIR");
}

// The defaults the other tables lean on: an increment of 30, a limit of 15 minutes shown as "15",
// Ctrl+Shift+T and the sort order angelegt come back there as the fallback for refused or missing
// values.
void TestSettingsModel::nothingStored()
{
    const auto model = makeModel();
    QCOMPARE(model->folder(),
             QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Zeitfalter"));
    QCOMPARE(model->importStatus(), QString());
    QCOMPARE(model->takt(), 30);
    QCOMPARE(model->idleText(), QStringLiteral("15"));
    QCOMPARE(model->hotKey(), controlShiftT);
    QCOMPARE(model->recording(), false);
    QCOMPARE(model->launchAtLogin(), false);
    QCOMPARE(model->launchError(), std::nullopt);
    QCOMPARE(model->sort(), TaskSort::angelegt);
    QCOMPARE(model->width(), PanelWidth::standard);
    QCOMPARE(model->reminder(), false);
    QCOMPARE(model->reminderError(), std::nullopt);
}

// Each row names a stored key, its raw value, the model's property to read and the value expected
// there.
void TestSettingsModel::storedValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("expected");
    // Any increment above 0 would not be proved by this row, but it shows that a stored value need
    // not be the default; 0 and -5 below fall back to 30.
    QTest::newRow("increment 45 kept") << "taktMinuten" << QVariant(45) << QByteArray("takt") << QVariant(qint64(45));
    QTest::newRow("increment 0") << "taktMinuten" << QVariant(0) << QByteArray("takt") << QVariant(qint64(30));
    QTest::newRow("increment -5") << "taktMinuten" << QVariant(-5) << QByteArray("takt") << QVariant(qint64(30));
    // The limit is exposed as text for an input field, so 200 comes back as "200"; a stored 0
    // gives the default "15".
    QTest::newRow("limit 200") << "abwesenheitMinuten" << QVariant(200) << QByteArray("idleText") << QVariant("200");
    QTest::newRow("limit 0") << "abwesenheitMinuten" << QVariant(0) << QByteArray("idleText") << QVariant("15");
    QTest::newRow("sort kunde") << "sortierung" << QVariant("kunde") << QByteArray("sort")
                                << QVariant::fromValue(TaskSort::kunde);
    // Stored names are compared with their case: "kunde" is known, "Kunde" is not and gives the
    // default instead of an error.
    QTest::newRow("sort Kunde unknown") << "sortierung" << QVariant("Kunde") << QByteArray("sort")
                                        << QVariant::fromValue(TaskSort::angelegt);
    QTest::newRow("width breit") << "panelBreite" << QVariant("breit") << QByteArray("width")
                                 << QVariant::fromValue(PanelWidth::breit);
    QTest::newRow("width Breit unknown") << "panelBreite" << QVariant("Breit") << QByteArray("width")
                                         << QVariant::fromValue(PanelWidth::standard);
    QTest::newRow("reminder on") << "erinnerungStuendlich" << QVariant(true) << QByteArray("reminder")
                                 << QVariant(true);
    // A folder is handed on exactly as stored, with no replacement by the default.
    QTest::newRow("folder as stored") << "csvOrdner" << QVariant("/nirgends/Projekte") << QByteArray("folder")
                                      << QVariant("/nirgends/Projekte");
}

void TestSettingsModel::storedValues()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, expected);
    // Stored before the model is built, so the row holds for a model that reads its values once at
    // construction.
    m_preferences->stored.setValue(key, stored);
    const auto model = makeModel();
    // Read by property name, which also checks that the value is reachable through Qt's property
    // system; a wrong name would give an invalid QVariant and fail.
    QCOMPARE(model->property(property.constData()), expected);
}

// The accepted input is a whole number from 1 to 240 with blanks around it; anything else puts the
// value in force back into the field and writes nothing.
void TestSettingsModel::commitIdle_data()
{
    QTest::addColumn<int>("storedBefore"); // 0: nothing stored
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("storedAfter");
    QTest::addColumn<QString>("shown");
    QTest::newRow("blanks around 30") << 0 << " 30 " << 30 << "30";
    QTest::newRow("tabs around 30") << 0 << "\t30\t" << 30 << "30";
    QTest::newRow("no-break and em space around 30") << 0 << u"\u00A030\u2003"_s << 30 << "30";
    QTest::newRow("narrow no-break space before 30") << 0 << u"\u202F30"_s << 30 << "30";
    // A sign and leading zeros are read as part of the number, and the field then shows the plain
    // form "45".
    QTest::newRow("+045") << 0 << "+045" << 45 << "45";
    // The lowest and highest accepted values, 1 and 240; their neighbours 0 and 241 further down
    // are refused and leave the 20 in place.
    QTest::newRow("1") << 20 << "1" << 1 << "1";
    QTest::newRow("240") << 20 << "240" << 240 << "240";
    QTest::newRow("0") << 20 << "0" << 20 << "20";
    QTest::newRow("241") << 20 << "241" << 20 << "20";
    QTest::newRow("-3") << 20 << "-3" << 20 << "20";
    QTest::newRow("1,5") << 20 << "1,5" << 20 << "20";
    QTest::newRow("abc") << 20 << "abc" << 20 << "20";
    QTest::newRow("empty") << 20 << "" << 20 << "20";
    // Too large even for a 64-bit integer: the conversion must fail and may not wrap round to a
    // number within the range.
    QTest::newRow("twenty nines") << 20 << QString(20, u'9') << 20 << "20";
    // Only blanks within a line are stripped. A line feed or U+2028 at the end makes the whole
    // text invalid, although a tab or a no-break space there does not.
    QTest::newRow("line break is not a blank") << 20 << "30\n" << 20 << "20";
    QTest::newRow("line separator is not a blank") << 20 << u"30\u2028"_s << 20 << "20";
    QTest::newRow("space between the digits") << 20 << u"3\u00A00"_s << 20 << "20";
    // With nothing stored the field returns to the default 15, and that default must not be
    // written: storedAfter 0 means the key is still absent.
    QTest::newRow("refused, nothing stored") << 0 << "abc" << 0 << "15";
}

void TestSettingsModel::commitIdle()
{
    QFETCH(int, storedBefore);
    QFETCH(QString, text);
    QFETCH(int, storedAfter);
    QFETCH(QString, shown);
    // 0 leaves the key out altogether, which is a different start from a stored 0.
    if (storedBefore)
        m_preferences->stored.setValue(QStringLiteral("abwesenheitMinuten"), storedBefore);
    const auto model = makeModel();
    // Setting the text only fills the field; the check, the storing and the correction of the
    // shown text are tested after commitIdle().
    model->setIdleText(text);
    model->commitIdle();
    QCOMPARE(model->idleText(), shown);
    QCOMPARE(m_preferences->stored.contains(QStringLiteral("abwesenheitMinuten")), storedAfter != 0);
    // The fallback 0 lets one column serve both cases: a missing key reads as 0, just as the table
    // says.
    QCOMPARE(m_preferences->stored.value(QStringLiteral("abwesenheitMinuten"), 0).toInt(), storedAfter);
}

// The operation is a word and a value parted by a space. taktCalls and sortCalls count the signals
// of Settings, and the width rows expect neither of them.
void TestSettingsModel::changeSignals_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("taktCalls");
    QTest::addColumn<int>("sortCalls");
    QTest::newRow("takt 60") << "takt 60"
                             << "taktMinuten" << QVariant(60) << 1 << 0;
    // 30 is already the default, yet setting it is written and signalled like a change: the key is
    // absent before and holds 30 afterwards.
    QTest::newRow("takt unchanged 30") << "takt 30"
                                       << "taktMinuten" << QVariant(30) << 1 << 0;
    QTest::newRow("sort projekt") << "sort projekt"
                                  << "sortierung" << QVariant("projekt") << 0 << 1;
    QTest::newRow("sort unchanged angelegt") << "sort angelegt"
                                             << "sortierung" << QVariant("angelegt") << 0 << 1;
    QTest::newRow("width breit") << "width breit"
                                 << "panelBreite" << QVariant("breit") << 0 << 0;
    QTest::newRow("width unchanged") << "width standard"
                                     << "panelBreite" << QVariant("standard") << 0 << 0;
}

// Each change of a stored value signals once and already finds the new value published and stored.
void TestSettingsModel::changeSignals()
{
    QFETCH(QString, operation);
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(int, taktCalls);
    QFETCH(int, sortCalls);
    const auto model = makeModel();
    int takt = 0;
    int sort = 0;
    Settings &settings = m_preferences->settings;
    // The check runs inside the signal, so it sees the state a listener would see: settings and
    // model must agree by then, not only once the setter has returned.
    connect(&settings, &Settings::taktMinutenChanged, this, [&] {
        ++takt;
        QCOMPARE(settings.taktMinuten(), model->takt());
    });
    connect(&settings, &Settings::taskSortChanged, this, [&] {
        ++sort;
        QCOMPARE(settings.taskSort(), model->sort());
    });
    QSignalSpy taktSpy(model.get(), &SettingsModel::taktChanged);
    QSignalSpy sortSpy(model.get(), &SettingsModel::sortChanged);
    QSignalSpy widthSpy(model.get(), &SettingsModel::widthChanged);
    // Everything after the first space: "takt 60" gives "60", "sort projekt" gives "projekt".
    const QString value = operation.section(u' ', 1);
    if (operation.startsWith(QLatin1String("takt")))
        model->setTakt(value.toInt());
    else if (operation.startsWith(QLatin1String("sort")))
        model->setSort(*TaskSorts::fromRawValue(value));
    else
        model->setWidth(*PanelWidths::fromRawValue(value));
    // Compared as text, so it does not matter whether the store returns 60 as a number or as "60".
    QCOMPARE(m_preferences->stored.value(key).toString(), stored.toString());
    QCOMPARE(takt, taktCalls);
    QCOMPARE(sort, sortCalls);
    QCOMPARE(taktSpy.count() + sortSpy.count() + widthSpy.count(), 1); // unchanged values notify too
    // Nothing here touches the recording, so the global hot key is neither released nor registered
    // again.
    QCOMPARE(m_rebinds.size(), 0);
}

// Crosses the user's answer with a data folder given by the environment, which takes precedence
// for imports and exports but not for what is chosen and stored.
void TestSettingsModel::chooseFolder_data()
{
    QTest::addColumn<bool>("override");
    QTest::addColumn<bool>("chosen");
    QTest::newRow("chosen") << false << true;
    QTest::newRow("cancelled") << false << false;
    QTest::newRow("chosen with a data folder") << true << true;
    QTest::newRow("cancelled with a data folder") << true << false;
}

void TestSettingsModel::chooseFolder()
{
    QFETCH(bool, override);
    QFETCH(bool, chosen);
    QTemporaryDir dataDir;
    const QString newFolder = QStringLiteral("/home/nutzer/Neuer Ordner");
    // Set before makeModel(), so the model and its settings meet the variable from the start.
    if (override)
        qputenv("ZEITFALTER_DATA_DIR", dataDir.path().toUtf8());
    m_dialog.answer = chosen ? std::optional(newFolder) : std::nullopt;
    const auto model = makeModel();
    if (override)
        model->setFolder(dataDir.path()); // as the delegate does
    const QString before = model->folder();
    QStringList reimports;
    Settings &settings = m_preferences->settings;
    // Connected after setFolder(), so the list holds only what the choice itself sets off: one
    // entry for a chosen folder, none for a cancelled dialog.
    connect(&settings, &Settings::projectFolderChanged, this, [&] { reimports << settings.configuredProjectFolder(); });

    model->chooseFolder();
    QCOMPARE(m_dialog.asked, 1);
    // The dialog opens at the folder shown, which with an override is the data folder.
    QCOMPARE(m_dialog.start, before);
    QCOMPARE(m_dialog.prompt, QStringLiteral("Auswählen"));
    QCOMPARE(m_dialog.message, QStringLiteral("Ordner mit der Projektdatei Projekte.txt"));
    QCOMPARE(model->folder(), chosen ? newFolder : before);
    // An invalid QVariant stands for a key that was never written: cancelling must not store the
    // default.
    QCOMPARE(m_preferences->stored.value(QStringLiteral("csvOrdner")), chosen ? QVariant(newFolder) : QVariant());
    QCOMPARE(reimports, chosen ? QStringList{newFolder} : QStringList());
    // Imports and exports keep using the data folder.
    QCOMPARE(settings.projectFolder(), override ? dataDir.path() : (chosen ? newFolder : before));
}

// Each row is one press during a recording. The number in a combo is a sum that can be read off
// the rows: Super 256, Shift 512, Alt 2048 and Ctrl 4096, so Alt+Shift gives 2560. The caps keep a
// fixed order: Strg, Alt, ⇧, Super, then the key.
void TestSettingsModel::recordKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<quint32>("macKeyCode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<HotKeyCombo>("combo");
    QTest::addColumn<QStringList>("caps"); // shown by the settings; none while recording
    const Qt::KeyboardModifiers none;
    // A filler for rows that save nothing; recordKey() does not look at it there and expects
    // controlShiftT.
    const HotKeyCombo noCombo;
    // The Mac key code of A is 0, so 0 has to be accepted as a real key and cannot serve as a mark
    // for "no key".
    QTest::newRow("Alt+Shift+A") << int(Qt::Key_A) << (Qt::AltModifier | Qt::ShiftModifier) << 0u << "A"
                                 << Outcome::saved << HotKeyCombo{0, 2560, QStringLiteral("A")}
                                 << QStringList{"Alt", "⇧", "A"};
    // With Ctrl held the text is the control character \x01, so the label "A" cannot simply be
    // taken from the text.
    QTest::newRow("Ctrl+A types a control character")
        << int(Qt::Key_A) << Qt::KeyboardModifiers(Qt::ControlModifier) << 0u << "\x01" << Outcome::saved
        << HotKeyCombo{0, 4096, QStringLiteral("A")} << QStringList{"Strg", "A"};
    QTest::newRow("Ctrl+Alt+K") << int(Qt::Key_K) << (Qt::ControlModifier | Qt::AltModifier) << 40u << "k"
                                << Outcome::saved << HotKeyCombo{40, 6144, QStringLiteral("K")}
                                << QStringList{"Strg", "Alt", "K"};
    // Return is named by its symbol, not by the "\r" it types. The keypad's Enter, further down,
    // is refused.
    QTest::newRow("Super+Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::MetaModifier) << 36u << "\r"
                                  << Outcome::saved << HotKeyCombo{36, 256, QStringLiteral("↩")}
                                  << QStringList{"Super", "↩"};
    QTest::newRow("Ctrl+Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers(Qt::ControlModifier) << 49u << " "
                                << Outcome::saved << HotKeyCombo{49, 4096, QStringLiteral("Space")}
                                << QStringList{"Strg", "Space"};
    // Pressing the combination already in force counts as saved: it is written even though nothing
    // changes.
    QTest::newRow("Ctrl+Shift+T, the current one")
        << int(Qt::Key_T) << (Qt::ControlModifier | Qt::ShiftModifier) << 17u << "\x14" << Outcome::saved
        << controlShiftT << QStringList{"Strg", "⇧", "T"};
    // The number is 4096, for Ctrl alone: the keypad flag adds nothing to the stored modifiers and
    // no cap.
    QTest::newRow("keypad flag ignored") << int(Qt::Key_1) << (Qt::ControlModifier | Qt::KeypadModifier) << 18u << "1"
                                         << Outcome::saved << HotKeyCombo{18, 4096, QStringLiteral("1")}
                                         << QStringList{"Strg", "1"};
    // AltGr cannot be grabbed with the key: Ctrl+AltGr+Q would take Ctrl+Q.
    QTest::newRow("Ctrl+AltGr+Q types @") << int(Qt::Key_At) << (Qt::ControlModifier | Qt::GroupSwitchModifier) << 12u
                                          << "" << Outcome::beeped << noCombo << QStringList();
    // The same key with Ctrl alone is saved in a later row, so here it is AltGr that causes the
    // refusal and not the key or its missing text.
    QTest::newRow("Ctrl+AltGr+F5") << int(Qt::Key_F5) << (Qt::ControlModifier | Qt::GroupSwitchModifier) << 0x60u << ""
                                   << Outcome::beeped << noCombo << QStringList();
    // Esc cancels alone or with Shift. Together with Ctrl, Alt or Super it is neither a cancel nor
    // a combination: it beeps and the recording goes on, so no caps are shown.
    QTest::newRow("Esc") << int(Qt::Key_Escape) << none << 53u << "\x1b" << Outcome::cancelled << noCombo
                         << QStringList{"Strg", "⇧", "T"};
    QTest::newRow("Shift+Esc") << int(Qt::Key_Escape) << Qt::KeyboardModifiers(Qt::ShiftModifier) << 53u << "\x1b"
                               << Outcome::cancelled << noCombo << QStringList{"Strg", "⇧", "T"};
    QTest::newRow("Ctrl+Esc") << int(Qt::Key_Escape) << Qt::KeyboardModifiers(Qt::ControlModifier) << 53u << "\x1b"
                              << Outcome::beeped << noCombo << QStringList();
    QTest::newRow("Alt+Esc") << int(Qt::Key_Escape) << Qt::KeyboardModifiers(Qt::AltModifier) << 53u << "\x1b"
                             << Outcome::beeped << noCombo << QStringList();
    QTest::newRow("Super+Esc") << int(Qt::Key_Escape) << Qt::KeyboardModifiers(Qt::MetaModifier) << 53u << "\x1b"
                               << Outcome::beeped << noCombo << QStringList();
    // Backspace and Delete are refused even with a modifier that would make other keys valid.
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << none << 51u << "\b" << Outcome::beeped << noCombo
                               << QStringList();
    QTest::newRow("Ctrl+Backspace") << int(Qt::Key_Backspace) << Qt::KeyboardModifiers(Qt::ControlModifier) << 51u
                                    << "\b" << Outcome::beeped << noCombo << QStringList();
    QTest::newRow("Super+Delete") << int(Qt::Key_Delete) << Qt::KeyboardModifiers(Qt::MetaModifier) << 0x75u << "\x7f"
                                  << Outcome::beeped << noCombo << QStringList();
    // Keys that type nothing are named by their caps; the keypad's keys by what they type with Num Lock on.
    QTest::newRow("Ctrl+F5") << int(Qt::Key_F5) << Qt::KeyboardModifiers(Qt::ControlModifier) << 0x60u << ""
                             << Outcome::saved << HotKeyCombo{0x60, 4096, QStringLiteral("F5")}
                             << QStringList{"Strg", "F5"};
    QTest::newRow("Super+F12") << int(Qt::Key_F12) << Qt::KeyboardModifiers(Qt::MetaModifier) << 0x6Fu << ""
                               << Outcome::saved << HotKeyCombo{0x6F, 256, QStringLiteral("F12")}
                               << QStringList{"Super", "F12"};
    QTest::newRow("Alt+Shift+F1") << int(Qt::Key_F1) << (Qt::AltModifier | Qt::ShiftModifier) << 0x7Au << ""
                                  << Outcome::saved << HotKeyCombo{0x7A, 2560, QStringLiteral("F1")}
                                  << QStringList{"Alt", "⇧", "F1"};
    QTest::newRow("Ctrl+F20") << int(Qt::Key_F20) << Qt::KeyboardModifiers(Qt::ControlModifier) << 0x5Au << ""
                              << Outcome::saved << HotKeyCombo{0x5A, 4096, QStringLiteral("F20")}
                              << QStringList{"Strg", "F20"};
    // The label is the German key cap, and it is stored with the combination, not only displayed.
    QTest::newRow("Ctrl+Alt+Home") << int(Qt::Key_Home) << (Qt::ControlModifier | Qt::AltModifier) << 0x73u << ""
                                   << Outcome::saved << HotKeyCombo{0x73, 6144, QStringLiteral("Pos1")}
                                   << QStringList{"Strg", "Alt", "Pos1"};
    QTest::newRow("Ctrl+End") << int(Qt::Key_End) << Qt::KeyboardModifiers(Qt::ControlModifier) << 0x77u << ""
                              << Outcome::saved << HotKeyCombo{0x77, 4096, QStringLiteral("Ende")}
                              << QStringList{"Strg", "Ende"};
    QTest::newRow("Alt+Page Up") << int(Qt::Key_PageUp) << Qt::KeyboardModifiers(Qt::AltModifier) << 0x74u << ""
                                 << Outcome::saved << HotKeyCombo{0x74, 2048, QStringLiteral("Bild↑")}
                                 << QStringList{"Alt", "Bild↑"};
    QTest::newRow("Ctrl+Shift+Page Down")
        << int(Qt::Key_PageDown) << (Qt::ControlModifier | Qt::ShiftModifier) << 0x79u << "" << Outcome::saved
        << HotKeyCombo{0x79, 4608, QStringLiteral("Bild↓")} << QStringList{"Strg", "⇧", "Bild↓"};
    QTest::newRow("Ctrl+Insert") << int(Qt::Key_Insert) << Qt::KeyboardModifiers(Qt::ControlModifier) << 0x72u << ""
                                 << Outcome::saved << HotKeyCombo{0x72, 4096, QStringLiteral("Einfg")}
                                 << QStringList{"Strg", "Einfg"};
    QTest::newRow("Ctrl+KP_Add") << int(Qt::Key_Plus) << (Qt::ControlModifier | Qt::KeypadModifier) << 69u << "+"
                                 << Outcome::saved << HotKeyCombo{69, 4096, QStringLiteral("+")}
                                 << QStringList{"Strg", "+"};
    QTest::newRow("Ctrl+KP_Enter") << int(Qt::Key_Enter) << (Qt::ControlModifier | Qt::KeypadModifier) << 76u << "\r"
                                   << Outcome::beeped << noCombo << QStringList();
    QTest::newRow("Super+Shift+KP_Enter") << int(Qt::Key_Enter)
                                          << (Qt::MetaModifier | Qt::ShiftModifier | Qt::KeypadModifier) << 76u
                                          << "\r" << Outcome::beeped << noCombo << QStringList();
    QTest::newRow("Alt+KP_1") << int(Qt::Key_1) << (Qt::AltModifier | Qt::KeypadModifier) << 83u << "1"
                              << Outcome::saved << HotKeyCombo{83, 2048, QStringLiteral("1")}
                              << QStringList{"Alt", "1"};
    // Same key code 83 as Alt+KP_1 and the same label "1", although Qt reports End here: the
    // physical key decides, not the Num Lock state. The separate End key, code 0x77, is named
    // "Ende".
    QTest::newRow("Ctrl+KP_End, Num Lock off")
        << int(Qt::Key_End) << (Qt::ControlModifier | Qt::KeypadModifier) << 83u << "" << Outcome::saved
        << HotKeyCombo{83, 4096, QStringLiteral("1")} << QStringList{"Strg", "1"};
    // 768 is 512 for Shift plus 256 for Super, and ⇧ is shown before Super although the row's name
    // has them the other way round.
    QTest::newRow("Super+Shift+KP_Home") << int(Qt::Key_Home)
                                         << (Qt::MetaModifier | Qt::ShiftModifier | Qt::KeypadModifier) << 0x59u << ""
                                         << Outcome::saved << HotKeyCombo{0x59, 768, QStringLiteral("7")}
                                         << QStringList{"⇧", "Super", "7"};
    // Refused like the separate Delete key, even though it lies on the keypad, where the
    // neighbouring keys are named by their Num Lock meaning.
    QTest::newRow("Ctrl+KP_Delete, Num Lock off")
        << int(Qt::Key_Delete) << (Qt::ControlModifier | Qt::KeypadModifier) << 65u << "\x7f" << Outcome::beeped
        << noCombo << QStringList();
    QTest::newRow("Ctrl+KP_Multiply") << int(Qt::Key_Asterisk) << (Qt::ControlModifier | Qt::KeypadModifier) << 67u
                                      << "*" << Outcome::saved << HotKeyCombo{67, 4096, QStringLiteral("*")}
                                      << QStringList{"Strg", "*"};
    QTest::newRow("Alt+KP_Divide") << int(Qt::Key_Slash) << (Qt::AltModifier | Qt::KeypadModifier) << 75u << "/"
                                   << Outcome::saved << HotKeyCombo{75, 2048, QStringLiteral("/")}
                                   << QStringList{"Alt", "/"};
    QTest::newRow("Ctrl+KP_Subtract") << int(Qt::Key_Minus) << (Qt::ControlModifier | Qt::KeypadModifier) << 78u << "-"
                                      << Outcome::saved << HotKeyCombo{78, 4096, QStringLiteral("-")}
                                      << QStringList{"Strg", "-"};
    QTest::newRow("Ctrl+KP_Equal") << int(Qt::Key_Equal) << (Qt::ControlModifier | Qt::KeypadModifier) << 81u << "="
                                   << Outcome::saved << HotKeyCombo{81, 4096, QStringLiteral("=")}
                                   << QStringList{"Strg", "="};
    QTest::newRow("Ctrl+Clear") << int(Qt::Key_Clear) << Qt::KeyboardModifiers(Qt::ControlModifier) << 71u << ""
                                << Outcome::saved << HotKeyCombo{71, 4096, QStringLiteral("Clear")}
                                << QStringList{"Strg", "Clear"};
    // A function key needs Ctrl, Alt or Super as well; Shift alone does not make a combination,
    // neither here nor for a letter.
    QTest::newRow("F5 alone") << int(Qt::Key_F5) << none << 0x60u << "" << Outcome::beeped << noCombo << QStringList();
    QTest::newRow("Shift+F5") << int(Qt::Key_F5) << Qt::KeyboardModifiers(Qt::ShiftModifier) << 0x60u << ""
                              << Outcome::beeped << noCombo << QStringList();
    QTest::newRow("Shift+T") << int(Qt::Key_T) << Qt::KeyboardModifiers(Qt::ShiftModifier) << 17u << "T"
                             << Outcome::beeped << noCombo << QStringList();
    QTest::newRow("T") << int(Qt::Key_T) << none << 17u << "t" << Outcome::beeped << noCombo << QStringList();
    QTest::newRow("Shift alone") << int(Qt::Key_Shift) << Qt::KeyboardModifiers(Qt::ShiftModifier) << 0u << ""
                                 << Outcome::passedOn << noCombo << QStringList();
    // Differs from Ctrl+A only in the Qt key and the empty text: modifier and key code are the
    // same. It must not be saved as a combination or beep.
    QTest::newRow("Ctrl alone") << int(Qt::Key_Control) << Qt::KeyboardModifiers(Qt::ControlModifier) << 0u << ""
                                << Outcome::passedOn << noCombo << QStringList();
    QTest::newRow("Super alone") << int(Qt::Key_Super_L) << Qt::KeyboardModifiers(Qt::MetaModifier) << 0u << ""
                                 << Outcome::passedOn << noCombo << QStringList();
}

// Sends one press into a fresh recording and checks all its effects together: window, beep,
// recording state, storage, registration and display.
void TestSettingsModel::recordKey()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(quint32, macKeyCode);
    QFETCH(QString, text);
    QFETCH(Outcome, outcome);
    QFETCH(HotKeyCombo, combo);
    QFETCH(QStringList, caps);
    const auto model = makeModel();
    model->startRecording();
    QVERIFY(model->recording());
    QCOMPARE(m_rebinds, QList<std::optional<HotKeyCombo>>{std::nullopt}); // the global hot key is released

    press(key, modifiers, macKeyCode, text);
    // Only a passed-on press may reach the window; a saved, cancelled or refused one is swallowed.
    QCOMPARE(m_target->presses, outcome == Outcome::passedOn ? 1 : 0);
    QCOMPARE(m_beeps, outcome == Outcome::beeped ? 1 : 0);
    const bool ended = outcome == Outcome::saved || outcome == Outcome::cancelled;
    QCOMPARE(model->recording(), !ended);
    // Tells a cancel from saving the default again: both leave Ctrl+Shift+T in force, but only
    // saving writes the key.
    QCOMPARE(m_preferences->stored.contains(QStringLiteral("hotkeyCode")), outcome == Outcome::saved);
    const HotKeyCombo expected = outcome == Outcome::saved ? combo : controlShiftT;
    QCOMPARE(model->hotKey(), expected);
    QCOMPARE(m_preferences->settings.hotKey(), expected);
    // An ended recording logs two entries, the release and the combination registered afterwards;
    // one still running has logged only the release.
    if (ended)
        QCOMPARE(m_rebinds, (QList<std::optional<HotKeyCombo>>{std::nullopt, expected}));
    else
        QCOMPARE(m_rebinds.size(), 1);

    // Built after the press, so it shows the state the model is left in: the caps of the
    // combination in force, or none while the recording still runs.
    ShortcutField field(*model);
    QStringList shown;
    for (const KeyCap *cap : field.findChildren<KeyCap *>())
        shown << cap->label();
    // Compares the caps in order, not only as a set, so a changed order of the modifiers fails
    // here as well.
    QCOMPARE(shown, caps);
}

// A second start during a recording must change nothing: no second signal and no second capture
// that would outlive the first.
void TestSettingsModel::twoClicksInstallOneCapture()
{
    const auto model = makeModel();
    model->startRecording();
    model->startRecording();
    // Still the single release from the first start.
    QCOMPARE(m_rebinds.size(), 1);
    press(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, 40, QStringLiteral("k"));
    QVERIFY(!model->recording());
    QCOMPARE(model->hotKey(), (HotKeyCombo{40, 6144, QStringLiteral("K")}));

    // Nothing listens any more: the next presses reach the window and neither beep nor record.
    press(Qt::Key_T, Qt::ShiftModifier, 17, QStringLiteral("T"));
    // This would be a valid combination, so a capture left behind would replace Ctrl+Alt+K; the
    // Shift+T before it would beep.
    press(Qt::Key_A, Qt::AltModifier | Qt::ShiftModifier, 0, QStringLiteral("A"));
    QCOMPARE(m_target->presses, 2);
    QCOMPARE(m_beeps, 0);
    QCOMPARE(model->hotKey(), (HotKeyCombo{40, 6144, QStringLiteral("K")}));
    // One release and one registration for the whole test; the two later presses add nothing.
    QCOMPARE(m_rebinds.size(), 2);
}

// Hiding the settings while recording cancels: nothing is stored, the old combination is grabbed again and
// later presses in other windows are theirs.
void TestSettingsModel::hidingCancelsTheRecording()
{
    const auto model = makeModel();
    // Without a recording, hiding must not signal: an entry here would register the hot key again
    // for no reason.
    model->settingsHidden();
    QCOMPARE(m_rebinds.size(), 0);

    model->startRecording();
    model->settingsHidden();
    QVERIFY(!model->recording());
    QCOMPARE(m_rebinds, (QList<std::optional<HotKeyCombo>>{std::nullopt, controlShiftT}));
    // First a combination that would be saved, then one that would beep: both must reach the
    // window once the recording is cancelled.
    press(Qt::Key_A, Qt::AltModifier | Qt::ShiftModifier, 0, QStringLiteral("A"));
    press(Qt::Key_T, Qt::ShiftModifier, 17, QStringLiteral("T"));
    QCOMPARE(m_target->presses, 2);
    QCOMPARE(m_beeps, 0);
    QVERIFY(!m_preferences->stored.contains(QStringLiteral("hotkeyCode")));
    QCOMPARE(model->hotKey(), controlShiftT);
}

// The error column is empty when the permission is granted and otherwise holds the text the
// settings show.
void TestSettingsModel::reminder_data()
{
    QTest::addColumn<bool>("granted");
    QTest::addColumn<std::optional<QString>>("error");
    QTest::newRow("notification server present") << true << std::optional<QString>();
    QTest::newRow("no notification server")
        << false
        << std::optional<QString>(QStringLiteral("Mitteilungen sind nicht verfügbar: Die Arbeitsumgebung bietet "
                                                 "keinen Benachrichtigungsdienst."));
}

// Switching on takes two steps, a request and its answer. setReminder(true) only emits the
// request; the value changes and is stored once applyNotificationPermission() brings the answer.
void TestSettingsModel::reminder()
{
    QFETCH(bool, granted);
    QFETCH(std::optional<QString>, error);
    auto model = makeModel();
    QSignalSpy requests(model.get(), &SettingsModel::notificationPermissionRequested);
    model->applyNotificationPermission(false); // an earlier refusal left its text

    model->setReminder(true);
    QCOMPARE(requests.count(), 1);
    QCOMPARE(model->reminder(), false); // until the answer arrives
    // A new attempt clears the old text at once, before the answer is known.
    QCOMPARE(model->reminderError(), std::nullopt);
    QVERIFY(!m_preferences->stored.value(QStringLiteral("erinnerungStuendlich")).toBool());
    model->applyNotificationPermission(granted);
    QCOMPARE(model->reminder(), granted);
    QCOMPARE(m_preferences->stored.value(QStringLiteral("erinnerungStuendlich")).toBool(), granted);
    QCOMPARE(model->reminderError(), error);

    // Switching off asks nobody, so the count of requests stays at 1 and the change takes effect
    // immediately.
    model->setReminder(false);
    QCOMPARE(requests.count(), 1);
    QCOMPARE(model->reminder(), false);
    // Off is written as an explicit false; the key is not removed.
    QCOMPARE(m_preferences->stored.value(QStringLiteral("erinnerungStuendlich")), QVariant(false));
    QCOMPARE(model->reminderError(), std::nullopt);
}

// shown is the state after the attempt: a failed switch-on stays off.
void TestSettingsModel::launchAtLogin_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<std::optional<QString>>("failure");
    QTest::addColumn<bool>("shown");
    QTest::newRow("on") << true << std::optional<QString>() << true;
    QTest::newRow("on fails") << true << std::optional<QString>(QStringLiteral("kaputt")) << false;
    QTest::newRow("off") << false << std::optional<QString>() << false;
}

void TestSettingsModel::launchAtLogin()
{
    QFETCH(bool, on);
    QFETCH(std::optional<QString>, failure);
    QFETCH(bool, shown);
    // Starts from the opposite of what is requested: disabled for both "on" rows, enabled for
    // "off", so that success has to change something.
    m_loginItem.enabled = !on && !failure;
    const auto model = makeModel();
    QCOMPARE(model->launchAtLogin(), m_loginItem.enabled);
    // Set after the model has read its starting state, so only the change itself fails.
    m_loginItem.failure = failure;
    model->setLaunchAtLogin(on);
    QCOMPARE(model->launchAtLogin(), shown);
    QCOMPARE(model->launchError(), failure);
    m_loginItem.failure.reset();
    // Repeats the state already shown. In the failed row this asks for false while it is false,
    // and it must still clear the error; leaving early on an unchanged value would keep "kaputt"
    // on display.
    model->setLaunchAtLogin(shown);
    QCOMPARE(model->launchError(), std::nullopt);
}

void TestSettingsModel::qtFolderDialog_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("cancelled") << false;
}

// Qt's dialog has no message line: the message is its title, the prompt its accept button.
void TestSettingsModel::qtFolderDialog()
{
    QFETCH(bool, accept);
    QTemporaryDir start;
    // A real folder to pick, so that the accepted row ends with an existing choice.
    QVERIFY(QDir(start.path()).mkdir(QStringLiteral("Projekte")));
    QString title;
    QString acceptLabel;
    QString shownFolder;
    // Queued before the dialog opens: chooseFolder() blocks in the dialog's own event loop, and
    // that loop runs this timer. The captured locals stay valid because the call returns only
    // after the dialog is closed here.
    QTimer::singleShot(0, this, [&] {
        // Finds the dialog only if it is Qt's own widget; a native dialog of the desktop would not
        // appear as a QFileDialog here.
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        title = dialog->windowTitle();
        acceptLabel = dialog->labelText(QFileDialog::Accept);
        shownFolder = dialog->directory().absolutePath();
        // Selected in both rows, so the cancelled one shows that a selection is dropped and not
        // returned.
        dialog->selectFile(start.filePath(QStringLiteral("Projekte")));
        // accept() is protected in QFileDialog but public in QDialog. It is virtual, so the call
        // through the base still runs the file dialog's version.
        QDialog *asDialog = dialog;
        accept ? asDialog->accept() : asDialog->reject();
    });
    const std::optional<QString> chosen = QtFolderDialog().chooseFolder(start.path(), QStringLiteral("Auswählen"),
                                                                        QStringLiteral("Ordner mit der Projektdatei"));
    // Compared after the call, as the timer could only note the values while the dialog was open.
    QCOMPARE(title, QStringLiteral("Ordner mit der Projektdatei"));
    QCOMPARE(acceptLabel, QStringLiteral("Auswählen"));
    QCOMPARE(shownFolder, start.path());
    QCOMPARE(chosen, accept ? std::optional(start.filePath(QStringLiteral("Projekte"))) : std::nullopt);
}

// The variant with a full application: the key target, the shortcut field and the file dialog are
// widgets and cannot exist without one.
QTEST_MAIN(TestSettingsModel)
#include "tst_settingsmodel.moc"
