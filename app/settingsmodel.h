// What the settings show, and every change made there: the only writer of the preferences. Each change sets the
// published value, then the stored preference, whose signal lets the delegate apply it to the running program.
#pragma once

#include "store/hotkeycombo.h"
#include "store/settings.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class FolderDialog;
class KeyCapture;
class LoginItem;
class QKeyEvent;

class SettingsModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsModel)
    Q_PROPERTY(QString folder READ folder WRITE setFolder NOTIFY folderChanged)
    Q_PROPERTY(QString importStatus READ importStatus WRITE setImportStatus NOTIFY importStatusChanged)
    Q_PROPERTY(qint64 takt READ takt NOTIFY taktChanged)
    Q_PROPERTY(QString idleText READ idleText WRITE setIdleText NOTIFY idleTextChanged)
    Q_PROPERTY(HotKeyCombo hotKey READ hotKey NOTIFY hotKeyChanged)
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(std::optional<QString> launchError READ launchError NOTIFY launchErrorChanged)
    Q_PROPERTY(TaskSort sort READ sort NOTIFY sortChanged)
    Q_PROPERTY(PanelWidth width READ width NOTIFY widthChanged)
    Q_PROPERTY(bool reminder READ reminder NOTIFY reminderChanged)
    Q_PROPERTY(std::optional<QString> reminderError READ reminderError NOTIFY reminderErrorChanged)

public:
    using Beep = std::function<void()>;

    static constexpr qint64 minIdleMinutes = 1;
    static constexpr qint64 maxIdleMinutes = 240;

    // Reads every value once, in the order of the properties above.
    SettingsModel(Settings &settings, FolderDialog &folderDialog, LoginItem &loginItem, Beep beep = defaultBeep(),
                  QObject *parent = nullptr);
    ~SettingsModel() override;

    const QString &folder() const { return m_folder; }
    const QString &importStatus() const { return m_importStatus; }
    qint64 takt() const { return m_takt; }
    const QString &idleText() const { return m_idleText; }
    const HotKeyCombo &hotKey() const { return m_hotKey; }
    bool recording() const { return m_recording; }
    bool launchAtLogin() const { return m_launchAtLogin; }
    const std::optional<QString> &launchError() const { return m_launchError; }
    TaskSort sort() const { return m_sort; }
    PanelWidth width() const { return m_width; }
    bool reminder() const { return m_reminder; }
    const std::optional<QString> &reminderError() const { return m_reminderError; }

    // Written by the delegate (the data-folder override, each import's result) and the absence-limit field.
    void setFolder(const QString &folder);
    void setImportStatus(const QString &status);
    void setIdleText(const QString &text);

    void chooseFolder();
    void setTakt(qint64 minutes);
    // Stores `idleText` when it is a whole number of minutes in 1…240; shows the stored limit either way.
    void commitIdle();
    void setSort(TaskSort sort);
    void setWidth(PanelWidth width);
    void setReminder(bool on);
    void applyNotificationPermission(bool granted);
    void startRecording();
    // True when the press is consumed. A lone modifier is passed on.
    bool handleRecordingKey(const QKeyEvent &event);
    // Nothing: cancelled, the old combination stays. A new one is stored before the recording ends.
    void finishRecording(const std::optional<HotKeyCombo> &combo);
    // The settings are no longer shown: a recording still running is cancelled.
    void settingsHidden();
    void setLaunchAtLogin(bool on);

    static Beep defaultBeep();

Q_SIGNALS:
    void folderChanged();
    void importStatusChanged();
    void taktChanged();
    void idleTextChanged();
    void hotKeyChanged();
    // The global hot key is released while a recording runs and registered again, as stored, when it ends.
    void recordingChanged();
    void launchAtLoginChanged();
    void launchErrorChanged();
    void sortChanged();
    void widthChanged();
    void reminderChanged();
    void reminderErrorChanged();
    // The reminder is to be switched on: whoever can ask the desktop answers with applyNotificationPermission().
    void notificationPermissionRequested();

private:
    void setRecording(bool recording);
    void setReminderState(bool on);
    void setReminderError(const std::optional<QString> &error);
    void setLaunchError(const std::optional<QString> &error);

    Settings &m_settings;
    FolderDialog &m_folderDialog;
    LoginItem &m_loginItem;
    Beep m_beep;

    QString m_folder;
    QString m_importStatus;
    qint64 m_takt = 30;
    QString m_idleText;
    HotKeyCombo m_hotKey;
    bool m_recording = false;
    bool m_launchAtLogin = false;
    std::optional<QString> m_launchError;
    TaskSort m_sort = TaskSort::angelegt;
    PanelWidth m_width = PanelWidth::standard;
    bool m_reminder = false;
    std::optional<QString> m_reminderError;
    std::unique_ptr<KeyCapture> m_monitor;
};
