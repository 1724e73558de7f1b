// Asks after every full hour that the same task has run whether it is still the right one.
#pragma once

#include "store/daystore.h"
#include "store/instant.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class NotificationCenter;
class Settings;

class HourlyReminder final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HourlyReminder)

public:
    struct Message
    {
        QString title;
        QString body;
    };

    HourlyReminder(NotificationCenter &center, const Settings &settings, Clock clock = systemNow,
                   QObject *parent = nullptr);

    // The 15-second check: logs, counts (also while switched off) and sends when "erinnerungStuendlich" is on.
    void check(const std::optional<DayStore::Row> &running);
    // The hour count to remind about at `now`, once per full hour of one continuous run.
    std::optional<qint64> dueHours(const std::optional<DayStore::Row> &row, Instant now);
    static Message message(const DayStore::Row &row, qint64 hours);
    void send(const DayStore::Row &row, qint64 hours);
    // `completion` runs later on the main thread, also when the answer is at hand at once.
    void requestPermission(std::function<void(bool granted)> completion);

private:
    struct Notified
    {
        QString taskId;
        Instant since;
        qint64 hours = 0;
    };

    NotificationCenter &m_center;
    const Settings &m_settings;
    Clock m_clock;
    std::optional<Notified> m_notified;
};
