/*
 * Checks the functions that turn seconds, instants and day keys into the German texts the user
 * reads, and typed text back into minutes. Most tests pair a table of inputs and expected results
 * with a slot that makes one call per row; formattedDurationsReadBack instead runs both directions
 * against each other. Instants are built from Berlin or UTC wall-clock texts, so a row can show
 * where the local day or hour differs from UTC. The process's time zone must be set before the
 * first label is made, which main() does.
 */
#include "store/durationtext.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>

#include <limits>

using OptMinutes = std::optional<qint64>;

namespace {

// A wall-clock time in Berlin, the zone the tests run in.
Instant berlin(const QString &text)
{
    // The text has the form "yyyy-MM-dd HH:mm:ss": the first 10 characters are the date, and the
    // time starts at 11, after the blank. "2025-03-03 10:00:00" gives 09:00 UTC.
    const QDateTime local = QDateTime(QDate::fromString(text.left(10), u"yyyy-MM-dd"),
                                      QTime::fromString(text.mid(11), u"HH:mm:ss"), QTimeZone("Europe/Berlin"));
    return Instant(std::chrono::milliseconds(local.toMSecsSinceEpoch()));
}

Instant utc(const QString &text)
{
    const QDateTime t = QDateTime::fromString(text, u"yyyy-MM-dd HH:mm:ss");
    // The parsed value is in local time, so only its date and time are taken over and read as UTC.
    // "2025-03-02 23:30:00" thus means 00:30 on 3 March in Berlin.
    return Instant(std::chrono::milliseconds(QDateTime(t.date(), t.time(), QTimeZone::utc()).toMSecsSinceEpoch()));
}

} // namespace

// The slots shortDateLabel, clockTime and germanDate bear the names of the functions they test, so
// those calls need a leading "::" or they would find the slot.
class TestDurationText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void format_data();
    void format();
    void running_data();
    void running();
    void parse_data();
    void parse();
    void formattedDurationsReadBack();
    void shortDateLabel_data();
    void shortDateLabel();
    void clockTime_data();
    void clockTime();
    void dayLabel_data();
    void dayLabel();
    void germanDate_data();
    void germanDate();
};

void TestDurationText::format_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0:00";
    QTest::newRow("under a minute truncates") << qint64(59) << "0:00";
    QTest::newRow("one minute") << qint64(60) << "0:01";
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds; the 5 seconds are dropped.
    QTest::newRow("seconds dropped, not rounded") << qint64(3725) << "1:02";
    QTest::newRow("ten hours") << qint64(36000) << "10:00";
    QTest::newRow("hours never capped") << qint64(360000) << "100:00";
    QTest::newRow("negative") << qint64(-3660) << "-1:01";
    // The sign comes from the seconds, not from the truncated minutes, which are 0 here.
    QTest::newRow("negative under a minute keeps sign") << qint64(-59) << "-0:00";
    // 9223372036854775807 seconds are 2562047788015215 hours and 1807 seconds, which is 30 full
    // minutes.
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "2562047788015215:30";
    // The magnitude is one more than the largest qint64, so negating the value in that type would
    // overflow.
    QTest::newRow("smallest, magnitude 2^63") << std::numeric_limits<qint64>::min() << "-2562047788015215:30";
}

void TestDurationText::format()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(formatDuration(seconds), text);
}

void TestDurationText::running_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("hours minutes seconds") << qint64(3725) << "1:02:05";
    QTest::newRow("zero") << qint64(0) << "0:00:00";
    QTest::newRow("under a minute") << qint64(59) << "0:00:59";
    // A running clock does not show a sign: values below zero are held at zero, unlike in
    // formatDuration.
    QTest::newRow("negative shows zero") << qint64(-5) << "0:00:00";
    QTest::newRow("hundred hours") << qint64(360001) << "100:00:01";
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "0:00:00";
}

void TestDurationText::running()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(formatRunning(seconds), text);
}

