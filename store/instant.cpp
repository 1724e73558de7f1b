/*
 * Converts instants from the clock, from seconds since the epoch, and to and from stored text.
 * Writing fills a fixed buffer, with the time of day at fixed offsets behind the day. Reading
 * moves an index past each part it accepts, adding that part to the result, and gives up at the
 * first part that does not fit.
 */
#include "store/instant.h"

#include "store/decimalfields.h"

#include <cmath>

using namespace std::chrono;
using namespace DecimalFields;

namespace {

// 0001-01-01 00:00:00 and 9999-12-31 23:59:59 UTC.
constexpr double minStorableSeconds = -62135596800.0;
constexpr double maxStorableSeconds = 253402300799.0;

} // namespace

Instant systemNow()
{
    return time_point_cast<microseconds>(system_clock::now());
}

bool isStorableSeconds(double secondsSinceEpoch)
{
    // The upper bound is open and one second further, so 253402300799.5, still within the year
    // 9999, is accepted. isfinite() turns away NaN and the infinities.
    return std::isfinite(secondsSinceEpoch) && secondsSinceEpoch >= minStorableSeconds &&
           secondsSinceEpoch < maxStorableSeconds + 1.0;
}

// Within the storable range the product stays below about 2.6e17 and fits 64 bits; outside what a
// 64-bit integer holds, llround() has no defined result.
Instant instantFromSeconds(double secondsSinceEpoch)
{
    // Rounding to the microsecond keeps e.g. 1741305600.123 (not exact in binary) at .123.
    return Instant(microseconds(std::llround(secondsSinceEpoch * 1e6)));
}

QString storedInstant(Instant instant)
{
    // Rounding down matters before 1970: one microsecond before the epoch becomes 1969-12-31
    // 23:59:59.999, and msOfDay stays between 0 and 86399999.
    const auto ms = floor<milliseconds>(instant.time_since_epoch());
    const auto day = floor<days>(sys_time<milliseconds>(ms));
    const year_month_day ymd(day);
    const int year = int(ymd.year());
    const qint64 msOfDay = (ms - day.time_since_epoch()).count();

    char16_t out[23];
    out[10] = u' ';
    // For example 45296789 ms of the day are written as 12:34:56.789.
    putDigits(out + 11, int(msOfDay / 3600000), 2);
    out[13] = u':';
    putDigits(out + 14, int(msOfDay / 60000 % 60), 2);
    out[16] = u':';
    putDigits(out + 17, int(msOfDay / 1000 % 60), 2);
    out[19] = u'.';
    putDigits(out + 20, int(msOfDay % 1000), 3);
    // Such a year does not fit the ten places for the day, so only the 13 characters from the
    // space onwards are taken from the buffer.
    if (year < 0 || year > 9999) {
        return QString::asprintf("%d-%02u-%02u", year, unsigned(ymd.month()), unsigned(ymd.day())) +
               QStringView(out + 10, 13);
    }
    putDay(out, year, int(unsigned(ymd.month())), int(unsigned(ymd.day())));
    return QString(reinterpret_cast<const QChar *>(out), 23);
}

std::optional<Instant> parseStoredInstant(QStringView text)
{
    int y = 0, mo = 0, d = 0;
    if (!readDay(text, y, mo, d))
        return std::nullopt;
    // Catches days that the calendar lacks, such as February 30.
    const year_month_day ymd{year(y), month(unsigned(mo)), day(unsigned(d))};
    if (!ymd.ok())
        return std::nullopt;
    Instant result = time_point_cast<microseconds>(sys_days(ymd));

    qsizetype i = 10;
    if (i == text.size())
        return result;
    if (!charAt(text, i, u' ') && !charAt(text, i, u'T'))
        return std::nullopt;
    ++i;

    int h = 0, mi = 0;
    if (!readNumber(text, i, 2, h) || !charAt(text, i + 2, u':') || !readNumber(text, i + 3, 2, mi) || h > 23 ||
        mi > 59)
        return std::nullopt;
    i += 5;
    result += hours(h) + minutes(mi);

    if (charAt(text, i, u':')) {
        int s = 0;
        if (!readNumber(text, i + 1, 2, s) || s > 59)
            return std::nullopt;
        i += 3;
        result += seconds(s);
        if (charAt(text, i, u'.')) {
            ++i;
            int count = 0, fraction = 0;
            for (int digit = digitAt(text, i); digit >= 0; digit = digitAt(text, ++i)) {
                if (count < 3)
                    fraction = fraction * 10 + digit;
                ++count;
            }
            if (count == 0)
                return std::nullopt;
            // Pads short fractions to milliseconds: ".5" becomes 500, while ".123987" has stopped
            // at 123. Ignored digits still count, so only a dot without digits is refused.
            for (int k = count; k < 3; ++k)
                fraction *= 10;
            result += milliseconds(fraction);
        }
    }

    if (charAt(text, i, u'Z')) {
        ++i;
    } else if (charAt(text, i, u'+') || charAt(text, i, u'-')) {
        const bool ahead = charAt(text, i, u'+');
        int oh = 0, om = 0;
        if (!readNumber(text, i + 1, 2, oh) || !charAt(text, i + 3, u':') || !readNumber(text, i + 4, 2, om) ||
            oh > 23 || om > 59)
            return std::nullopt;
        i += 6;
        const minutes offset = hours(oh) + minutes(om);
        // Local time ahead of UTC is later on the clock, so 10:00+02:00 becomes 08:00 UTC.
        result -= ahead ? offset : -offset;
    }
    // Leftover text makes the whole invalid, even after a good time.
    if (i != text.size())
        return std::nullopt;
    return result;
}
