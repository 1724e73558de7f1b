// Instants: points in time in UTC, and their stored text form "yyyy-MM-dd HH:mm:ss.SSS".
#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

using Instant = std::chrono::sys_time<std::chrono::microseconds>;
using Clock = std::function<Instant()>;

Instant systemNow();

// Whole seconds since the Unix epoch as an instant.
Instant instantFromSeconds(double secondsSinceEpoch);

// "yyyy-MM-dd HH:mm:ss.SSS" in UTC, the fraction cut to whole milliseconds.
QString storedInstant(Instant instant);

// Reads a stored instant: "YYYY-MM-DD", optionally " " or "T" and "HH:MM", ":SS", ".fraction",
// then optionally "Z" or "+HH:MM"/"-HH:MM". Without a zone the text is UTC.
std::optional<Instant> parseStoredInstant(QStringView text);
