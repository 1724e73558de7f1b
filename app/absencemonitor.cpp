#include "app/absencemonitor.h"

#include "platform/lockwatcher.h"
#include "platform/sleepwatcher.h"
#include "store/settings.h"

#include <QLoggingCategory>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

Q_LOGGING_CATEGORY(lcAbsence, "zeitfalter.absence", QtWarningMsg)

namespace {

// Input this recent means the user is back.
constexpr double returnedWithinSeconds = 10.0;
// Idle readings beyond this are nonsense from a source; keeps the arithmetic on instants finite.
constexpr double maxIdleSeconds = 100.0 * 365 * 24 * 3600;

double secondsBetween(Instant from, Instant to)
{
    return std::chrono::duration<double>(to - from).count();
}

Instant secondsBefore(Instant instant, double seconds)
{
    return instant - std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::duration<double>(seconds));
}

} // namespace

double absenceLimitSeconds(const Settings &settings)
{
    // In floating point, so no stored value can overflow.
    return double(settings.abwesenheitMinuten()) * 60.0;
}

AbsenceMonitor::AbsenceMonitor(DayModel day, Clock clock, IdleSource idleSeconds, Limit limit, QObject *parent)
    : QObject(parent), m_day(std::move(day)), m_clock(std::move(clock)), m_idleSeconds(std::move(idleSeconds)),
      m_limit(std::move(limit))
{}

double AbsenceMonitor::idleSeconds() const
{
    const double idle = m_idleSeconds();
    if (!std::isfinite(idle) || idle < 0)
        return 0;
    return std::min(idle, maxIdleSeconds);
}

// The earliest of the last input, the block and the last input before the block.
Instant AbsenceMonitor::absenceStart(Instant now, double idle) const
{
    Instant start = secondsBefore(now, idle);
    if (m_blockedSince)
        start = std::min(start, *m_blockedSince);
    if (m_lastInputBeforeBlock)
        start = std::min(start, *m_lastInputBeforeBlock);
    return start;
}

void AbsenceMonitor::check()
{
    const Instant now = m_clock();
    const double idle = idleSeconds();

    if (m_pending) {
        if (!m_blockedSince && idle < returnedWithinSeconds)
            report(now);
        return;
    }

    const std::optional<QString> running = m_day.runningRowId();
    if (!running)
        return;

    const Instant start = absenceStart(now, idle);
    if (secondsBetween(start, now) >= m_limit()) {
        m_day.stop(start);
        m_pending = Pending{start, *running};
        return;
    }
    try {
        m_day.writeHeartbeat(now);
    } catch (const std::exception &error) {
        // The next check tries again.
        qCDebug(lcAbsence) << "heartbeat not written:" << error.what();
    }
}

void AbsenceMonitor::block()
{
    if (m_blockedSince)
        return;
    const Instant now = m_clock();
    m_blockedSince = now;
    m_lastInputBeforeBlock = secondsBefore(now, idleSeconds());
}

void AbsenceMonitor::unblock()
{
    // Only after the decision may the clock move on: a midnight split before the stop would book
    // the time from the absence's start up to midnight.
    if (!m_blockedSince) {
        m_day.tick();
        return;
    }
    const Instant now = m_clock();
    const Instant since = absenceStart(now, idleSeconds());
    m_blockedSince.reset();
    m_lastInputBeforeBlock.reset();
    if (!m_pending && secondsBetween(since, now) >= m_limit()) {
        if (const std::optional<QString> running = m_day.runningRowId()) {
            m_day.stop(since);
            m_pending = Pending{since, *running};
        }
    }
    m_day.tick();
    if (m_pending)
        report(now);
}

void AbsenceMonitor::checkAtLaunch()
{
    if (const auto closed = m_day.closeAfterAbsence(m_limit()))
        Q_EMIT returned(Away{closed->first, m_clock(), closed->second});
}

void AbsenceMonitor::clockJumped(Instant lastReading, Instant now)
{
    const Instant since = absenceStart(lastReading, 0);
    if (secondsBetween(since, now) < m_limit())
        return;
    if (!m_pending) {
        if (const std::optional<QString> running = m_day.runningRowId()) {
            m_day.stop(since);
            m_pending = Pending{since, *running};
        }
    }
    // Once the day model's operation that read the clock has finished. Still asleep or locked: the wake or unlock
    // reports it.
    QMetaObject::invokeMethod(
        this,
        [this, now] {
            if (m_pending && !m_blockedSince)
                report(now);
        },
        Qt::QueuedConnection);
}

void AbsenceMonitor::watch(const SleepWatcher &sleep, const LockWatcher &lock)
{
    connect(&sleep, &SleepWatcher::willSleep, this, &AbsenceMonitor::block);
    connect(&sleep, &SleepWatcher::didWake, this, &AbsenceMonitor::unblock);
    connect(&lock, &LockWatcher::locked, this, &AbsenceMonitor::block);
    connect(&lock, &LockWatcher::unlocked, this, &AbsenceMonitor::unblock);
}

void AbsenceMonitor::report(Instant now)
{
    const Away away{m_pending->from, now, m_pending->entryId};
    m_pending.reset();
    Q_EMIT returned(away);
}
