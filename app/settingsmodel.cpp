/*
 * Holds the values the settings show and carries each change on to the preferences or the login
 * item. Setters announce a value without comparing it with the old one, so a signal does not prove
 * a change. Two changes span several calls: switching the reminder on only sends a request, and
 * applyNotificationPermission() finishes it; recording a shortcut runs from startRecording()
 * through handleRecordingKey(), once for each captured press, to finishRecording(), which also
 * serves cancelling. The free functions at the top turn a key press into a combination.
 */
#include "app/settingsmodel.h"

#include "app/folderdialog.h"
#include "app/keycapture.h"
#include "platform/keycodes.h"
#include "platform/loginitem.h"
#include "store/typedtext.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace {

// On Linux a refusal means that no notification server answers.
const QString notificationsUnavailable =
    QStringLiteral("Mitteilungen sind nicht verfügbar: Die Arbeitsumgebung bietet keinen Benachrichtigungsdienst.");

// Shift is not among them, so Shift+Escape still cancels a recording, while Ctrl+Escape is tried
// as a combination.
constexpr Qt::KeyboardModifiers comboModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

Qt::KeyboardModifiers modifiersOf(const QKeyEvent &event)
{
    return event.modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
}

// What the key types without Ctrl, Alt or Super; Ctrl turns letters into control characters. A key that
// types only a control character of its own (Escape, Backspace, keypad Enter) keeps it; one that types
// nothing gives none.
QString charactersOf(const QKeyEvent &event)
{
    const QString text = event.text();
    const bool printable = !text.isEmpty() && std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.category() == QChar::Other_Control;
    });
    if (printable)
        return text;
    const int key = event.key();
    // Qt key codes below 0x01000000 are Unicode code points; from there on come keys without a
    // character, such as F1. With Ctrl+A the text is U+0001, so the code 0x41 is used and gives
    // "A"; Escape has a code above the limit and falls through to its own control character.
    if (key > 0x20 && key < 0x01000000 && QChar::isPrint(char32_t(key)))
        return QString::fromUcs4(reinterpret_cast<const char32_t *>(&key), 1);
    return text;
}

// The combination a press makes; the key code is the Mac one of the X key code the press reports. None with AltGr
// held: the stored modifiers have no bit for it, so the key would be grabbed without it, and the label would name
// what AltGr types.
std::optional<HotKeyCombo> comboOf(const QKeyEvent &event)
{
    if (event.modifiers().testFlag(Qt::GroupSwitchModifier))
        return std::nullopt;
    const std::optional<quint32> macKeyCode = macKeyCodeFromX(event.nativeScanCode());
    // A key without a Mac counterpart gives no combination; the recording then beeps and goes on.
    if (!macKeyCode)
        return std::nullopt;
    const Qt::KeyboardModifiers modifiers = modifiersOf(event);
    return HotKeyCombo::fromKeyPress(quint16(*macKeyCode), modifiers.testFlag(Qt::ShiftModifier),
                                     modifiers.testFlag(Qt::ControlModifier), modifiers.testFlag(Qt::AltModifier),
                                     modifiers.testFlag(Qt::MetaModifier), charactersOf(event));
}

} // namespace

SettingsModel::SettingsModel(Settings &settings, FolderDialog &folderDialog, LoginItem &loginItem, Beep beep,
                             QObject *parent)
    : QObject(parent), m_settings(settings), m_folderDialog(folderDialog), m_loginItem(loginItem),
      m_beep(std::move(beep)), m_folder(settings.configuredProjectFolder()), m_takt(settings.taktMinuten()),
      m_idleText(QString::number(settings.abwesenheitMinuten())), m_hotKey(settings.hotKey()),
      m_launchAtLogin(m_loginItem.isEnabled()), m_sort(settings.taskSort()), m_width(settings.panelWidth()),
      m_reminder(settings.erinnerungStuendlich())
{}

// Defined here, where KeyCapture is a complete type; the unique_ptr to it could not be destroyed
// with the header's forward declaration alone.
SettingsModel::~SettingsModel() = default;

SettingsModel::Beep SettingsModel::defaultBeep()
{
    return [] { QApplication::beep(); };
}

void SettingsModel::setFolder(const QString &folder)
{
    m_folder = folder;
    Q_EMIT folderChanged();
}

void SettingsModel::setImportStatus(const QString &status)
{
    m_importStatus = status;
    Q_EMIT importStatusChanged();
}

void SettingsModel::setIdleText(const QString &text)
{
    // Typing changes only this text; the stored limit waits for commitIdle().
    m_idleText = text;
    Q_EMIT idleTextChanged();
}

