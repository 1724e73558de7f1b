/*
 * Turns a preset range into the day keys of its first and last day. range() takes the calendar day
 * of `now` and moves it into the wanted period; weekAround() and monthAround() then widen it to
 * the whole week or month, and both ends are formatted last. The current week and month therefore
 * run to their last day, even when that lies after today.
 */
#include "store/quickrange.h"

#include "store/dayformatter.h"

#include <QDate>

namespace QuickRanges {

namespace {

std::pair<QDate, QDate> weekAround(QDate day)
{
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday: a Wednesday goes back 2 days, a Sunday
    // 6.
    const QDate monday = day.addDays(1 - day.dayOfWeek());
    return {monday, monday.addDays(6)};
}

std::pair<QDate, QDate> monthAround(QDate day)
{
    const QDate first(day.year(), day.month(), 1);
    // The first is itself one of the days, so a month of 30 ends 29 days later.
    return {first, first.addDays(day.daysInMonth() - 1)};
}

// Day arithmetic that leaves the calendar (before year 1) keeps the start day.
QDate orToday(QDate candidate, QDate today)
{
    // QDate accepts negative years as valid, hence the separate check of the year.
    return candidate.isValid() && candidate.year() >= 1 ? candidate : today;
}

} // namespace

std::optional<QuickRange> fromRawValue(qint64 raw)
{
    // Checked before the cast, which would narrow a large number to int; the bounds must follow
    // the enumerators.
    if (raw < 0 || raw > 5)
        return std::nullopt;
    return QuickRange(int(raw));
}

QString title(QuickRange range)
{
    switch (range) {
    case QuickRange::today:
        return QStringLiteral("Heute");
    case QuickRange::yesterday:
        return QStringLiteral("Gestern");
    case QuickRange::thisWeek:
        return QStringLiteral("Diese Woche");
    case QuickRange::lastWeek:
        return QStringLiteral("Letzte Woche");
    case QuickRange::thisMonth:
        return QStringLiteral("Dieser Monat");
    case QuickRange::lastMonth:
        return QStringLiteral("Letzter Monat");
    }
    return {};
}

std::pair<QString, QString> range(QuickRange range, Instant now)
{
    // Calendar days, not multiples of 24 hours, so a change of daylight-saving time changes nothing.
    const QDate today = dayFormatter::date(now);
    std::pair<QDate, QDate> days{today, today};
    switch (range) {
    case QuickRange::today:
        break;
    case QuickRange::yesterday:
        days.first = days.second = orToday(today.addDays(-1), today);
        break;
    case QuickRange::thisWeek:
        days = weekAround(today);
        break;
    case QuickRange::lastWeek:
        days = weekAround(orToday(today.addDays(-7), today));
        break;
    case QuickRange::thisMonth:
        days = monthAround(today);
        break;
    case QuickRange::lastMonth:
        days = monthAround(orToday(today.addMonths(-1), today)); // 31 March: February
        break;
    }
    return {dayFormatter::format(days.first), dayFormatter::format(days.second)};
}

} // namespace QuickRanges
