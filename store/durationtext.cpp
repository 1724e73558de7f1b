/*
 * Turns second counts, instants and day keys into short German display text, and typed durations
 * back into numbers. Formatting takes seconds while parsing gives minutes, so a caller storing
 * parsed input must convert. parseDuration() tries minutes with a trailing "m", then "h:mm", then
 * decimal hours, and an absent result means the input was refused. Dates and clock times of
 * instants go through dayFormatter, so they follow its zone. The only state kept between calls is
 * a C locale created on first use.
 */
#include "store/durationtext.h"

#include "store/dayformatter.h"
#include "store/typedtext.h"

#include <QDateTime>
#include <QStringList>

#include <cerrno>
#include <cmath>
#include <locale.h>
#include <stdlib.h>

namespace {

constexpr const char16_t *weekdayNames[] = {u"So", u"Mo", u"Di", u"Mi", u"Do", u"Fr", u"Sa"};
constexpr const char16_t *monthNames[] = {u"Jan", u"Feb", u"Mär", u"Apr", u"Mai", u"Jun",
                                          u"Jul", u"Aug", u"Sep", u"Okt", u"Nov", u"Dez"};

QString weekdayName(QDate date)
{
    // QDate counts Monday 1 to Sunday 7; the table starts on Sunday.
    return QString::fromUtf16(weekdayNames[date.dayOfWeek() % 7]);
}

void appendTwoDigits(QString &text, qint64 value)
{
    // Holds for 0 to 99 only: a larger or negative value would give characters that are not
    // digits. The callers pass remainders of 60 or a minute.
    text.append(QChar(u'0' + char16_t(value / 10))).append(QChar(u'0' + char16_t(value % 10)));
}

// An optional sign, digits with an optional "." and fraction (at least one digit in all), and an
// optional exponent: the decimal notation of strtod in the POSIX locale, without hexadecimal forms.
bool isDecimalNotation(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto isDigit = [&](qsizetype k) { return k < n && text[k] >= u'0' && text[k] <= u'9'; };
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    for (; isDigit(i); ++i)
        ++digits;
    if (i < n && text[i] == u'.') {
        ++i;
        for (; isDigit(i); ++i)
            ++digits;
    }
    // Counts both sides of the point together, so "5." and ".5" pass while "." and a lone sign
    // fail.
    if (digits == 0)
        return false;
    // Only a small "e" is looked for, as parseDuration() has lowered the text before.
    if (i < n && text[i] == u'e') {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        if (!isDigit(i))
            return false;
        for (; isDigit(i); ++i) {
        }
    }
    return i == n;
}

// strtod in the "C" locale, whatever LC_NUMERIC the process runs with.
double readDecimal(const QByteArray &ascii)
{
    static const locale_t posix = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    // No end pointer is taken, so an unread rest would go unnoticed; isDecimalNotation() must have
    // accepted the whole text first.
    return strtod_l(ascii.constData(), nullptr, posix);
}

std::optional<qint64> minutesFromHours(double hours)
{
    // An exponent such as "1e999" passes the notation check but reads as infinity.
    if (!std::isfinite(hours) || hours < 0)
        return std::nullopt;
    const double minutes = std::round(hours * 60); // halves away from zero
    // The bound is 2^63. It must be tested before the cast, since converting a double outside the
    // 64-bit range is undefined.
    if (!(minutes < 9223372036854775808.0))
        return std::nullopt;
    const qint64 whole = qint64(minutes);
    if (whole > maxDurationMinutes)
        return std::nullopt;
    return whole;
}

} // namespace

QString formatDuration(qint64 seconds)
{
    // The magnitude as unsigned, so the smallest 64-bit value is formatted from 2^63.
    const quint64 magnitude = seconds < 0 ? 0 - quint64(seconds) : quint64(seconds);
    // Started minutes are dropped, not rounded: 3599 gives "0:59", and -59 gives "-0:00" with its
    // sign kept.
    const quint64 minutes = magnitude / 60;
    QString text;
    text.reserve(8);
    if (seconds < 0)
        text.append(u'-');
    text.append(QString::number(minutes / 60)).append(u':');
    appendTwoDigits(text, qint64(minutes % 60));
    return text;
}