// Three forms are read: hours and minutes with a colon, whole minutes with "m", and decimal hours
// with comma or point. Anything else gives no value, so the caller can tell a typing error from
// zero minutes.
void TestDurationText::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptMinutes>("minutes");
    const OptMinutes none;

    QTest::newRow("h:mm") << "1:30" << OptMinutes(90);
    QTest::newRow("empty hours") << ":45" << OptMinutes(45);
    // The minute piece is a number, not a decimal part: 60 + 5 = 65, not 1:50.
    QTest::newRow("one-digit minutes") << "1:5" << OptMinutes(65);
    QTest::newRow("padded hours") << "01:30" << OptMinutes(90);
    QTest::newRow("signed pieces") << "+1:+30" << OptMinutes(90);
    QTest::newRow("minus zero hours") << "-0:30" << OptMinutes(30);
    QTest::newRow("minute unit") << "90m" << OptMinutes(90);
    QTest::newRow("upper-case unit") << "90M" << OptMinutes(90);
    QTest::newRow("zero minutes") << "0m" << OptMinutes(0);
    QTest::newRow("decimal comma") << "1,5" << OptMinutes(90);
    QTest::newRow("decimal point") << "1.5" << OptMinutes(90);
    QTest::newRow("quarter") << "0,25" << OptMinutes(15);
    QTest::newRow("leading comma") << ",5" << OptMinutes(30);
    QTest::newRow("trailing comma") << "1," << OptMinutes(60);
    QTest::newRow("whole hours") << "2" << OptMinutes(120);
    QTest::newRow("exponent") << "1e1" << OptMinutes(600);
    QTest::newRow("upper-case exponent") << "1E1" << OptMinutes(600);
    // 0.025 hours are 1.5 minutes, stored as 2. The next row does the same with 7.5 and 8.
    QTest::newRow("half minute rounds up") << "0,025" << OptMinutes(2);
    QTest::newRow("7.5 minutes round up") << "0,125" << OptMinutes(8);
    QTest::newRow("blanks and tab around") << " \t1:30  " << OptMinutes(90);
    QTest::newRow("unicode spaces around") << QStringLiteral("\u00A01:30\u2003") << OptMinutes(90);
    // Times 60 this is 9223372036854775800 seconds, 7 below the largest qint64, so no further
    // minute fits.
    QTest::newRow("largest minutes") << "153722867280912930m" << OptMinutes(153722867280912930);
    QTest::newRow("largest h:mm") << "2562047788015215:30" << OptMinutes(153722867280912930);
    QTest::newRow("large decimal") << "1e15" << OptMinutes(60000000000000000);

    QTest::newRow("empty") << "" << none;
    QTest::newRow("blanks only") << "   " << none;
    QTest::newRow("negative hours") << "-1" << none;
    QTest::newRow("negative minutes") << "-5m" << none;
    QTest::newRow("negative fraction") << "-0,5" << none;
    // Minutes from 60 on are refused and not carried over into the hours.
    QTest::newRow("60 minutes") << "1:60" << none;
    QTest::newRow("missing minutes") << "1:" << none;
    QTest::newRow("three pieces") << "1:30:00" << none;
    QTest::newRow("negative minute piece") << "1:-5" << none;
    QTest::newRow("unit on h:mm") << "1:30m" << none;
    QTest::newRow("blank before unit") << "90 m" << none;
    QTest::newRow("decimal with unit") << "1.5m" << none;
    QTest::newRow("unit alone") << "m" << none;
    QTest::newRow("hour unit") << "1h" << none;
    QTest::newRow("letters") << "abc" << none;
    QTest::newRow("lone point") << "." << none;
    QTest::newRow("two points") << "1.2.3" << none;
    QTest::newRow("exponent without digits") << "1e" << none;
    QTest::newRow("hexadecimal") << "0x10" << none;
    // Blanks, tabs and Unicode spaces around the text are dropped, but line breaks are not.
    // QString::trimmed() alone would remove both and let these three rows through.
    QTest::newRow("line break before") << "\n1:30" << none;
    QTest::newRow("line break after") << "1:30\n" << none;
    QTest::newRow("line break in decimal") << "1.5\r" << none;
    QTest::newRow("infinity") << "inf" << none;
    QTest::newRow("infinity upper case") << "INFINITY" << none;
    QTest::newRow("nan") << "nan" << none;
    QTest::newRow("nan mixed case") << "NaN" << none;
    QTest::newRow("overflowing double") << "1e400" << none;
    // One minute above the limit. The number itself fits in 64 bits, but its seconds,
    // 9223372036854775860, do not.
    QTest::newRow("minutes beyond 64-bit seconds") << "153722867280912931m" << none;
    QTest::newRow("minutes beyond 64 bits") << "99999999999999999999m" << none;
    QTest::newRow("h:mm beyond 64-bit seconds") << "2562047788015215:31" << none;
    QTest::newRow("hours beyond 64 bits") << "99999999999999999999:00" << none;
    // 1e17 hours are 6e18 minutes, which would still fit in 64 bits; the 3.6e20 seconds do not.
    // The limit therefore has to be checked against seconds.
    QTest::newRow("decimal beyond 64-bit seconds") << "1e17" << none;
}

