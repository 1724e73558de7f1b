// Reading a day typed in German order ("5.3.", "05.03.24", "5.3.2026") into a day key.
#pragma once

#include "store/instant.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace EntryQuery {

// Day and month, optionally a year (below 100: 20yy; missing or empty: the year of `now`), separated by
// points, blanks around the text allowed. Nothing for an impossible date or a year outside 1 to 9999.
std::optional<QString> parseDay(QStringView typed, Instant now);

} // namespace EntryQuery
