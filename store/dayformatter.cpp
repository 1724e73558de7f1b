/*
 * Converts between instants, calendar dates and day keys, with each zone-dependent step using the
 * one zone from timeZone(). An instant becomes a date and then a key; a key is checked into a
 * date, which then gives the day's first instant. Unusable input comes back as an empty text,
 * nothing or the epoch.
 */
#include "store/dayformatter.h"

#include "store/decimalfields.h"

#include <QDateTime>

using namespace std::chrono;

namespace dayFormatter {

namespace {

qint64 toMSecs(Instant instant)
{
    // Rounds towards the past, so half a millisecond before the epoch becomes -1 and stays in the
    // earlier day; truncation would give 0.
    return floor<milliseconds>(instant.time_since_epoch()).count();
}

// Most lookups ask for the same day over and over (every tick, every entry of a day): remember the
// bounds of the last day found so the zone is consulted once per day.
struct DayCache
{
    // A start above the end is an empty range, so the first lookup misses.
    qint64 startMs = 1;
    qint64 endMs = 0;
    QDate date;
};

} // namespace

const QTimeZone &timeZone()
{
    static const QTimeZone zone = [] {
        QTimeZone system = QTimeZone::systemTimeZone();
        return system.isValid() ? system : QTimeZone::utc();
    }();
    return zone;
}

QDate date(Instant instant)
{
    thread_local DayCache cache;
    const qint64 ms = toMSecs(instant);
    if (ms >= cache.startMs && ms < cache.endMs)
        return cache.date;
    const QTimeZone &zone = timeZone();
    const QDate found = QDateTime::fromMSecsSinceEpoch(ms, zone).date();
    const QDateTime start = found.startOfDay(zone);
    // The next day's start, not 24 hours later: a day with a clock change can be shorter or
    // longer.
    const QDateTime end = found.addDays(1).startOfDay(zone);
    // Without both bounds the former day stays cached, and the date found is still returned.
    if (start.isValid() && end.isValid()) {
        cache.startMs = start.toMSecsSinceEpoch();
        cache.endMs = end.toMSecsSinceEpoch();
        cache.date = found;
    }
    return found;
}

QString format(QDate date)
{
    // A year outside four digits would not fit the ten characters below.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return {};
    char16_t out[10];
    DecimalFields::putDay(out, date.year(), date.month(), date.day());
    return QString(reinterpret_cast<const QChar *>(out), 10);
}

QString format(Instant instant)
{
    return format(date(instant));
}

std::optional<QDate> readDate(QStringView dayKey)
{
    int y = 0, m = 0, d = 0;
    if (dayKey.size() != 10 || !DecimalFields::readDay(dayKey, y, m, d))
        return std::nullopt;
    if (y < 1 || !QDate::isValid(y, m, d))
        return std::nullopt;
    return QDate(y, m, d);
}

std::optional<Instant> read(QStringView dayKey)
{
    const std::optional<QDate> day = readDate(dayKey);
    if (!day)
        return std::nullopt;
    return startOfDay(*day);
}

Instant startOfDay(QDate date)
{
    const QDateTime start = date.startOfDay(timeZone());
    if (!start.isValid())
        return Instant();
    return Instant(milliseconds(start.toMSecsSinceEpoch()));
}

} // namespace dayFormatter