void TestDurationText::parse()
{
    QFETCH(QString, text);
    QFETCH(OptMinutes, minutes);
    QCOMPARE(parseDuration(text), minutes);
}

void TestDurationText::formattedDurationsReadBack()
{
    // The task form shows a time with formatDuration and reads the field back with parseDuration.
    for (const qint64 minutes : {qint64(0), qint64(1), qint64(59), qint64(60), qint64(61), qint64(599), qint64(6000),
                                 qint64(123456789), maxDurationMinutes}) {
        // Opening and saving the form without a change must keep the minutes, up to the largest
        // duration that can be entered.
        QCOMPARE(parseDuration(formatDuration(minutes * 60)), OptMinutes(minutes));
        // The last second that still shows the same minute: for 1 minute that is 119, shown as
        // 0:01. For the largest duration, adding 59 would overflow, so the largest qint64 takes
        // its place.
        const qint64 lastSecond = minutes < maxDurationMinutes ? minutes * 60 + 59 : std::numeric_limits<qint64>::max();
        QCOMPARE(parseDuration(formatDuration(lastSecond)), OptMinutes(minutes));
    }
}

void TestDurationText::shortDateLabel_data()
{
    QTest::addColumn<Instant>("instant");
    QTest::addColumn<QString>("label");
    QTest::newRow("monday in march") << berlin("2025-03-03 10:00:00") << "Mo, 3. Mär";
    QTest::newRow("sunday in january") << berlin("2025-01-05 23:59:59") << "So, 5. Jan";
    QTest::newRow("saturday in may") << berlin("2025-05-31 12:00:00") << "Sa, 31. Mai";
    QTest::newRow("october") << berlin("2025-10-01 00:00:00") << "Mi, 1. Okt";
    QTest::newRow("december") << berlin("2025-12-25 08:00:00") << "Do, 25. Dez";
    // 23:30 UTC on Sunday is 00:30 on Monday in Berlin, and the label follows the local day.
    QTest::newRow("local day, not UTC") << utc("2025-03-02 23:30:00") << "Mo, 3. Mär";
}

void TestDurationText::shortDateLabel()
{
    QFETCH(Instant, instant);
    QFETCH(QString, label);
    QCOMPARE(::shortDateLabel(instant), label);
}

