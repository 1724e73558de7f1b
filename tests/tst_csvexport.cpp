/*
 * Checks the CSV export in its two stages: CSVExport::lines sums stored entries into one line per
 * day and set of texts, with worked and billed seconds, and CSVExport::csv turns such lines into
 * the bytes of the file. The tests that read a database fill it themselves, after init() has
 * opened an empty one in a fresh temporary directory. The fixture tests share one set of entries
 * and a fixed `now`, so a running entry has a known length. The csv() rows need no stored data,
 * because they build their lines by hand.
 */
#include "store/appdatabase.h"
#include "store/csvexport.h"
#include "store/rowmapping.h"

#include <QTemporaryDir>
#include <QTest>

#include <limits>

using Lines = QList<CSVExport::Line>;
using Day = std::optional<QString>;

namespace {

constexpr qint64 maxSeconds = std::numeric_limits<qint64>::max();
constexpr qint64 minSeconds = std::numeric_limits<qint64>::min();

// The result is dereferenced without a check, so the text must be a well-formed stored time.
Instant at(const char *text)
{
    return *parseStoredInstant(QString::fromLatin1(text));
}

Aufgabe task(const char *id, const Texte &texte)
{
    Aufgabe a;
    a.id = QString::fromLatin1(id);
    a.auftragsNr = texte.auftragsNr;
    a.kunde = texte.kunde;
    a.projekt = texte.projekt;
    a.aufgabe = texte.aufgabe;
    a.angelegt = at("2025-03-01 08:00:00");
    return a;
}

// Holds a semicolon, double quotes and a line feed, three of the four characters that force a
// field into quotes. The fourth, a carriage return, is in texteI.
const Texte texteA{"P12345678", "Bau; Partner GmbH", "Projekt \"Nord\"", "Notiz\nzweite Zeile"};
// Without an order number the exported field is empty, see line().
const Texte texteB{std::nullopt, "Kunde B", "Projekt B", "Planung"};
const Texte texteC{"P87654321", "Kunde C", "Projekt C", ""};
const Texte texteD{"P11111111", "Kunde D", "Ausgeglichen", "null"};
const Texte texteE{"P22222222", "Kunde E", "Negativ", "minus"};
const Texte texteF{"P33333333", "Kunde F", "Läuft", "jetzt"};
const Texte texteG{"P44444444", "Kunde G", "Später", "noch nicht"};
const Texte texteH{"P55555555", "Kunde H", "Lang", "100 Stunden"};
const Texte texteI{std::nullopt, "Kunde I", "Altbestand", "Tag\rEnde"};

// Worked time of the fixture at `now`, by line.
const Instant now = at("2025-03-08 09:00:30");

// A null `ende` leaves the entry open, that is, still running. `datum` is stored as given and not
// derived from `start`, which is what lets the fixture store a day such as "heute".
void entry(SQLite::Database &db, const char *taskId, const Texte &texte, const char *datum, const char *start,
           const char *ende, bool manuell = false)
{
    TimeEntry e;
    e.taskId = QString::fromLatin1(taskId);
    e.datum = QString::fromLatin1(datum);
    e.start = at(start);
    if (ende)
        e.ende = at(ende);
    e.manuell = manuell;
    e.auftragsNr = texte.auftragsNr;
    e.kunde = texte.kunde;
    e.projekt = texte.projekt;
    e.aufgabe = texte.aufgabe;
    Sql::insert(db, e);
}

// Tasks go in before their entries because the entries refer to them by a foreign key. The
// expected lines in lines_data() and fileOfFixture() are worked out from these times, so a change
// here must be carried over to both.
void fillFixture(AppDatabase &db)
{
    db.write([](SQLite::Database &c) {
        for (const auto &[id, texte] : {std::pair{"a", texteA},
                                        {"b", texteB},
                                        {"c", texteC},
                                        {"d", texteD},
                                        {"e", texteE},
                                        {"f", texteF},
                                        {"g", texteG},
                                        {"h", texteH}})
            Sql::insert(c, task(id, texte));
        // 1:42 worked.
        entry(c, "a", texteA, "2025-03-06", "2025-03-06 07:00:00", "2025-03-06 08:42:00");
        // 1:45 exactly.
        entry(c, "b", texteB, "2025-03-06", "2025-03-06 09:00:00", "2025-03-06 10:30:00");
        // Same day and same texts as the entry before, so both add up to one line: 5400 + 900 =
        // 6300 seconds. The half hour between them does not count.
        entry(c, "b", texteB, "2025-03-06", "2025-03-06 11:00:00", "2025-03-06 11:15:00");
        // 1:45 and one second.
        entry(c, "b", texteB, "2025-03-07", "2025-03-07 08:00:00", "2025-03-07 09:45:01");
        // One second.
        entry(c, "c", texteC, "2025-03-07", "2025-03-07 10:00:00", "2025-03-07 10:00:01");
        // Corrected to zero, and below zero: not exported.
        entry(c, "d", texteD, "2025-03-07", "2025-03-07 11:00:00", "2025-03-07 12:00:00");
        // Ends an hour before it starts and so counts -3600 seconds, which cancels the 3600 of the
        // entry above. The sum is 0 and the line drops out.
        entry(c, "d", texteD, "2025-03-07", "2025-03-07 13:00:00", "2025-03-07 12:00:00", true);
        entry(c, "e", texteE, "2025-03-07", "2025-03-07 14:00:00", "2025-03-07 13:30:00", true);
        // Running since 08:00, counted up to `now`: 1:00:30.
        entry(c, "f", texteF, "2025-03-08", "2025-03-08 08:00:00", nullptr);
        // Running, but started after `now`: no time.
        entry(c, "g", texteG, "2025-03-08", "2025-03-08 10:00:00", nullptr);
        // 100 hours by correction.
        entry(c, "h", texteH, "2025-03-09", "2025-03-09 00:00:00", "2025-03-13 04:00:00", true);
    });
    // A line whose task is gone and whose day is no day key; only possible with the keys unchecked.
    db.connection().exec("PRAGMA foreign_keys = OFF");
    // No task "weg" was inserted, so this insert would break the foreign key if checking were on.
    // The entry lasts 30:59, that is 1859 seconds.
    db.write(
        [](SQLite::Database &c) { entry(c, "weg", texteI, "heute", "2025-03-10 08:00:00", "2025-03-10 08:30:59"); });
    db.connection().exec("PRAGMA foreign_keys = ON");
}

// Builds an expected line from fixture texts; a missing order number becomes an empty string.
// `ist` and `billed` are both in seconds, while the increment given to CSVExport::lines is in
// minutes.
CSVExport::Line line(const char *datum, const Texte &texte, qint64 ist, qint64 billed)
{
    return {QString::fromLatin1(datum),
            texte.kunde,
            texte.auftragsNr.value_or(QString()),
            texte.projekt,
            texte.aufgabe,
            ist,
            billed};
}

} // namespace

class TestCSVExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void lines_data();
    void lines();
    void fileOfFixture();
    void csv_data();
    void csv();
    void yearOutOfFiveYears();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppDatabase> m_db;
};

void TestCSVExport::initTestCase()
{
    // Runs once before the first init(), so the test functions see the same time zone whatever
    // machine they run on.
    qputenv("TZ", "Europe/Berlin");
}

// Qt Test calls this before each data row as well as before each plain test, so no row sees the
// entries of another.
void TestCSVExport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_db = std::make_unique<AppDatabase>(m_dir->path());
}

void TestCSVExport::cleanup()
{
    // The database must be closed before the directory goes, since destroying the QTemporaryDir
    // deletes the files in it.
    m_db.reset();
    m_dir.reset();
}

void TestCSVExport::lines_data()
{
    QTest::addColumn<Day>("from");
    QTest::addColumn<Day>("to");
    QTest::addColumn<qint64>("takt");
    QTest::addColumn<Lines>("expected");

    // An empty day means no limit on that side of the range.
    const Day open;
    // Billed time is rounded up to full increments of 15 * 60 = 900 seconds: 6120 becomes 7 * 900
    // = 6300, 6300 is exact and stays, and 6301 becomes 8 * 900 = 7200. Tasks d, e and g have no
    // line because their sums are not above zero.
    QTest::newRow("all days at 15") << open << open << qint64(15)
                                    << Lines{
                                           line("2025-03-06", texteA, 6120, 6300),
                                           line("2025-03-06", texteB, 6300, 6300),
                                           line("2025-03-07", texteB, 6301, 7200),
                                           line("2025-03-07", texteC, 1, 900),
                                           line("2025-03-08", texteF, 3630, 4500),
                                           line("2025-03-09", texteH, 360000, 360000),
                                           line("heute", texteI, 1859, 2700),
                                       };
    // First and last day both belong to the range. 6301 seconds need four steps of 1800, which
    // gives 7200.
    QTest::newRow("one day at 30") << Day("2025-03-07") << Day("2025-03-07") << qint64(30)
                                   << Lines{line("2025-03-07", texteB, 6301, 7200),
                                            line("2025-03-07", texteC, 1, 1800)};
    // The lines still appear with their worked time; only the billed time is 0.
    QTest::newRow("increment 0 bills nothing")
        << Day("2025-03-07") << Day("2025-03-07") << qint64(0)
        << Lines{line("2025-03-07", texteB, 6301, 0), line("2025-03-07", texteC, 1, 0)};
    QTest::newRow("negative increment bills nothing")
        << Day("2025-03-06") << Day("2025-03-06") << qint64(-5)
        << Lines{line("2025-03-06", texteA, 6120, 0), line("2025-03-06", texteB, 6300, 0)};
    // The division drops a remainder of 7, so the increment in seconds is 7 below the 64-bit
    // maximum and one step of it still fits.
    QTest::newRow("largest increment that fits") << Day("2025-03-06") << Day("2025-03-06") << maxSeconds / 60
                                                 << Lines{line("2025-03-06", texteA, 6120, maxSeconds / 60 * 60),
                                                          line("2025-03-06", texteB, 6300, maxSeconds / 60 * 60)};
    // Here the increment times 60 no longer fits into 64 bits, and the billed time must stop at
    // the maximum instead of wrapping round.
    QTest::newRow("increment beyond 64 bits saturates")
        << Day("2025-03-06") << Day("2025-03-06") << maxSeconds
        << Lines{line("2025-03-06", texteA, 6120, maxSeconds), line("2025-03-06", texteB, 6300, maxSeconds)};
    // "heute" is inside an open-ended range because, as text, it sorts after any day that begins
    // with a digit. For the same reason the row below, with only a last day, leaves it out.
    QTest::newRow("only a first day") << Day("2025-03-08") << open << qint64(60)
                                      << Lines{line("2025-03-08", texteF, 3630, 7200),
                                               line("2025-03-09", texteH, 360000, 360000),
                                               line("heute", texteI, 1859, 3600)};
    QTest::newRow("only a last day") << open << Day("2025-03-06") << qint64(60)
                                     << Lines{line("2025-03-06", texteA, 6120, 7200),
                                              line("2025-03-06", texteB, 6300, 7200)};
    QTest::newRow("first day after last day") << Day("2025-03-08") << Day("2025-03-06") << qint64(15) << Lines{};
    QTest::newRow("a day without time") << Day("2025-03-05") << Day("2025-03-05") << qint64(15) << Lines{};
}

