// Records, stored instants and day keys.
#include "store/dayformatter.h"
#include "store/instant.h"
#include "store/records.h"

#include <QTest>

#include <optional>

using namespace std::chrono;

namespace {

// Builds an instant from UTC calendar fields with no zone involved, down to the microsecond:
// utc(2025, 3, 7, 7, 30, 0, 123400) is 07:30:00.1234. Fields left out are zero, so a bare date
// means midnight UTC.
Instant utc(int y, unsigned m, unsigned d, int h = 0, int mi = 0, int s = 0, qint64 micros = 0)
{
    return time_point_cast<microseconds>(sys_days(year(y) / month(m) / day(d))) + hours(h) + minutes(mi) + seconds(s) +
           microseconds(micros);
}

QString parsed(const QString &text)
{
    const std::optional<Instant> instant = parseStoredInstant(text);
    return instant ? storedInstant(*instant) : QStringLiteral("<none>");
}

} // namespace

// The tests cover three layers: the UTC text form of instants, the trimming, equality and
// durations of records, and the local day keys. The _data slots hold the cases for the test of the
// same name. The zone test is declared last and so runs last, because it changes TZ while the
// process is running.
class TestRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storedInstantRoundTrip_data();
    void storedInstantRoundTrip();
    void parseAccepted_data();
    void parseAccepted();
    void parseRejected_data();
    void parseRejected();
    void instantFromSeconds_data();
    void instantFromSeconds();

    void trimmed_data();
    void trimmed();
    void trimmedNormalisesToNfc();
    void absentAndEmptyOrderNumberDiffer();
    void seconds_data();
    void seconds();

    void dayKeyFormat_data();
    void dayKeyFormat();
    void dayKeyRead_data();
    void dayKeyRead();
    void dayKeyZoneFixedAtFirstUse();
};

// The text keeps milliseconds while an Instant holds microseconds, so the value read back may
// differ from the one written. The third column holds that shortened value: 123400 µs is written
// as .123 and returns as 123000 µs.
void TestRecords::storedInstantRoundTrip_data()
{
    QTest::addColumn<Instant>("instant");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Instant>("readBack");

    // 08:30:00.1234 local in UTC+1.
    QTest::newRow("fraction cut, not rounded")
        << utc(2025, 3, 7, 7, 30, 0, 123400) << "2025-03-07 07:30:00.123" << utc(2025, 3, 7, 7, 30, 0, 123000);
    QTest::newRow("12:00:00.9999 stays at .999")
        << utc(2025, 3, 7, 12, 0, 0, 999900) << "2025-03-07 12:00:00.999" << utc(2025, 3, 7, 12, 0, 0, 999000);
    QTest::newRow("whole second") << utc(2025, 3, 7, 23, 59, 59) << "2025-03-07 23:59:59.000"
                                  << utc(2025, 3, 7, 23, 59, 59);
    // 4000 µs are 4 ms, which must be padded to .004; without the zeros the text would read as .4,
    // or 400 ms.
    QTest::newRow("leap day") << utc(2024, 2, 29, 1, 2, 3, 4000) << "2024-02-29 01:02:03.004"
                              << utc(2024, 2, 29, 1, 2, 3, 4000);
    // Half a millisecond before the epoch must become -1 ms. Cutting towards zero would give 0 and
    // move the instant forward to 1970.
    QTest::newRow("before 1970 cuts towards the past")
        << Instant(microseconds(-500)) << "1969-12-31 23:59:59.999" << Instant(milliseconds(-1));
    QTest::newRow("epoch") << Instant() << "1970-01-01 00:00:00.000" << Instant();
    // Years are padded to four digits. This row and the one for year 9999 mark both ends of the
    // range tested here.
    QTest::newRow("year 1") << utc(1, 1, 1) << "0001-01-01 00:00:00.000" << utc(1, 1, 1);
    QTest::newRow("year 9999") << utc(9999, 12, 31, 23, 59, 59, 999000) << "9999-12-31 23:59:59.999"
                               << utc(9999, 12, 31, 23, 59, 59, 999000);
}

void TestRecords::storedInstantRoundTrip()
{
    QFETCH(Instant, instant);
    QFETCH(QString, text);
    QFETCH(Instant, readBack);
    QCOMPARE(storedInstant(instant), text);
    const std::optional<Instant> back = parseStoredInstant(text);
    // QVERIFY leaves the function when it fails, so the optional is not dereferenced while empty.
    QVERIFY(back.has_value());
    // Comparing the raw counts makes a failure print two microsecond numbers.
    QCOMPARE(back->time_since_epoch().count(), readBack.time_since_epoch().count());
}

