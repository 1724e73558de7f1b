/*
 * Trims, compares and parses typed text without changing the caller's string. trimmedBlanks()
 * returns a view, so the text behind it must outlive the result. parseWholeNumber() does not trim:
 * a blank anywhere makes it fail.
 */
#include "store/typedtext.h"

#include <limits>

namespace TypedText {

bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

bool sameText(const QString &a, const QString &b)
{
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

QStringView trimmedBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    // `end > begin` stops the loop on all-blank text, which gives an empty view.
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

std::optional<qint64> parseWholeNumber(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        text = text.sliced(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    // Accumulate the magnitude unsigned, so the smallest value fits as well.
    const quint64 limit =
        negative ? quint64(std::numeric_limits<qint64>::max()) + 1 : quint64(std::numeric_limits<qint64>::max());
    quint64 magnitude = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < u'0' || u > u'9')
            return std::nullopt;
        const quint64 digit = u - u'0';
        // Tested before multiplying, so nothing wraps: after 922337203685477580, a positive number
        // may end in 7 but not 8.
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    // Negated while unsigned, so a magnitude of 2^63 becomes the smallest value without signed
    // overflow.
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}

} // namespace TypedText
