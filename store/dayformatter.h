// Day keys "yyyy-MM-dd" in the time zone that was in force when first used.
#pragma once

#include "store/instant.h"

#include <QDate>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace dayFormatter {

// The zone is fixed on first use for the rest of the process.
const QTimeZone &timeZone();

QString format(Instant instant);
QString format(QDate date);

// Local midnight of the day, or nothing for a text that is not a valid "yyyy-MM-dd".
std::optional<Instant> read(QStringView dayKey);
std::optional<QDate> readDate(QStringView dayKey);

QDate date(Instant instant);
Instant startOfDay(QDate date);

} // namespace dayFormatter
