/*
 * Checks the calendar arithmetic behind the preset date ranges and the reading of typed German
 * dates, using fixed Berlin times instead of the real clock. Table rows supply a local time as
 * text, berlin() turns it into an Instant, and the expected days are compared as yyyy-MM-dd
 * strings. A last test chains the two halves: range days are written in German form and parsed
 * again. main() must set the time zone before the first test runs, since the expected days are
 * Berlin days.
 */
#include "store/durationtext.h"
#include "store/parseday.h"
#include "store/quickrange.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>

using OptDay = std::optional<QString>;

namespace {

// Reads "yyyy-MM-dd HH:mm" as Berlin wall time. The zone is named here, so the result does not
// depend on TZ, and the summer time offset comes with it: "2025-03-12 10:00" is 09:00 UTC, while
// the same hour in June is 08:00 UTC.
Instant berlin(const QString &text)
{
    // left(10) takes the date and mid(11) starts after the one separator character, so the text
    // needs the fixed width with leading zeros.
    const QDateTime local = QDateTime(QDate::fromString(text.left(10), u"yyyy-MM-dd"),
                                      QTime::fromString(text.mid(11), u"HH:mm"), QTimeZone("Europe/Berlin"));
    return Instant(std::chrono::milliseconds(local.toMSecsSinceEpoch()));
}

} // namespace

// QtTest runs the private slots in declaration order and feeds each test the rows of the slot with
// the same name plus _data. The class is declared in a .cpp file, so its moc output has to be
// included at the end.
class TestQuickRange : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rawValuesAndTitles();
    void range_data();
    void range();
    void parseDay_data();
    void parseDay();
    void germanDatesReadBack();
};

// Pins the raw numbers 0 to 5, the order of QuickRanges::all and the German titles to one another.
// Reordering the enum or the list alone breaks this test.
void TestQuickRange::rawValuesAndTitles()
{
    const QStringList titles{"Heute", "Gestern", "Diese Woche", "Letzte Woche", "Dieser Monat", "Letzter Monat"};
    for (int raw = 0; raw < 6; ++raw) {
        const std::optional<QuickRange> range = QuickRanges::fromRawValue(raw);
        QVERIFY(range);
        QCOMPARE(int(*range), raw);
        QCOMPARE(QuickRanges::all[raw], *range);
        QCOMPARE(QuickRanges::title(*range), titles[raw]);
    }
    QCOMPARE(QuickRanges::fromRawValue(-1), std::nullopt);
    QCOMPARE(QuickRanges::fromRawValue(6), std::nullopt);
    // The low 32 bits of this value are zero. Narrowing it to int before the range check would
    // turn it into 0, which is a valid raw value.
    QCOMPARE(QuickRanges::fromRawValue(qint64(1) << 32), std::nullopt);
}