// Inputs that are shorter than the stored form, or carry a zone, must still lead to one exact
// stored text. Missing time fields count as zero and a missing zone means UTC.
void TestRecords::parseAccepted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");

    const QString midnight = QStringLiteral("2025-03-07 00:00:00.000");
    QTest::newRow("stored form") << "2025-03-07 00:00:00.000" << midnight;
    QTest::newRow("T and minutes") << "2025-03-07T00:00" << midnight;
    QTest::newRow("date only") << "2025-03-07" << midnight;
    QTest::newRow("blank and minutes") << "2025-03-07 00:00" << midnight;
    QTest::newRow("seconds") << "2025-03-07 00:00:00" << midnight;
    // The offset is subtracted to reach UTC: 01:00 at +01:00 is 00:00.
    QTest::newRow("zone +01:00") << "2025-03-07 01:00:00+01:00" << midnight;
    // A negative offset is added: 19:30 plus 4:30 is midnight, already on the next day.
    QTest::newRow("zone -04:30 after minutes") << "2025-03-06T19:30-04:30" << midnight;
    QTest::newRow("zone Z after fraction") << "2025-03-07T00:00:00.000Z" << midnight;
    QTest::newRow("zone Z after minutes") << "2025-03-07 00:00Z" << midnight;
    // Fraction digits count from the left, so .5 is 500 ms and not 5 ms.
    QTest::newRow("one fraction digit is hundreds") << "2025-03-07 12:00:00.5"
                                                    << "2025-03-07 12:00:00.500";
    QTest::newRow("two fraction digits are tens") << "2025-03-07 12:00:00.12"
                                                  << "2025-03-07 12:00:00.120";
    // Digits past the third are dropped as in writing; rounding would carry this into 12:00:01.
    QTest::newRow("digits after the third are cut") << "2025-03-07 12:00:00.9999999"
                                                    << "2025-03-07 12:00:00.999";
    // Applying the offset has to carry into the date: 00:30 less two hours is 22:30 on the day
    // before. The next row does the same forwards across a year end.
    QTest::newRow("zone crosses the day") << "2025-03-07 00:30:00+02:00"
                                          << "2025-03-06 22:30:00.000";
    QTest::newRow("zone crosses the year") << "2024-12-31 23:30-01:00"
                                           << "2025-01-01 00:30:00.000";
    QTest::newRow("leap day") << "2024-02-29"
                              << "2024-02-29 00:00:00.000";
    QTest::newRow("before 1970") << "1969-12-31 23:59:59.999"
                                 << "1969-12-31 23:59:59.999";
}

void TestRecords::parseAccepted()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QCOMPARE(parsed(text), stored);
}

// The whole text has to match. Impossible dates are refused instead of rolled over, so 30 February
// does not become 2 March.
void TestRecords::parseRejected_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("German order") << "07.03.2025";
    QTest::newRow("empty") << "";
    QTest::newRow("time without date") << "12:00:00";
    QTest::newRow("one-digit month") << "2025-3-07";
    QTest::newRow("30 February") << "2025-02-30";
    QTest::newRow("29 February of a common year") << "2025-02-29";
    QTest::newRow("month 13") << "2025-13-01";
    QTest::newRow("hour 24") << "2025-03-07 24:00";
    QTest::newRow("minute 60") << "2025-03-07 12:60";
    // Leap seconds are not accepted; seconds end at 59.
    QTest::newRow("second 60") << "2025-03-07 12:00:60";
    QTest::newRow("hour only") << "2025-03-07 12";
    QTest::newRow("point without digits") << "2025-03-07 12:00:00.";
    // A fraction needs seconds before it, and a zone needs at least hours and minutes, as the next
    // row shows.
    QTest::newRow("fraction after minutes") << "2025-03-07 12:00.5";
    QTest::newRow("zone after the date") << "2025-03-07Z";
    QTest::newRow("zone without colon") << "2025-03-07 12:00:00+0100";
    QTest::newRow("zone without minutes") << "2025-03-07 12:00:00+01";
    QTest::newRow("lower-case z") << "2025-03-07 12:00z";
    QTest::newRow("lower-case t") << "2025-03-07t12:00";
    // The parser does not trim, so a blank at either end is enough for a refusal.
    QTest::newRow("trailing blank") << "2025-03-07 12:00 ";
    QTest::newRow("leading blank") << " 2025-03-07";
    QTest::newRow("trailing text") << "2025-03-07 12:00:00.123abc";
    QTest::newRow("trailing blank after date") << "2025-03-07 ";
    // These characters are decimal digits in Unicode, but only ASCII digits may count. A check
    // that asks for any Unicode digit would let them through.
    QTest::newRow("full-width digits") << QString::fromUtf8("２０２５-03-07");
}

