// Day keys "yyyy-MM-dd" (Gregorian) in the system time zone that was in force when first used.
#pragma once

#include "store/instant.h"

#include <QDate>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace dayFormatter {

// The zone is fixed on first use for the rest of the process (UTC when the system zone is unknown).
const QTimeZone &timeZone();

// The key of the day that contains the instant, in timeZone().
QString format(Instant instant);
// "yyyy-MM-dd" of a valid date (years 1 to 9999), else an empty text.
QString format(QDate date);

// Local midnight of the day, or nothing for a text that is not exactly a valid "yyyy-MM-dd"
// (two-digit month and day, years 1 to 9999, no other characters).
std::optional<Instant> read(QStringView dayKey);
std::optional<QDate> readDate(QStringView dayKey);

// The calendar date of the instant in timeZone().
QDate date(Instant instant);
// The first instant of the date in timeZone(); the epoch for an invalid date.
Instant startOfDay(QDate date);

} // namespace dayFormatter
