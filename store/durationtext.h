// Text forms of durations, clock times and days, shown and read back by every window.
#pragma once

#include "store/instant.h"

#include <QString>
#include <QStringView>

#include <limits>
#include <optional>

// "H:MM": hours unpadded, minutes two digits, "-" before a negative value, seconds truncated.
QString formatDuration(qint64 seconds);

// "H:MM:SS" of a running time; below one second counts as 0.
QString formatRunning(qint64 seconds);

// Typed minutes, never negative: "h:mm", whole minutes with "m", or decimal hours with "," or ".".
// Nothing for any other text, and for minutes whose seconds would not fit 64 bits.
std::optional<qint64> parseDuration(QStringView text);

// The largest typed duration accepted, in minutes: its seconds still fit a signed 64-bit integer.
inline constexpr qint64 maxDurationMinutes = std::numeric_limits<qint64>::max() / 60;

// Labels and clock times in the zone of the day formatter.
// "Mo, 3. Mär"
QString shortDateLabel(Instant instant);
// "9:05"
QString clockTime(Instant instant);
// "Mo 03.03." in the year of `now`, "Fr 27.12.2024" in another; a text that is no day key unchanged.
QString formatDayLabel(const QString &dayKey, Instant now);
// "2024-03-05" as "05.03.2024"; a text without exactly three pieces between "-" unchanged.
QString germanDate(const QString &dayKey);