void TestRecords::parseRejected()
{
    QFETCH(QString, text);
    QCOMPARE(parsed(text), QStringLiteral("<none>"));
}

void TestRecords::instantFromSeconds_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("stored");
    QTest::newRow("midnight 2025-03-07") << 1741305600.0 << "2025-03-07 00:00:00.000";
    // Doubles of this size are about 0.24 µs apart, and the nearest one lies just below .123.
    // Cutting it straight to milliseconds would give .122.
    QTest::newRow("fraction not exact in binary") << 1741305600.123 << "2025-03-07 00:00:00.123";
    // This is -500 µs, which must go down to -1 ms as in the round trip test.
    QTest::newRow("before 1970") << -0.0005 << "1969-12-31 23:59:59.999";
}

void TestRecords::instantFromSeconds()
{
    QFETCH(double, seconds);
    QFETCH(QString, stored);
    // Checks that the range test accepts the value before the conversion is tried.
    QVERIFY(isStorableSeconds(seconds));
    // The leading :: is needed because the test slot of the same name hides the free function
    // inside this class.
    QCOMPARE(storedInstant(::instantFromSeconds(seconds)), stored);
}

// The order number is optional and the customer is plain text, so they treat emptiness
// differently: a number with nothing left after trimming becomes absent.
void TestRecords::trimmed_data()
{
    QTest::addColumn<std::optional<QString>>("nr");
    QTest::addColumn<QString>("kunde");
    QTest::addColumn<std::optional<QString>>("expectedNr");
    QTest::addColumn<QString>("expectedKunde");

    QTest::newRow("blanks around the number")
        << std::optional<QString>("  P12345678 ") << "Kunde" << std::optional<QString>("P12345678") << "Kunde";
    QTest::newRow("number of white space only")
        << std::optional<QString>(" \t\n\r ") << "Kunde" << std::optional<QString>() << "Kunde";
    QTest::newRow("empty number") << std::optional<QString>("") << "Kunde" << std::optional<QString>() << "Kunde";
    QTest::newRow("absent number stays absent")
        << std::optional<QString>() << "Kunde" << std::optional<QString>() << "Kunde";
    QTest::newRow("tab before, blank and line feed after") << std::optional<QString>() << "\tACME GmbH \n"
                                                           << std::optional<QString>() << "ACME GmbH";
    // Only the ends are trimmed; double blanks and line breaks inside the text are content and
    // stay.
    QTest::newRow("inner blanks and line breaks stay")
        << std::optional<QString>() << " A  B\nC " << std::optional<QString>() << "A  B\nC";
    // Trimming has to know Unicode white space, not just the ASCII kind. U+3000 at the end is the
    // ideographic space.
    QTest::newRow("no-break space, NEL, line and paragraph separators")
        << std::optional<QString>() << QString::fromUtf8("\u00a0\u0085X\u2028\u2029\u3000") << std::optional<QString>()
        << "X";
    QTest::newRow("vertical tab and form feed")
        << std::optional<QString>() << "\v\fX\v" << std::optional<QString>() << "X";
    // U+200B is a format character in Unicode, so it survives even at the start of the text.
    QTest::newRow("zero-width space is not white space") << std::optional<QString>() << QString::fromUtf8("\u200bX")
                                                         << std::optional<QString>() << QString::fromUtf8("\u200bX");
}

void TestRecords::trimmed()
{
    QFETCH(std::optional<QString>, nr);
    QFETCH(QString, kunde);
    QFETCH(std::optional<QString>, expectedNr);
    QFETCH(QString, expectedKunde);

    // The members are filled in declaration order. The last two have fixed values with blanks to
    // remove, so each row also checks that trimming reaches them.
    const Texte texte{nr, kunde, QStringLiteral(" Projekt "), QStringLiteral("Aufgabe\t")};
    const Texte result = texte.trimmed();
    QCOMPARE(result.auftragsNr, expectedNr);
    QCOMPARE(result.kunde, expectedKunde);
    QCOMPARE(result.projekt, QStringLiteral("Projekt"));
    QCOMPARE(result.aufgabe, QStringLiteral("Aufgabe"));
}