void TestQuickRange::range_data()
{
    QTest::addColumn<Instant>("now");
    QTest::addColumn<int>("range");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    // Takes the enum but stores it as int, matching the column type; range() casts it back. The
    // expected last day is inclusive.
    const auto row = [](const char *name, const char *now, QuickRange range, const char *first, const char *last) {
        QTest::newRow(name) << berlin(now) << int(range) << QString(first) << QString(last);
    };
    using R = QuickRange;

    row("wednesday: today", "2025-03-12 10:00", R::today, "2025-03-12", "2025-03-12");
    row("wednesday: yesterday", "2025-03-12 10:00", R::yesterday, "2025-03-11", "2025-03-11");
    // Weeks run from Monday to Sunday, and the end may lie in the future: on Wednesday the 12th
    // the week is the 10th to the 16th.
    row("wednesday: this week", "2025-03-12 10:00", R::thisWeek, "2025-03-10", "2025-03-16");
    row("wednesday: last week", "2025-03-12 10:00", R::lastWeek, "2025-03-03", "2025-03-09");
    row("wednesday: this month", "2025-03-12 10:00", R::thisMonth, "2025-03-01", "2025-03-31");
    row("wednesday: last month", "2025-03-12 10:00", R::lastMonth, "2025-02-01", "2025-02-28");
    row("sunday late: still this week", "2025-03-16 23:59", R::thisWeek, "2025-03-10", "2025-03-16");
    row("sunday: last week", "2025-03-16 12:00", R::lastWeek, "2025-03-03", "2025-03-09");
    row("monday: yesterday is sunday", "2025-03-10 00:00", R::yesterday, "2025-03-09", "2025-03-09");
    row("monday: week starts today", "2025-03-10 00:00", R::thisWeek, "2025-03-10", "2025-03-16");
    row("week across new year", "2025-01-01 09:00", R::thisWeek, "2024-12-30", "2025-01-05");
    row("last week across new year", "2025-01-06 09:00", R::lastWeek, "2024-12-30", "2025-01-05");
    row("new year: yesterday", "2025-01-01 00:30", R::yesterday, "2024-12-31", "2024-12-31");
    row("31 march: this month", "2024-03-31 12:00", R::thisMonth, "2024-03-01", "2024-03-31");
    // February has no 31st, so going back a month from 31 March must not spill over into March
    // again.
    row("31 march: last month is a leap february", "2024-03-31 12:00", R::lastMonth, "2024-02-01", "2024-02-29");
    row("31 march: plain february", "2023-03-31 12:00", R::lastMonth, "2023-02-01", "2023-02-28");
    row("century leap year", "2000-03-15 12:00", R::lastMonth, "2000-02-01", "2000-02-29");
    row("leap day: this month", "2024-02-29 12:00", R::thisMonth, "2024-02-01", "2024-02-29");
    row("january: last month in the year before", "2025-01-15 12:00", R::lastMonth, "2024-12-01", "2024-12-31");
    row("31 may: last month has 30 days", "2025-05-31 12:00", R::lastMonth, "2025-04-01", "2025-04-30");
    row("spring change day: today", "2025-03-30 12:00", R::today, "2025-03-30", "2025-03-30");
    // 30 March 2025 has only 23 hours. Taking 24 hours from 00:30 on the 31st would land at 23:30
    // on the 29th, so yesterday has to be a calendar step.
    row("after spring change: yesterday", "2025-03-31 00:30", R::yesterday, "2025-03-30", "2025-03-30");
    row("after spring change: last week", "2025-03-31 00:30", R::lastWeek, "2025-03-24", "2025-03-30");
    row("week with the spring change", "2025-03-26 12:00", R::thisWeek, "2025-03-24", "2025-03-30");
    row("after autumn change: yesterday", "2025-10-27 00:30", R::yesterday, "2025-10-26", "2025-10-26");
    row("month with the autumn change", "2025-10-31 23:30", R::thisMonth, "2025-10-01", "2025-10-31");
    // This is still 23:30 UTC on 9 March, so a day taken from UTC would be one too early.
    row("just after local midnight", "2025-03-10 00:30", R::today, "2025-03-10", "2025-03-10");
}

void TestQuickRange::range()
{
    QFETCH(Instant, now);
    QFETCH(int, range);
    QFETCH(QString, first);
    QFETCH(QString, last);
    const auto days = QuickRanges::range(QuickRange(range), now);
    QCOMPARE(days.first, first);
    QCOMPARE(days.second, last);
}