void TestDurationText::clockTime_data()
{
    QTest::addColumn<Instant>("instant");
    QTest::addColumn<QString>("text");
    QTest::newRow("morning") << berlin("2025-03-03 09:05:00") << "9:05";
    QTest::newRow("afternoon") << berlin("2025-03-03 14:30:59") << "14:30";
    QTest::newRow("midnight") << berlin("2025-03-03 00:00:00") << "0:00";
    // 00:00:59.999999 still belongs to minute 0: the time is cut off, not rounded up to 0:01.
    QTest::newRow("last microsecond of a minute")
        << berlin("2025-03-03 00:00:59") + std::chrono::microseconds(999999) << "0:00";
    QTest::newRow("summer time") << utc("2025-07-01 12:00:00") << "14:00";
    // On this day the clocks jump from 2:00 to 3:00 at 01:00 UTC. So 01:30 UTC is 3:30, while
    // 00:59 UTC in the next row is still 1:59.
    QTest::newRow("after the spring change") << utc("2025-03-30 01:30:00") << "3:30";
    QTest::newRow("before the spring change") << utc("2025-03-30 00:59:00") << "1:59";
}

void TestDurationText::clockTime()
{
    QFETCH(Instant, instant);
    QFETCH(QString, text);
    QCOMPARE(::clockTime(instant), text);
}

// The year is left out when the key lies in the same year as "now", which is passed in so that the
// rows do not depend on the day they run.
void TestDurationText::dayLabel_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<Instant>("now");
    QTest::addColumn<QString>("label");
    const Instant in2025 = berlin("2025-06-15 12:00:00");
    QTest::newRow("current year: no year") << "2025-03-03" << in2025 << "Mo 03.03.";
    QTest::newRow("other year") << "2024-12-27" << in2025 << "Fr 27.12.2024";
    QTest::newRow("future year") << "2026-01-01" << in2025 << "Do 01.01.2026";
    QTest::newRow("sunday") << "2025-03-09" << in2025 << "So 09.03.";
    // At this "now" it is already 00:30 on 1 January 2026 in Berlin, so 2025 counts as another
    // year and is written out.
    QTest::newRow("year taken in local time") << "2025-12-31" << utc("2025-12-31 23:30:00") << "Mi 31.12.2025";
    QTest::newRow("empty text unchanged") << "" << in2025 << "";
    QTest::newRow("no day key unchanged") << "gestern" << in2025 << "gestern";
    // The text has the shape of a key, but February has no 30th day, so it is returned as it came.
    QTest::newRow("impossible day unchanged") << "2025-02-30" << in2025 << "2025-02-30";
}

void TestDurationText::dayLabel()
{
    QFETCH(QString, key);
    QFETCH(Instant, now);
    QFETCH(QString, label);
    QCOMPARE(formatDayLabel(key, now), label);
}

// The key is split at "-" and empty pieces are skipped; exactly three pieces are put together in
// reverse order with points. With any other count the text comes back unchanged, so a date that is
// already German passes through.
void TestDurationText::germanDate_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("day key") << "2024-03-05"
                             << "05.03.2024";
    QTest::newRow("doubled separator counts once") << "2024--03-05"
                                                   << "05.03.2024";
    QTest::newRow("separators at the ends dropped") << "-2024-03-05-"
                                                    << "05.03.2024";
    QTest::newRow("two pieces unchanged") << "2024-03"
                                          << "2024-03";
    QTest::newRow("four pieces unchanged") << "2024-03-05-01"
                                           << "2024-03-05-01";
    QTest::newRow("empty unchanged") << ""
                                     << "";
    QTest::newRow("german date unchanged") << "05.03.2024"
                                           << "05.03.2024";
}

void TestDurationText::germanDate()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QCOMPARE(::germanDate(key), text);
}

// Written by hand instead of with QTEST_MAIN, because the zone has to be set before the tests
// start. qExec returns a value other than 0 when a test fails, which becomes the exit code.
int main(int argc, char **argv)
{
    // Labels and clock times follow the zone fixed on first use; pin it before anything reads it.
    qputenv("TZ", "Europe/Berlin");
    TestDurationText test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_durationtext.moc"