void TestCSVExport::lines()
{
    QFETCH(Day, from);
    QFETCH(Day, to);
    QFETCH(qint64, takt);
    QFETCH(Lines, expected);
    fillFixture(*m_db);
    const Lines actual = m_db->read([&](SQLite::Database &db) { return CSVExport::lines(db, from, to, now, takt); });
    QCOMPARE(actual, expected);
}

void TestCSVExport::fileOfFixture()
{
    fillFixture(*m_db);
    const Lines lines =
        m_db->read([&](SQLite::Database &db) { return CSVExport::lines(db, std::nullopt, std::nullopt, now, 15); });
    // The literal is split after the byte order mark because "Da" would otherwise be read as
    // further hex digits of \xBF. Seconds are cut off in the output, so 6301 seconds show as 01:45
    // although they are billed as 02:00. Line breaks inside a note stay as they are, and rows end
    // in \r\n.
    const QByteArray expected = "\xEF\xBB\xBF"
                                "Datum;Kunde;Auftragsnr.;Projekt;Notiz;Ist-Zeit;gerundete Zeit\r\n"
                                "06.03.2025;\"Bau; Partner GmbH\";P12345678;\"Projekt \"\"Nord\"\"\";"
                                "\"Notiz\nzweite Zeile\";01:42;01:45\r\n"
                                "06.03.2025;Kunde B;;Projekt B;Planung;01:45;01:45\r\n"
                                "07.03.2025;Kunde B;;Projekt B;Planung;01:45;02:00\r\n"
                                "07.03.2025;Kunde C;P87654321;Projekt C;;00:00;00:15\r\n"
                                "08.03.2025;Kunde F;P33333333;L\xC3\xA4uft;jetzt;01:00;01:15\r\n"
                                "09.03.2025;Kunde H;P55555555;Lang;100 Stunden;100:00;100:00\r\n"
                                "heute;Kunde I;;Altbestand;\"Tag\rEnde\";00:30;00:45\r\n";
    QCOMPARE(CSVExport::csv(lines), expected);
}