void TestQuickRange::parseDay_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<OptDay>("day");
    // An empty optional stands for input that must be refused.
    const OptDay none;

    // parseDay() supplies a fixed now in June 2025, which is where the missing year comes from.
    QTest::newRow("day and month") << "5.3" << OptDay("2025-03-05");
    QTest::newRow("trailing point") << "5.3." << OptDay("2025-03-05");
    QTest::newRow("two-digit year") << "05.03.24" << OptDay("2024-03-05");
    QTest::newRow("four-digit year") << "5.3.2026" << OptDay("2026-03-05");
    QTest::newRow("leap day") << "29.2.2024" << OptDay("2024-02-29");
    // Years 0 to 99 count from 2000, so 99 gives 2099; from 100 on the number is the year itself.
    QTest::newRow("year 99 is 2099") << "1.1.99" << OptDay("2099-01-01");
    QTest::newRow("year 0 is 2000") << "1.1.0" << OptDay("2000-01-01");
    QTest::newRow("year 100 as written") << "1.1.100" << OptDay("0100-01-01");
    QTest::newRow("last four-digit year") << "31.12.9999" << OptDay("9999-12-31");
    // Blanks, tabs and no-break spaces are dropped at the ends only. A blank inside a piece or a
    // line break at the end is refused further down.
    QTest::newRow("blanks around") << QStringLiteral(" \t5.3.2025\u00A0") << OptDay("2025-03-05");
    QTest::newRow("signed pieces") << "+5.+3.2025" << OptDay("2025-03-05");
    QTest::newRow("leading zeros") << "005.0003.2025" << OptDay("2025-03-05");

    QTest::newRow("31 february") << "31.2.2025" << none;
    QTest::newRow("29 february outside a leap year") << "29.2.2025" << none;
    QTest::newRow("day zero") << "0.3.2025" << none;
    QTest::newRow("month 13") << "5.13.2025" << none;
    QTest::newRow("negative day") << "-1.3.2025" << none;
    QTest::newRow("lone number") << "5" << none;
    QTest::newRow("four pieces") << "5.3.2025.1" << none;
    QTest::newRow("empty day") << ".3.2025" << none;
    QTest::newRow("empty month") << "5..2025" << none;
    QTest::newRow("letter month") << "5.x.2025" << none;
    QTest::newRow("blank inside a piece") << "5. 3.2025" << none;
    QTest::newRow("blank before a point") << "5 .3.2025" << none;
    QTest::newRow("empty") << "" << none;
    QTest::newRow("line break around") << "5.3.2025\n" << none;
    QTest::newRow("dashes") << "2025-03-05" << none;
    // The number overflows a 64-bit integer and must be refused, not wrapped round to some day
    // that happens to exist.
    QTest::newRow("day beyond 64 bits") << "99999999999999999999.3.2025" << none;
    QTest::newRow("five-digit year") << "5.3.10000" << none;
    QTest::newRow("year far below zero") << "5.3.-5000" << none;
    QTest::newRow("year beyond 64 bits") << "5.3.99999999999999999999" << none;
}

void TestQuickRange::parseDay()
{
    QFETCH(QString, typed);
    QFETCH(OptDay, day);
    QCOMPARE(EntryQuery::parseDay(typed, berlin("2025-06-15 12:00")), day);
}

void TestQuickRange::germanDatesReadBack()
{
    // The entries window writes ranges with germanDate and reads its fields with parseDay.
    const Instant now = berlin("2025-06-15 12:00");
    // With 15 June 2025 as now, both ends of the six ranges fall in 2025. Day and month must not
    // change places on the way: 1 May has to come back as 2025-05-01.
    for (const QuickRange range : QuickRanges::all) {
        const auto [first, last] = QuickRanges::range(range, now);
        QCOMPARE(EntryQuery::parseDay(germanDate(first), now), OptDay(first));
        QCOMPARE(EntryQuery::parseDay(germanDate(last), now), OptDay(last));
    }
    // The year is taken in local time: just after New Year's midnight in Berlin it is still 2025 in UTC.
    QCOMPARE(EntryQuery::parseDay(u"1.1.", berlin("2026-01-01 00:30")), OptDay("2026-01-01"));
}

int main(int argc, char **argv)
{
    // Days follow the zone fixed on first use; pin it before anything reads it.
    qputenv("TZ", "Europe/Berlin");
    // qExec() returns 0 when no test failed, and that becomes the exit status of the program.
    TestQuickRange test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quickrange.moc"