// Two spellings that look the same must end up as one value. Otherwise the same customer typed on
// two keyboards would compare as different.
void TestRecords::trimmedNormalisesToNfc()
{
    // "é" as e + combining acute (as macOS file names and some keyboards deliver it) and as one code point.
    const QString decomposed = QString::fromUtf8("Cafe\u0301 ");
    const QString composed = QString::fromUtf8("Caf\u00e9");
    const Texte a{QString::fromUtf8(" Nr. e\u0301"), decomposed, decomposed, decomposed};
    const Texte b{QString::fromUtf8("Nr. \u00e9"), composed, composed, composed};
    const Texte ta = a.trimmed();
    QCOMPARE(ta.kunde, composed);
    QCOMPARE(ta.projekt, composed);
    QCOMPARE(ta.aufgabe, composed);
    // Letter e and its accent have merged into one code unit and the blank is gone: six units
    // before, four after.
    QCOMPARE(ta.kunde.size(), 4);
    // Comparing whole records also covers the order number, which has no check of its own above.
    QCOMPARE(ta, b.trimmed());
    // Equal records must have equal hashes, or a lookup in a QHash would miss them.
    QCOMPARE(qHash(ta), qHash(b.trimmed()));
}

void TestRecords::absentAndEmptyOrderNumberDiffer()
{
    const Texte absent{std::nullopt, QStringLiteral("K"), QStringLiteral("P"), QStringLiteral("A")};
    Texte empty = absent;
    // Assigning a null QString still gives the optional a value. This makes a number that is
    // present but empty, unlike std::nullopt.
    empty.auftragsNr = QString();
    QVERIFY(!(absent == empty));
    // Trimming turns the empty number into an absent one, so the difference is gone afterwards.
    QCOMPARE(absent.trimmed(), empty.trimmed());

    Texte copy = absent;
    QCOMPARE(copy, absent);
    // Hashes are comparable only under the same seed, so both calls pass 7.
    QCOMPARE(qHash(copy, 7), qHash(absent, 7));
    copy.aufgabe = QStringLiteral("B");
    QVERIFY(!(copy == absent));
}