QString formatRunning(qint64 seconds)
{
    // Negative totals show as "0:00:00"; 3725 gives "1:02" from formatDuration() and then ":05".
    const qint64 s = seconds < 1 ? 0 : seconds;
    QString text = formatDuration(s);
    text.append(u':');
    appendTwoDigits(text, s % 60);
    return text;
}

std::optional<qint64> parseDuration(QStringView typed)
{
    const QString text = TypedText::trimmedBlanks(typed).toString().toLower();
    if (text.isEmpty())
        return std::nullopt;

    // When no whole number precedes the "m", as in "1.5m", control falls through and the decimal
    // check refuses the letter.
    if (text.endsWith(u'm')) {
        if (const auto minutes = TypedText::parseWholeNumber(QStringView(text).chopped(1))) {
            if (*minutes < 0 || *minutes > maxDurationMinutes)
                return std::nullopt;
            return minutes;
        }
    }

    if (text.contains(u':')) {
        const QList<QStringView> pieces = QStringView(text).split(u':');
        if (pieces.size() != 2)
            return std::nullopt;
        // An empty hour part counts as zero, so ":45" is 45 minutes.
        const auto hours = pieces[0].isEmpty() ? std::optional<qint64>(0) : TypedText::parseWholeNumber(pieces[0]);
        const auto minutes = TypedText::parseWholeNumber(pieces[1]);
        if (!hours || !minutes || *hours < 0 || *minutes < 0 || *minutes > 59)
            return std::nullopt;
        // Dividing the limit instead of multiplying the hours keeps a huge hour count from
        // overflowing.
        if (*hours > (maxDurationMinutes - *minutes) / 60)
            return std::nullopt;
        return *hours * 60 + *minutes;
    }

    // A bare number means hours: "1,5" becomes "1.5" and gives 90 minutes.
    QString decimal = text;
    decimal.replace(u',', u'.');
    if (!isDecimalNotation(decimal))
        return std::nullopt;
    return minutesFromHours(readDecimal(decimal.toLatin1()));
}

QString shortDateLabel(Instant instant)
{
    const QDate date = dayFormatter::date(instant);
    QString text = weekdayName(date);
    text.append(u", ").append(QString::number(date.day())).append(u". ");
    const int month = date.month();
    if (month >= 1 && month <= 12)
        text.append(QString::fromUtf16(monthNames[month - 1]));
    return text;
}

QString clockTime(Instant instant)
{
    // Floor also moves instants before 1970 to the earlier millisecond, where truncation would
    // move them later.
    const qint64 msecs = std::chrono::floor<std::chrono::milliseconds>(instant).time_since_epoch().count();
    const QTime time = QDateTime::fromMSecsSinceEpoch(msecs, dayFormatter::timeZone()).time();
    const int hour = time.isValid() ? time.hour() : 0;
    const int minute = time.isValid() ? time.minute() : 0;
    QString text = QString::number(hour);
    text.append(u':');
    appendTwoDigits(text, minute);
    return text;
}

QString formatDayLabel(const QString &dayKey, Instant now)
{
    const std::optional<QDate> date = dayFormatter::readDate(dayKey);
    if (!date)
        return dayKey;
    // Day and month are taken from the key's own text, which keeps their leading zeros.
    const QStringList pieces = dayKey.split(u'-', Qt::SkipEmptyParts);
    if (pieces.size() < 3)
        return dayKey;
    QString text = weekdayName(*date);
    text.append(u' ').append(pieces[2]).append(u'.').append(pieces[1]).append(u'.');
    if (date->year() != dayFormatter::date(now).year())
        text.append(pieces[0]);
    return text;
}

QString germanDate(const QString &dayKey)
{
    // Only the number of non-empty pieces is checked, not the date: "2025-03-04" gives
    // "04.03.2025", and a key without exactly three pieces comes back unchanged.
    const QStringList pieces = dayKey.split(u'-', Qt::SkipEmptyParts);
    if (pieces.size() != 3)
        return dayKey;
    return pieces[2] + u'.' + pieces[1] + u'.' + pieces[0];
}
