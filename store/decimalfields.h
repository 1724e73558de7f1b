// The fixed-width decimal fields of stored texts: day keys "yyyy-MM-dd" and instants.
#pragma once

#include <QStringView>

namespace DecimalFields {

// The ASCII digit at `index` as a number; -1 for any other character and past the end.
inline int digitAt(QStringView text, qsizetype index)
{
    if (index >= text.size())
        return -1;
    const char16_t c = text[index].unicode();
    return c >= u'0' && c <= u'9' ? c - u'0' : -1;
}

inline bool charAt(QStringView text, qsizetype index, char16_t c)
{
    return index < text.size() && text[index].unicode() == c;
}

// Exactly `count` decimal digits at `index`.
inline bool readNumber(QStringView text, qsizetype index, int count, int &value)
{
    value = 0;
    for (int i = 0; i < count; ++i) {
        const int digit = digitAt(text, index + i);
        if (digit < 0)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

// The last `count` decimal digits of a value that is not negative, zero-padded.
inline void putDigits(char16_t *out, int value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        out[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
}

// "yyyy-MM-dd" at the start of the text, as numbers; not checked for a valid date.
inline bool readDay(QStringView text, int &year, int &month, int &day)
{
    return readNumber(text, 0, 4, year) && charAt(text, 4, u'-') && readNumber(text, 5, 2, month) &&
           charAt(text, 7, u'-') && readNumber(text, 8, 2, day);
}

// "yyyy-MM-dd" into the first ten units of `out`; the year must lie within 0 to 9999.
inline void putDay(char16_t *out, int year, int month, int day)
{
    putDigits(out, year, 4);
    out[4] = u'-';
    putDigits(out + 5, month, 2);
    out[7] = u'-';
    putDigits(out + 8, day, 2);
}

} // namespace DecimalFields