// Durations are cut down to whole seconds, towards minus infinity: 59.9 s gives 59, but -90.5 s
// gives -91 and not -90.
void TestRecords::seconds_data()
{
    QTest::addColumn<qint64>("lengthMicros");
    QTest::addColumn<bool>("running");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("59.9 s") << qint64(59'900'000) << false << qint64(59);
    QTest::newRow("end equals start") << qint64(0) << false << qint64(0);
    QTest::newRow("correction 90.5 s back") << qint64(-90'500'000) << false << qint64(-91);
    // A whole negative number must stay as it is. Subtracting one from every negative length would
    // give -3 here.
    QTest::newRow("exactly -2 s") << qint64(-2'000'000) << false << qint64(-2);
    // One millisecond before the start is already -1; cutting towards zero would hide it as 0.
    QTest::newRow("running, measured before its start") << qint64(-1'000) << true << qint64(-1);
    QTest::newRow("running one hour") << qint64(3'600'000'000) << true << qint64(3600);
}

void TestRecords::seconds()
{
    QFETCH(qint64, lengthMicros);
    QFETCH(bool, running);
    QFETCH(qint64, expected);

    TimeEntry entry;
    entry.start = utc(2025, 3, 7, 9);
    // For a closed entry this is the end, for a running one the time of measuring. It may lie
    // before the start: with -90.5 s it is 08:58:29.5.
    const Instant other = entry.start + microseconds(lengthMicros);
    // An entry without an end counts as running.
    if (!running)
        entry.ende = other;
    // For a closed entry the instant passed in must not matter.
    QCOMPARE(entry.seconds(running ? other : utc(2030, 1, 1)), expected);
}

void TestRecords::dayKeyFormat_data()
{
    QTest::addColumn<Instant>("instant");
    QTest::addColumn<QString>("key");
    // Europe/Berlin: UTC+1 in winter, UTC+2 in summer.
    QTest::newRow("23:30 local on 31 December") << utc(2024, 12, 31, 22, 30) << "2024-12-31";
    // The last microsecond before local midnight; the next row is one microsecond later and
    // belongs to the new year.
    QTest::newRow("23:59:59 local belongs to that day") << utc(2024, 12, 31, 22, 59, 59, 999999) << "2024-12-31";
    QTest::newRow("00:00 local belongs to the next") << utc(2024, 12, 31, 23) << "2025-01-01";
    // With the winter offset this would be 23:30 on 14 July, so the offset must be the one valid
    // at that instant.
    QTest::newRow("summer time, 00:30 local") << utc(2025, 7, 14, 22, 30) << "2025-07-15";
    // This is 23:59 local time, the last minute of a day that has only 23 hours.
    QTest::newRow("day of the switch to summer time") << utc(2025, 3, 30, 21, 59) << "2025-03-30";
    QTest::newRow("before 1970") << utc(1969, 7, 20, 20, 17) << "1969-07-20";
}

void TestRecords::dayKeyFormat()
{
    QFETCH(Instant, instant);
    QFETCH(QString, key);
    QCOMPARE(dayFormatter::format(instant), key);
    // Twice, so the remembered day bounds are exercised too.
    QCOMPARE(dayFormatter::format(instant), key);
    // Going through the calendar date must give the same key as formatting the instant directly.
    QCOMPARE(dayFormatter::format(dayFormatter::date(instant)), key);
}

// A key names a local day, and reading it gives the instant at which that day starts. In UTC that
// is 23:00 the evening before in winter and 22:00 in summer.
void TestRecords::dayKeyRead_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("midnight"); // stored UTC form, or "<none>"

    QTest::newRow("winter") << "2025-01-15"
                            << "2025-01-14 23:00:00.000";
    QTest::newRow("summer") << "2025-07-15"
                            << "2025-07-14 22:00:00.000";
    QTest::newRow("leap day") << "2024-02-29"
                              << "2024-02-28 23:00:00.000";
    QTest::newRow("30 February") << "2025-02-30"
                                 << "<none>";
    QTest::newRow("29 February of a common year") << "2025-02-29"
                                                  << "<none>";
    QTest::newRow("month 00") << "2025-00-10"
                              << "<none>";
    QTest::newRow("year 0") << "0000-01-01"
                            << "<none>";
    QTest::newRow("one-digit month") << "2025-3-07"
                                     << "<none>";
    QTest::newRow("slashes") << "2025/03/07"
                             << "<none>";
    // Keys are taken only in the exact ten-character form, so that one day cannot have two
    // spellings.
    QTest::newRow("trailing character") << "2025-03-07x"
                                        << "<none>";
    QTest::newRow("leading blank") << " 2025-03-07"
                                   << "<none>";
    QTest::newRow("time attached") << "2025-03-07 00:00"
                                   << "<none>";
    QTest::newRow("empty") << ""
                           << "<none>";
}

void TestRecords::dayKeyRead()
{
    QFETCH(QString, key);
    QFETCH(QString, midnight);
    const std::optional<Instant> start = dayFormatter::read(key);
    QCOMPARE(start ? storedInstant(*start) : QStringLiteral("<none>"), midnight);
    if (start) {
        QCOMPARE(dayFormatter::format(*start), key);
        // One microsecond earlier must belong to the previous day, which proves that read()
        // returns the very first instant of the day. readDate() can be dereferenced because read()
        // has just accepted the same key.
        QCOMPARE(dayFormatter::format(*start - microseconds(1)),
                 dayFormatter::format(dayFormatter::readDate(key)->addDays(-1)));
    }
}

void TestRecords::dayKeyZoneFixedAtFirstUse()
{
    // Asking for the zone here makes sure it is fixed before TZ changes, even when this test is
    // run alone.
    QCOMPARE(dayFormatter::timeZone().id(), QByteArray("Europe/Berlin"));
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", "Pacific/Auckland");
    // 23:30 in Berlin is already the next morning in Auckland.
    QCOMPARE(dayFormatter::format(utc(2025, 6, 1, 21, 30)), QStringLiteral("2025-06-01"));
    QCOMPARE(dayFormatter::timeZone().id(), QByteArray("Europe/Berlin"));
    // The environment belongs to the whole process, so the earlier value is put back.
    qputenv("TZ", before);
}

int main(int argc, char **argv)
{
    // Day keys depend on the zone, which is fixed at first use.
    qputenv("TZ", "Europe/Berlin");
    // The tests share this one object and one process, so the zone fixed by the first of them
    // holds for the rest.
    TestRecords test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_records.moc"
