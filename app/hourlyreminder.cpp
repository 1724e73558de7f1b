/*
 * Sends a notification when a task has run for another full hour. check() gets the running row,
 * lets dueHours() decide whether an hour is new, and calls send() if the setting allows it. The
 * memory between checks is m_notified: the task, its start and the last hour counted. Results of
 * the notification service go only to the log, so a failed notification is not tried again for
 * that hour.
 */
#include "app/hourlyreminder.h"

#include "platform/notificationcenter.h"
#include "store/settings.h"

#include <QLoggingCategory>
#include <QPointer>

#include <chrono>

// Like the platform's log, the check line every 15 s is shown only when asked for.
Q_LOGGING_CATEGORY(lcReminder, "zeitfalter.erinnerung", QtInfoMsg)

namespace {

const char *boolText(bool value)
{
    return value ? "true" : "false";
}

// The project, else the task text; "–" when nothing runs.
QString logLabel(const std::optional<DayStore::Row> &row)
{
    if (!row)
        return QStringLiteral("–");
    return row->texte.projekt.isEmpty() ? row->texte.aufgabe : row->texte.projekt;
}

// A text is empty only when it has no characters at all.
QString label(const Texte &texte)
{
    // With customer "Nord", project "Umbau" and task "Plan" this gives "Nord · Umbau – Plan";
    // without a task "Nord · Umbau".
    QString tail = texte.aufgabe;
    if (!texte.projekt.isEmpty())
        tail = texte.aufgabe.isEmpty() ? texte.projekt : texte.projekt + QStringLiteral(" – ") + texte.aufgabe;
    return texte.kunde.isEmpty() ? tail : texte.kunde + QStringLiteral(" · ") + tail;
}

} // namespace

HourlyReminder::HourlyReminder(NotificationCenter &center, const Settings &settings, Clock clock, QObject *parent)
    : QObject(parent), m_center(center), m_settings(settings), m_clock(std::move(clock))
{}

void HourlyReminder::check(const std::optional<DayStore::Row> &running)
{
    qCDebug(lcReminder, "Prüfung: läuft %s, an %s", qUtf8Printable(logLabel(running)),
            boolText(m_settings.erinnerungStuendlich()));
    // Asked before the setting is looked at, so hours that pass while reminders are off count as
    // done. Switched on at 2 h 10 min, the first reminder comes at 3 h, not at once for the second
    // hour.
    const std::optional<qint64> hours = dueHours(running, m_clock());
    if (hours && running && m_settings.erinnerungStuendlich())
        send(*running, *hours);
}

std::optional<qint64> HourlyReminder::dueHours(const std::optional<DayStore::Row> &row, Instant now)
{
    if (!row || !row->runningSince) {
        // A pause ends the run, so the next one starts counting from nothing.
        m_notified.reset();
        return std::nullopt;
    }
    const Instant since = *row->runningSince;
    // The cast cuts off the fraction: 7199 s gives 1, 7200 s gives 2. A start later than `now`
    // gives 0 or less and ends at the next check.
    const auto hours = static_cast<qint64>(std::chrono::duration<double>(now - since).count() / 3600.0);
    if (hours < 1)
        return std::nullopt;
    // The start is compared too, so a restart of the same task counts as a new run. With >= a
    // clock set back doesn't repeat an hour already counted.
    if (m_notified && m_notified->taskId == row->taskId && m_notified->since == since && m_notified->hours >= hours)
        return std::nullopt;
    // Only the current hour is kept. If no check ran between hour 1 and hour 4, one reminder for 4
    // hours follows, not three.
    m_notified = Notified{row->taskId, since, hours};
    return hours;
}

HourlyReminder::Message HourlyReminder::message(const DayStore::Row &row, qint64 hours)
{
    const QString hourText =
        hours == 1 ? QStringLiteral("1 Stunde") : QString::number(hours) + QStringLiteral(" Stunden");
    return {QStringLiteral("Noch im richtigen Projekt?"),
            QStringLiteral("Seit ") + hourText + QStringLiteral(" läuft: ") + label(row.texte)};
}

void HourlyReminder::send(const DayStore::Row &row, qint64 hours)
{
    const Message text = message(row, hours);
    // This answer serves the log alone; the notification below is handed over without waiting for
    // it.
    m_center.readServerInfo([](const NotificationCenter::ServerInfo &server) {
        if (server.error)
            qCInfo(lcReminder, "Senden: kein Mitteilungsdienst (%s)", qUtf8Printable(*server.error));
        else
            qCInfo(lcReminder, "Senden: Dienst %s %s (%s), Fähigkeiten %s", qUtf8Printable(server.name),
                   qUtf8Printable(server.version), qUtf8Printable(server.vendor),
                   qUtf8Printable(server.capabilities.join(QStringLiteral(", "))));
    });
    m_center.add({QStringLiteral("stuendliche-erinnerung"), text.title, text.body},
                 [hours](const std::optional<QString> &error) {
                     if (error)
                         qCWarning(lcReminder, "Mitteilung fehlgeschlagen: %s", qUtf8Printable(*error));
                     else
                         qCInfo(lcReminder, "Mitteilung übergeben (%lld h)", static_cast<long long>(hours));
                 });
}

void HourlyReminder::requestPermission(std::function<void(bool granted)> completion)
{
    // The answer may come after this object is gone. The QPointer is then null and the completion
    // is dropped.
    m_center.requestAuthorization([self = QPointer(this), completion = std::move(completion)](
                                      bool granted, const std::optional<QString> &error) {
        qCInfo(lcReminder, "Erlaubnis angefragt: %s %s", boolText(granted), qUtf8Printable(error.value_or(QString())));
        if (self)
            QMetaObject::invokeMethod(
                self, [completion, granted] { completion(granted); }, Qt::QueuedConnection);
    });
}
