// The six preset date ranges of the entries window.
#pragma once

#include "store/instant.h"

#include <QString>

#include <array>
#include <optional>
#include <utility>

enum class QuickRange
{
    today = 0,
    yesterday = 1,
    thisWeek = 2,
    lastWeek = 3,
    thisMonth = 4,
    lastMonth = 5
};

namespace QuickRanges {

inline constexpr std::array<QuickRange, 6> all = {QuickRange::today,    QuickRange::yesterday, QuickRange::thisWeek,
                                                  QuickRange::lastWeek, QuickRange::thisMonth, QuickRange::lastMonth};

std::optional<QuickRange> fromRawValue(qint64 raw);

// "Heute", "Gestern", "Diese Woche", "Letzte Woche", "Dieser Monat", "Letzter Monat".
QString title(QuickRange range);

// First and last day key, both inclusive, around `now` in the day formatter's zone; weeks start on Monday.
std::pair<QString, QString> range(QuickRange range, Instant now);

} // namespace QuickRanges
