/*
 * Turns a typed day of two or three parts separated by dots into a day key, or into nothing when
 * it is no real date.
 */
#include "store/parseday.h"

#include "store/dayformatter.h"
#include "store/typedtext.h"

#include <QDate>
#include <QList>

namespace EntryQuery {

std::optional<QString> parseDay(QStringView typed, Instant now)
{
    // "5.3." splits into "5", "3" and an empty third piece, which counts as no year.
    const QList<QStringView> pieces = TypedText::trimmedBlanks(typed).split(u'.');
    if (pieces.size() < 2 || pieces.size() > 3 || pieces[0].isEmpty())
        return std::nullopt;
    const std::optional<qint64> day = TypedText::parseWholeNumber(pieces[0]);
    const std::optional<qint64> month = TypedText::parseWholeNumber(pieces[1]);
    if (!day || !month)
        return std::nullopt;

    qint64 year = 0;
    if (pieces.size() == 2 || pieces[2].isEmpty()) {
        // The current year, even if the day lies ahead: "31.12." typed in January means the coming
        // December.
        year = dayFormatter::date(now).year();
    } else {
        const std::optional<qint64> written = TypedText::parseWholeNumber(pieces[2]);
        if (!written)
            return std::nullopt;
        // 24 becomes 2024 and 99 becomes 2099, but 100 stays the year 100.
        year = *written < 100 ? *written + 2000 : *written;
    }

    // Day keys sort as text only with four-digit years.
    if (year < 1 || year > 9999 || *month < 1 || *month > 12 || *day < 1 || *day > 31)
        return std::nullopt;
    const QDate date{int(year), int(*month), int(*day)};
    if (!date.isValid()) // 31.02 and 29.02 outside leap years
        return std::nullopt;
    return dayFormatter::format(date);
}

} // namespace EntryQuery