void SettingsModel::chooseFolder()
{
    const std::optional<QString> chosen = m_folderDialog.chooseFolder(
        m_folder, QStringLiteral("Auswählen"), QStringLiteral("Ordner mit der Projektdatei Projekte.txt"));
    if (!chosen || chosen->isEmpty())
        return;
    setFolder(*chosen);
    m_settings.setProjectFolder(*chosen);
}

void SettingsModel::setTakt(qint64 minutes)
{
    m_takt = minutes;
    Q_EMIT taktChanged();
    m_settings.setTaktMinuten(minutes);
}

void SettingsModel::commitIdle()
{
    // With 250 typed the number parses but exceeds 240, so nothing is stored and the field falls
    // back to the stored limit; text that is no whole number ends the same way.
    const std::optional<qint64> minutes = TypedText::parseWholeNumber(TypedText::trimmedBlanks(m_idleText));
    if (minutes && *minutes >= minIdleMinutes && *minutes <= maxIdleMinutes)
        m_settings.setAbwesenheitMinuten(*minutes);
    setIdleText(QString::number(m_settings.abwesenheitMinuten()));
}

void SettingsModel::setSort(TaskSort sort)
{
    m_sort = sort;
    Q_EMIT sortChanged();
    m_settings.setTaskSort(sort);
}

void SettingsModel::setWidth(PanelWidth width)
{
    m_width = width;
    Q_EMIT widthChanged();
    m_settings.setPanelWidth(width);
}

void SettingsModel::setReminder(bool on)
{
    // An earlier refusal is cleared first, so its warning does not stand beside a new attempt.
    setReminderError(std::nullopt);
    if (on) {
        // The switch stays off until the answer arrives.
        Q_EMIT notificationPermissionRequested();
        return;
    }
    setReminderState(false);
    m_settings.setErinnerungStuendlich(false);
}

void SettingsModel::applyNotificationPermission(bool granted)
{
    setReminderState(granted);
    m_settings.setErinnerungStuendlich(granted);
    if (!granted)
        setReminderError(notificationsUnavailable);
}

void SettingsModel::startRecording()
{
    // A second start would replace the running capture and announce the recording again.
    if (m_recording)
        return;
    setRecording(true);
    m_monitor = std::make_unique<KeyCapture>(
        [model = QPointer(this)](const QKeyEvent &event) { return model && model->handleRecordingKey(event); });
}

bool SettingsModel::handleRecordingKey(const QKeyEvent &event)
{
    if (isModifierKey(event.key()))
        return false;
    const bool comboModifier = bool(modifiersOf(event) & comboModifiers);
    if (event.key() == Qt::Key_Escape && !comboModifier) {
        finishRecording(std::nullopt);
        return true;
    }
    // A press that gives no combination is still consumed; the recording goes on and waits for
    // another.
    if (const std::optional<HotKeyCombo> combo = comboOf(event))
        finishRecording(combo);
    else
        m_beep();
    return true;
}

void SettingsModel::finishRecording(const std::optional<HotKeyCombo> &combo)
{
    m_monitor.reset();
    if (combo) {
        m_hotKey = *combo;
        Q_EMIT hotKeyChanged();
        m_settings.setHotKey(*combo);
    }
    // Comes after storing, because the stored combination is registered again on this signal.
    setRecording(false);
}

void SettingsModel::settingsHidden()
{
    // Without the check each hiding would announce the end of a recording that never ran.
    if (m_recording)
        finishRecording(std::nullopt);
}

void SettingsModel::setLaunchAtLogin(bool on)
{
    setLaunchError(std::nullopt);
    if (const std::optional<QString> error = m_loginItem.setEnabled(on))
        setLaunchError(error);
    // Read back instead of taken from `on`, so after an error the switch shows what is really set
    // up.
    m_launchAtLogin = m_loginItem.isEnabled();
    Q_EMIT launchAtLoginChanged();
}

void SettingsModel::setRecording(bool recording)
{
    m_recording = recording;
    Q_EMIT recordingChanged();
}

void SettingsModel::setReminderState(bool on)
{
    m_reminder = on;
    Q_EMIT reminderChanged();
}

void SettingsModel::setReminderError(const std::optional<QString> &error)
{
    m_reminderError = error;
    Q_EMIT reminderErrorChanged();
}

void SettingsModel::setLaunchError(const std::optional<QString> &error)
{
    m_launchError = error;
    Q_EMIT launchErrorChanged();
}
