// Absence detection: stops the running task at the start of an absence that reached the limit,
// reports the absence once the user is back, and keeps the running entry's heartbeat fresh.
#pragma once

#include "platform/idletime.h"
#include "store/away.h"
#include "store/daystore.h"
#include "store/instant.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class LockWatcher;
class SleepWatcher;

class Settings;

// "abwesenheitMinuten" in seconds, read at every call; missing or below 1 means 15 minutes.
double absenceLimitSeconds(const Settings &settings);

class AbsenceMonitor final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AbsenceMonitor)

public:
    using Away = ::Away;

    // What the monitor needs of the day model; DayStore in the application, a fake in tests.
    struct DayModel
    {
        std::function<std::optional<QString>()> runningRowId;
        std::function<void(Instant)> stop;
        std::function<std::optional<std::pair<Instant, QString>>(double minGapSeconds)> closeAfterAbsence;
        std::function<void(Instant)> writeHeartbeat;
        std::function<void()> tick;
    };
    static DayModel dayModel(DayStore &store);

    using IdleSource = std::function<double()>;
    using Limit = std::function<double()>;

    AbsenceMonitor(DayStore &store, const Settings &settings, QObject *parent = nullptr)
        : AbsenceMonitor(
              store, systemNow, systemIdleSeconds, [&settings] { return absenceLimitSeconds(settings); }, parent)
    {}
    // Also told when the day model's wall clock jumps ahead.
    AbsenceMonitor(DayStore &store, Clock clock, IdleSource idleSeconds, Limit limit, QObject *parent = nullptr)
        : AbsenceMonitor(dayModel(store), std::move(clock), std::move(idleSeconds), std::move(limit), parent)
    {
        connect(&store, &DayStore::clockJumped, this, &AbsenceMonitor::clockJumped);
    }
    AbsenceMonitor(DayModel day, Clock clock, IdleSource idleSeconds, Limit limit, QObject *parent = nullptr);

    // The 15-second check.
    void check();
    // Sleep, screen lock or screensaver began.
    void block();
    // Wake, unlock or screensaver ended: decides the absence, then advances the day model's clock.
    // Observers call this alone: a tick before the decision would split a sleep across midnight too early.
    void unblock();
    // Once at launch: closes a running entry left stale by an earlier run.
    void checkAtLaunch();
    // The wall clock went from `lastReading` to `now` further than the monotonic clock (a suspend whose signal was
    // missed, a paused machine, a step ahead): the time in between shows no sign of the user, so from `lastReading`
    // on they count as away, and an absence that reached the limit ends here, as at a wake.
    void clockJumped(Instant lastReading, Instant now);

    // Connects the desktop's sleep and lock signals to block() and unblock().
    void watch(const SleepWatcher &sleep, const LockWatcher &lock);

Q_SIGNALS:
    // The user is back after an absence whose running task was stopped at `from`.
    void returned(const AbsenceMonitor::Away &away);

private:
    struct Pending
    {
        Instant from;
        QString entryId;
    };

    double idleSeconds() const;
    Instant absenceStart(Instant now, double idle) const;
    void report(Instant now);

    DayModel m_day;
    Clock m_clock;
    IdleSource m_idleSeconds;
    Limit m_limit;
    std::optional<Pending> m_pending;
    std::optional<Instant> m_blockedSince;
    // The last input before the block, so time idle before a sleep or lock counts too.
    std::optional<Instant> m_lastInputBeforeBlock;
};

Q_DECLARE_METATYPE(Away)

inline AbsenceMonitor::DayModel AbsenceMonitor::dayModel(DayStore &store)
{
    return {
        // From the database, not the published rows: a failed reload must not stop the heartbeat.
        [&store] { return store.runningTaskId(); },
        [&store](Instant at) { store.stop(at); },
        [&store](double minGapSeconds) { return store.closeAfterAbsence(minGapSeconds); },
        [&store](Instant at) { store.writeHeartbeat(at); },
        [&store] { store.tick(); },
    };
}
