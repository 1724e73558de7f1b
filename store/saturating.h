// Arithmetic on 64-bit seconds and minutes that stops at the limits instead of wrapping.
#pragma once

#include <QtGlobal>

#include <limits>

namespace Saturating {

inline qint64 add(qint64 a, qint64 b)
{
    qint64 result;
    if (!__builtin_add_overflow(a, b, &result))
        return result;
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

inline qint64 subtract(qint64 a, qint64 b)
{
    qint64 result;
    if (!__builtin_sub_overflow(a, b, &result))
        return result;
    return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

inline qint64 multiply(qint64 a, qint64 b)
{
    qint64 result;
    if (!__builtin_mul_overflow(a, b, &result))
        return result;
    return (a < 0) != (b < 0) ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

} // namespace Saturating
