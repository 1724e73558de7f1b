// The login item as an XDG autostart entry: the program's desktop entry in the user's autostart folder.
#pragma once

#include "platform/loginitem.h"

#include <QString>
#include <QStringList>

class XdgAutostart final : public LoginItem
{
public:
    static constexpr char fileName[] = "de.zeitfalter.Zeitfalter.desktop";

    // `program` is what the entry starts: the running executable's absolute path.
    explicit XdgAutostart(QString program);

    // The user's entry, else a system-wide one, that is neither hidden nor switched off.
    bool isEnabled() const override;
    // On: the installed desktop entry (or the built-in copy) with Exec set to the program; refused, with nothing
    // written, when such an entry would not start it. Off: the user's entry removed, or hidden where a
    // system-wide entry would start the program anyway. Written atomically.
    std::optional<QString> setEnabled(bool enabled) override;

    // The program as an Exec value: one quoted argument, escaped as the Desktop Entry Specification asks.
    static QString execValue(const QString &program);

private:
    // Why an entry with this program in Exec would not start it, in German; nothing when it would.
    std::optional<QString> unstartableProgram() const;
    std::optional<QString> writeEntry(const QStringList &extraLines) const;
    std::optional<QString> removeEntry() const;

    QString m_program;
};