void TestCSVExport::csv_data()
{
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray head = "\xEF\xBB\xBF"
                            "Datum;Kunde;Auftragsnr.;Projekt;Notiz;Ist-Zeit;gerundete Zeit\r\n";
    QTest::newRow("no lines: header alone") << Lines{} << head;
    // 59 seconds are no full minute and show as 00:00; 3599 seconds show as 00:59 and not as a
    // rounded hour.
    QTest::newRow("minutes truncated, hours padded to two")
        << Lines{{"2025-01-02", "K", "", "P", "N", 59, 3599}, {"2025-01-02", "K", "", "P", "N", 5400, 36000}}
        << head + "02.01.2025;K;;P;N;00:00;00:59\r\n02.01.2025;K;;P;N;01:30;10:00\r\n";
    QTest::newRow("zero and negative write 00:00")
        << Lines{{"", "", "", "", "", 0, -1}} << head + ";;;;;00:00;00:00\r\n";
    // The maximum is 2562047788015215 hours and 1807 seconds, hence 30 minutes. The minimum is
    // negative and shows as 00:00.
    QTest::newRow("64-bit extremes") << Lines{{"2025-01-02", "K", "", "P", "N", maxSeconds, minSeconds}}
                                     << head + "02.01.2025;K;;P;N;2562047788015215:30;00:00\r\n";
    // Tab and comma stay unquoted. The date is only turned round at its hyphens, without padding,
    // so "1-2-3" becomes 3.2.1.
    QTest::newRow("only the four special characters quote")
        << Lines{{"1-2-3", "a\"b", "tab\there", "x;y", "ä, ö", 60, 60}}
        << head + "3.2.1;\"a\"\"b\";tab\there;\"x;y\";\xC3\xA4, \xC3\xB6;00:01;00:01\r\n";
    // A quote is doubled and the field then wrapped: one quote gives four, two give six. The
    // impossible date shows that month and day are not checked.
    QTest::newRow("only quotes") << Lines{{"2025-13-40", "\"", "\"\"", "", "\r\n", 60, 60}}
                                 << head + "40.13.2025;\"\"\"\";\"\"\"\"\"\";;\"\r\n\";00:01;00:01\r\n";
}

void TestCSVExport::csv()
{
    QFETCH(Lines, lines);
    QFETCH(QByteArray, expected);
    QCOMPARE(CSVExport::csv(lines), expected);
}

void TestCSVExport::yearOutOfFiveYears()
{
    // Five years, 20 entries on every day, spread over 150 tasks.
    m_db->write([](SQLite::Database &c) {
        // The tasks have empty texts; the lines take theirs from the entries, which carry their
        // own.
        for (int t = 0; t < 150; ++t)
            Sql::insert(c, task(QByteArray::number(t).constData(), {}));
        const QDate first(2021, 1, 1);
        for (QDate day = first; day.year() < 2026; day = day.addDays(1)) {
            const QByteArray datum = day.toString(Qt::ISODate).toLatin1();
            for (int i = 0; i < 20; ++i) {
                // 20 consecutive numbers modulo 150 never repeat, so the tasks of one day differ.
                // On day 21 they run from 147 to 149 and then from 0 to 16.
                const int t = (day.dayOfYear() * 7 + i) % 150;
                const Texte texte{QStringLiteral("P%1").arg(10000000 + t), QStringLiteral("Kunde %1").arg(t % 23),
                                  QStringLiteral("Projekt %1").arg(t), QStringLiteral("Aufgabe %1").arg(i % 4)};
                // Entries start every half hour from 06:00 (i = 0) to 15:30 (i = 19) and last
                // 25:17, so they do not overlap.
                const QByteArray start = datum + " " + QByteArray::number(6 + i / 2).rightJustified(2, '0') + ":" +
                                         (i % 2 ? "30" : "00") + ":00";
                const QByteArray ende = datum + " " + QByteArray::number(6 + i / 2).rightJustified(2, '0') + ":" +
                                        (i % 2 ? "55" : "25") + ":17";
                entry(c, QByteArray::number(t).constData(), texte, datum.constData(), start.constData(),
                      ende.constData());
            }
        }
    });

    // Speed is measured by bench/bench_store; here only the year's lines are checked.
    const QByteArray bytes = m_db->read([](SQLite::Database &db) {
        return CSVExport::csv(CSVExport::lines(db, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"),
                                               at("2025-01-01 00:00:00"), 15));
    });
    // Every entry of a day has a task of its own, so each is one line; 2024 has 366 days.
    QCOMPARE(bytes.count("\r\n"), 1 + 366 * 20);
}

// Supplies a main() with a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestCSVExport)
#include "tst_csvexport.moc"
