#include "store/dayformatter.h"

#include <QDateTime>

using namespace std::chrono;

namespace dayFormatter {

namespace {

qint64 toMSecs(Instant instant)
{
    return floor<milliseconds>(instant.time_since_epoch()).count();
}

int digitAt(QStringView text, qsizetype index)
{
    const char16_t c = text[index].unicode();
    return c >= u'0' && c <= u'9' ? c - u'0' : -1;
}

bool readNumber(QStringView text, qsizetype index, int count, int &value)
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

void putDigits(char16_t *out, int value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        out[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
}

// Most lookups ask for the same day over and over (every tick, every entry of a day): remember the
// bounds of the last day found so the zone is consulted once per day.
struct DayCache
{
    qint64 startMs = 1;
    qint64 endMs = 0;
    QDate date;
};

} // namespace

const QTimeZone &timeZone()
{
    static const QTimeZone zone = [] {
        QTimeZone system = QTimeZone::systemTimeZone();
        return system.isValid() ? system : QTimeZone::utc();
    }();
    return zone;
}

QDate date(Instant instant)
{
    thread_local DayCache cache;
    const qint64 ms = toMSecs(instant);
    if (ms >= cache.startMs && ms < cache.endMs)
        return cache.date;
    const QTimeZone &zone = timeZone();
    const QDate found = QDateTime::fromMSecsSinceEpoch(ms, zone).date();
    const QDateTime start = found.startOfDay(zone);
    const QDateTime end = found.addDays(1).startOfDay(zone);
    if (start.isValid() && end.isValid()) {
        cache.startMs = start.toMSecsSinceEpoch();
        cache.endMs = end.toMSecsSinceEpoch();
        cache.date = found;
    }
    return found;
}

QString format(QDate date)
{
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return {};
    char16_t out[10];
    putDigits(out, date.year(), 4);
    out[4] = u'-';
    putDigits(out + 5, date.month(), 2);
    out[7] = u'-';
    putDigits(out + 8, date.day(), 2);
    return QString(reinterpret_cast<const QChar *>(out), 10);
}

QString format(Instant instant)
{
    return format(date(instant));
}

std::optional<QDate> readDate(QStringView dayKey)
{
    int y = 0, m = 0, d = 0;
    if (dayKey.size() != 10 || !readNumber(dayKey, 0, 4, y) || dayKey[4] != u'-' || !readNumber(dayKey, 5, 2, m) ||
        dayKey[7] != u'-' || !readNumber(dayKey, 8, 2, d))
        return std::nullopt;
    if (y < 1 || !QDate::isValid(y, m, d))
        return std::nullopt;
    return QDate(y, m, d);
}

std::optional<Instant> read(QStringView dayKey)
{
    const std::optional<QDate> day = readDate(dayKey);
    if (!day)
        return std::nullopt;
    return startOfDay(*day);
}

Instant startOfDay(QDate date)
{
    const QDateTime start = date.startOfDay(timeZone());
    if (!start.isValid())
        return Instant();
    return Instant(milliseconds(start.toMSecsSinceEpoch()));
}

} // namespace dayFormatter
