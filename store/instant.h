// Instants: points in time in UTC, and their stored text form "yyyy-MM-dd HH:mm:ss.SSS".
#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

using Instant = std::chrono::sys_time<std::chrono::microseconds>;
using Clock = std::function<Instant()>;

Instant systemNow();

// Seconds since the Unix epoch (may carry a fraction) as an instant, to the nearest microsecond.
// The value must be finite and within the years 1 to 9999; see isStorableSeconds().
Instant instantFromSeconds(double secondsSinceEpoch);
bool isStorableSeconds(double secondsSinceEpoch);

// "yyyy-MM-dd HH:mm:ss.SSS" in UTC, the fraction cut (towards the past) to whole milliseconds.
QString storedInstant(Instant instant);

// Reads a stored instant: "YYYY-MM-DD", optionally " " or "T" and "HH:MM", ":SS", ".fraction",
// then (after the time) optionally "Z" or "+HH:MM"/"-HH:MM". Without a zone the text is UTC,
// without a time it is midnight UTC. Fraction digits after the third are ignored.
std::optional<Instant> parseStoredInstant(QStringView text);
