// The user's preferences in their settings file: typed getters that read the stored value at each use, with the
// fallbacks of the preference table, and setters for the settings model, the only writer. A change signals only
// where the program must act on it (a new import, a reload); every other reader reads the value at its next use.
#pragma once

#include "store/hotkeycombo.h"
#include "store/preferences.h"

#include <QByteArray>
#include <QObject>
#include <QSettings>
#include <QString>

#include <optional>

class Settings final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Settings)

public:
    // "Zeitfalter/Zeitfalter.conf" in the user's configuration folder.
    static QString defaultFile();

    explicit Settings(const QString &file = defaultFile(), QObject *parent = nullptr);
    ~Settings() override;

    // "csvOrdner" as stored, else the documents folder + "/Zeitfalter"; ignores ZEITFALTER_DATA_DIR.
    QString configuredProjectFolder() const;
    // ZEITFALTER_DATA_DIR when set, else configuredProjectFolder().
    QString projectFolder() const;
    // "taktMinuten"; missing or below 1: 30.
    qint64 taktMinuten() const;
    // "abwesenheitMinuten"; missing or below 1: 15.
    qint64 abwesenheitMinuten() const;
    // "sortierung"; missing or other: angelegt.
    TaskSort taskSort() const;
    // "panelBreite"; missing or other: standard.
    PanelWidth panelWidth() const;
    // "hotkeyCode", "hotkeyModifier", "hotkeyTaste"; the default when the code or the name is missing, the name
    // is longer than HotKeyCombo::maxKeyNameLength or an integer does not fit 32 bits.
    HotKeyCombo hotKey() const;
    // "erinnerungStuendlich"; missing: off.
    bool erinnerungStuendlich() const;

    void setProjectFolder(const QString &folder);
    void setTaktMinuten(qint64 minutes);
    void setAbwesenheitMinuten(qint64 minutes);
    void setTaskSort(TaskSort sort);
    void setPanelWidth(PanelWidth width);
    void setHotKey(const HotKeyCombo &combo);
    void setErinnerungStuendlich(bool on);

    // A window's saved place and size, under its name; empty when none is saved.
    QByteArray windowFrame(const QString &name) const;
    void setWindowFrame(const QString &name, const QByteArray &frame);

Q_SIGNALS:
    void projectFolderChanged();
    void taktMinutenChanged();
    void taskSortChanged();
    void hotKeyChanged();

private:
    // The integer under `key`: 0 when missing, not a number or a text longer than Preferences::maxTextLength;
    // a number beyond 64 bits saturates.
    qint64 storedInteger(const QString &key) const;
    // The text under `key`, numbers as their decimal text; nothing when missing, of another kind or longer than
    // `maxLength`.
    std::optional<QString> storedText(const QString &key, qsizetype maxLength = Preferences::maxTextLength) const;

    QSettings m_settings;
};
