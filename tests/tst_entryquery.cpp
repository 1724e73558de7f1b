// Day lines, history and the entries search.
#include "storefixture.h"

#include "bench/historygenerator.h"
#include "store/billing.h"
#include "store/csvexport.h"
#include "store/entryquery.h"
#include "store/searchfolding.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

using namespace std::chrono;
using namespace Qt::StringLiterals;

namespace {

// A day's run of rows in a list: its day key and the rows' index range.
struct Section
{
    // A row without a day goes in under the empty string, so this text can be empty.
    QString datum;
    // The range is half open: `end` is one past the last row. Two rows of one day followed by one
    // of another give 0 to 2 and 2 to 3.
    qsizetype begin = 0;
    qsizetype end = 0;
    // QCOMPARE on two lists of sections needs this; day and both bounds must agree.
    bool operator==(const Section &other) const = default;
};

// The runs of one day in a plain list, as the kept list's spans should give them.
QList<Section> daySections(const QList<DayRow> &rows)
{
    QList<Section> result;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString day = rows[i].datum.value_or(QString());
        // Only the last run is looked at. A day that comes back after another day therefore opens
        // a second section, so rows that are not grouped by day show up as a difference.
        if (result.isEmpty() || result.last().datum != day)
            result.append(Section{day, i, i});
        // This runs for a fresh section too: it was opened with `end` equal to `begin`, which is
        // an empty range until this line takes in row i.
        result.last().end = i + 1;
    }
    return result;
}

QList<Section> spans(const LineList &list)
{
    QList<Section> result;
    // Copies the day and bounds the list itself reports, so that they can be compared with the
    // runs daySections() counts from the plain rows.
    for (qsizetype k = 0; k < list.spanCount(); ++k)
        result.append(Section{list.span(k).datum, list.span(k).begin, list.span(k).end});
    return result;
}

const QString taskA = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000001");
const QString taskB = QStringLiteral("BBBBBBBB-0000-0000-0000-000000000002");
// No test adds a task with this id; an entry that uses it belongs to no task.
const QString gone = QStringLiteral("GONE0000-0000-0000-0000-000000000000");

// Both days belong to the range, and an absent one leaves that side open.
QList<DayRow> readRows(StoreFixture &f, std::optional<QString> from, std::optional<QString> to)
{
    return EntryQuery::rows(f.db(), from, to, f.clock);
}

// The tests give lines distinct customer texts and use them as labels, so one string list shows
// both which lines came back and in what order.
QStringList kunden(const QList<DayRow> &lines)
{
    QStringList result;
    for (const DayRow &line : lines)
        result << line.texte.kunde;
    return result;
}

// The history as the plain walk over every day line, newest first.
QList<EntryQuery::History> referenceHistory(const QList<DayRow> &lines)
{
    QList<EntryQuery::History> result;
    // The lines come oldest first, so walking backwards meets the newest line of each key first.
    // That line decides the texts shown, the last day and the place of the key in the result.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const DayRow &line = lines[i];
        // An order number that is present but empty still counts as one here, because only its
        // absence is tested.
        if (!line.texte.auftragsNr && line.texte.kunde.isEmpty() && line.texte.projekt.isEmpty())
            continue;
        const QString key = EntryQuery::historyKey(line.texte.auftragsNr, line.texte.kunde, line.texte.projekt);
        // A linear search is enough for test data and leaves the result in the order in which the
        // keys were first met.
        auto found = std::find_if(result.begin(), result.end(), [&](const auto &h) { return h.key == key; });
        if (found == result.end()) {
            // The newest task text goes in even when it is empty. A text joined later then follows
            // a blank: "" and "Abnahme" give " Abnahme".
            result.append({key, line.texte.auftragsNr, line.texte.kunde, line.texte.projekt,
                           line.datum.value_or(QString()), 1, line.texte.aufgabe});
            continue;
        }
        // Every line counts, also one whose task text adds nothing to the notes.
        ++found->count;
        // The check is for a substring of all notes so far, with case: "Test" is dropped after
        // "Testlauf", but "test" would be added.
        if (!line.texte.aufgabe.isEmpty() && !found->notizen.contains(line.texte.aufgabe))
            found->notizen += u' ' + line.texte.aufgabe;
    }
    return result;
}

// A few weeks of made-up work with repeated, case-varied and accented texts and clashing start instants.
void fillRandomly(StoreFixture &f, int days, quint32 seed)
{
    // A fixed seed lets a failing run be repeated with the same numbers.
    QRandomGenerator random(seed);
    // The first three differ only in case, accent and a trailing blank and fold to one history
    // key; so do the last two, where ß becomes ss.
    const QStringList customers{"Müller", "muller ", "MÜLLER", "Bau GmbH", "", "Straße AG", "strasse ag"};
    const QStringList projects{"Neubau", "neubau", "", "Wartung", "Straße"};
    const QStringList tasks{"Testlauf", "Test", "Abnahme", "", "Planung", "Test lauf"};
    // The empty strings become an absent order number below, so two picks in five give a line
    // without one.
    const QStringList numbers{"", "", "P12345678", "P00000002", "P12345678"};
    for (int t = 0; t < 12; ++t)
        f.addTask(QStringLiteral("T%1").arg(t), texte("x"), t + 1, t % 3 == 0);
    const Instant first = local("2024-01-01 07:00:00");
    for (int d = 0; d < days; ++d) {
        // Steps of 24 hours can shift the clock time by an hour when summer time begins. Starting
        // from 07:00, that never moves an entry to another day.
        const Instant morning = first + hours(24 * d);
        // Gives 0 to 5 entries, so some days stay empty.
        const int count = random.bounded(6);
        for (int e = 0; e < count; ++e) {
            // Few distinct starts, so lines of one day often share their first start.
            const Instant start = morning + minutes(30 * random.bounded(4));
            const QString nr = numbers[random.bounded(numbers.size())];
            const Texte t =
                texte(customers[random.bounded(customers.size())], projects[random.bounded(projects.size())],
                      tasks[random.bounded(tasks.size())], nr.isEmpty() ? std::nullopt : std::optional(nr));
            // The length runs from -600 to 7199 seconds, so some entries end before they start and
            // take time away from their line.
            f.addEntry(QStringLiteral("T%1").arg(random.bounded(12)), start,
                       start + seconds(random.bounded(-600, 7200)), random.bounded(5) == 0, std::nullopt, t);
        }
    }
}

// The day lines as the walk over the entries sorted by day, start and id makes them.
QList<DayRow> sortedWalk(SQLite::Database &db, const std::optional<QString> &from, const std::optional<QString> &to)
{
    QList<DayRow> lines;
    // Holds indexes rather than pointers, because `lines` may move its rows in memory as it grows.
    QHash<QString, qsizetype> lineOf;
    // The left join keeps entries whose task is gone; their task columns then come back null.
    // ORDER BY sorts the stored start values, which need not be the order of the instants they
    // stand for.
    Sql::forEachRow(
        db,
        "SELECT e.datum, e.taskId, e.auftragsNr, e.kunde, e.projekt, e.aufgabe, e.start, e.ende, "
        "t.planMinuten, t.position, t.erledigt, t.id FROM timeEntry e LEFT JOIN task t ON t.id = e.taskId "
        "WHERE e.datum >= ? AND e.datum <= ? ORDER BY e.datum, e.start, e.id",
        [&](const SQLite::Statement &row) {
            const QString datum = Sql::readText(row, 0);
            const QString taskId = Sql::readText(row, 1);
            const Texte t = texte(Sql::readText(row, 3), Sql::readText(row, 4), Sql::readText(row, 5),
                                  Sql::readOptionalText(row, 2));
            // rowID() gives the same text for an absent and an empty order number. The added digit
            // keeps the two apart, as they are separate lines.
            const QString key = DayRow::rowID(datum, taskId, t) + (t.auftragsNr ? u'1' : u'0');
            const Instant start = Sql::readInstant(row, 6);
            if (!lineOf.contains(key)) {
                DayRow line;
                line.id = DayRow::rowID(datum, taskId, t);
                line.taskId = taskId;
                line.datum = datum;
                line.texte = t;
                line.firstStart = start;
                line.planMinuten = Sql::readOptionalInt(row, 8);
                // Column 11 is the task's own id, null just when the join found no task. Such a
                // line counts as done and takes position 0.
                line.erledigt = row.isColumnNull(11) || Sql::readFlag(row, 10);
                line.position = row.isColumnNull(11) ? 0 : Sql::readInt(row, 9);
                // The size before the append is the index the new line is about to get, so these
                // two steps must stay in this order.
                lineOf.insert(key, lines.size());
                lines.append(line);
            }
            // The reference holds to the end of this call, since nothing is appended after it.
            DayRow &line = lines[lineOf.value(key)];
            // Each interval is floored to whole seconds before it is added. An entry without an
            // end adds nothing and sets the running start; with several open entries in a line,
            // the last one in the walk wins.
            if (const std::optional<Instant> ende = Sql::readOptionalInstant(row, 7))
                line.doneSeconds += floor<seconds>(*ende - start).count();
            else
                line.runningSince = start;
            // Entries arrive in the order of their stored starts, so a later one can still hold an
            // earlier instant.
            line.firstStart = std::min(*line.firstStart, start);
        },
        from.value_or(QStringLiteral("0000")), to.value_or(QStringLiteral("9999")));
    // The walk leaves lines in the order of their first entry. Sorting by day and earliest instant
    // corrects that where stored order and time disagree. The sort must be stable, so that lines
    // with equal first starts keep the walk's order.
    std::stable_sort(lines.begin(), lines.end(), [](const DayRow &a, const DayRow &b) {
        if (const int byDay = a.datum->compare(*b.datum))
            return byDay < 0;
        return *a.firstStart < *b.firstStart;
    });
    return lines;
}

} // namespace

// Tests that need entries build their own store, so none depends on what another one left behind.
// A slot ending in _data supplies the rows for the slot of the same name, which QTest runs once
// per row.
class TestEntryQuery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linesOfDifferentTextsStayApart();
    void lineTotals();
    void lineOfMissingTask();
    void equalFirstStartsKeepEntryOrder();
    void linesMatchSortedWalk_data();
    void linesMatchSortedWalk();
    void ranges_data();
    void ranges();
    void rowID();
    void manyTasksStillRead();
    void historyKey_data();
    void historyKey();
    void history();
    void historyNotes_data();
    void historyNotes();
    void historyMatchesWalkOverLines();
    void search_data();
    void search();
    void unrestrictedSearchKeepsNewestLines();
    void unrestrictedSearchMatchesFullRead();
    void searchOverAGeneratedHistory();
    void isUnrestricted_data();
    void isUnrestricted();
    void sections();
};

// Entries of one task and day share a line only if all their texts agree, order number included.
// The first and third merge although the second lies between them: 3600 + 900 = 4500 seconds.
void TestEntryQuery::linesOfDifferentTextsStayApart()
{
    StoreFixture f(local("2025-03-05 12:00:00"));
    f.addTask(taskA, texte("A", "P", "T"), 1);
    f.addEntry(taskA, local("2025-03-05 08:00:00"), local("2025-03-05 09:00:00"));
    f.addEntry(taskA, local("2025-03-05 09:00:00"), local("2025-03-05 09:30:00"), false, std::nullopt,
               texte("A", "P", "T", QStringLiteral("")));
    f.addEntry(taskA, local("2025-03-05 10:00:00"), local("2025-03-05 10:15:00"));
    const QList<DayRow> lines = readRows(f, QStringLiteral("2025-03-05"), QStringLiteral("2025-03-05"));
    QCOMPARE(lines.size(), 2); // an empty order number is not an absent one
    QCOMPARE(lines[0].doneSeconds, 4500);
    QCOMPARE(lines[1].doneSeconds, 1800);
    QCOMPARE(lines[1].texte.auftragsNr, QStringLiteral(""));
    // The id is built from day, task and texts, so the task id alone never equals it.
    QVERIFY(lines[0].id != taskA);
    QCOMPARE(lines[0].datum, QStringLiteral("2025-03-05"));
}

void TestEntryQuery::lineTotals()
{
    StoreFixture f(local("2025-03-05 12:00:00"));
    f.addTask(taskA, texte("A"), 1, false, 30);
    f.addTask(taskB, texte("B"), 2);
    f.addEntry(taskA, local("2025-03-05 08:00:00"), local("2025-03-05 09:00:00"));
    // This entry ends half an hour before it starts and counts as -1800 seconds, which brings the
    // line's 3600 down to 1800.
    f.addEntry(taskA, local("2025-03-05 10:00:00"), local("2025-03-05 09:30:00"), true);
    // An open entry leaves the done seconds alone and only sets the running start.
    f.addEntry(taskA, local("2025-03-05 11:00:00"), std::nullopt);
    // Two intervals of 10.6 seconds: floored one by one they give 10 + 10 = 20, while flooring
    // their sum would give 21.
    f.addEntry(taskB, local("2025-03-05 08:00:00"), local("2025-03-05 08:00:10.600"));
    f.addEntry(taskB, local("2025-03-05 08:01:00"), local("2025-03-05 08:01:10.600"));
    const QList<DayRow> lines = readRows(f, std::nullopt, std::nullopt);
    QCOMPARE(lines.size(), 2);
    // Both lines first start at 08:00, so the entry that was added first decides which one leads.
    QCOMPARE(lines[0].taskId, taskA);
    QCOMPARE(lines[0].doneSeconds, 1800);
    QCOMPARE(lines[0].runningSince, local("2025-03-05 11:00:00"));
    QCOMPARE(lines[0].firstStart, local("2025-03-05 08:00:00"));
    QCOMPARE(lines[0].planMinuten, 30);
    QVERIFY(!lines[0].erledigt);
    QCOMPARE(lines[0].position, 1);
    QCOMPARE(lines[1].doneSeconds, 20); // each interval is rounded down on its own
    QVERIFY(!lines[1].runningSince);
}

void TestEntryQuery::lineOfMissingTask()
{
    StoreFixture f(local("2025-03-05 12:00:00"));
    // With foreign keys enforced, SQLite could refuse an entry whose task does not exist.
    f.db().exec("PRAGMA foreign_keys = OFF");
    f.addEntry(gone, local("2025-03-05 08:00:00"), local("2025-03-05 09:00:00"), false, std::nullopt, texte("X"));
    const QList<DayRow> lines = readRows(f, std::nullopt, std::nullopt);
    QCOMPARE(lines.size(), 1);
    QVERIFY(!lines[0].planMinuten);
    QVERIFY(lines[0].erledigt);
    QCOMPARE(lines[0].position, 0);
}

void TestEntryQuery::equalFirstStartsKeepEntryOrder()
{
    StoreFixture f(local("2025-03-05 12:00:00"));
    f.addTask(taskA, texte("A"), 1);
    f.addTask(taskB, texte("B"), 2);
    // Added before the entry of the other task with the same 09:00 start, so it has the lower id
    // and its line comes first, although its task has the higher position.
    f.addEntry(taskB, local("2025-03-05 09:00:00"), local("2025-03-05 10:00:00"), false, std::nullopt, texte("zweite"));
    f.addEntry(taskA, local("2025-03-05 09:00:00"), local("2025-03-05 10:00:00"), false, std::nullopt, texte("dritte"));
    f.addEntry(taskA, local("2025-03-05 08:00:00"), local("2025-03-05 08:30:00"), false, std::nullopt, texte("erste"));
    // Added last but on the day before: the day outranks the order of adding.
    f.addEntry(taskA, local("2025-03-04 23:00:00"), local("2025-03-04 23:30:00"), false, std::nullopt,
               texte("gestern"));
    QCOMPARE(kunden(readRows(f, std::nullopt, std::nullopt)), (QStringList{"gestern", "erste", "zweite", "dritte"}));
}

void TestEntryQuery::linesMatchSortedWalk_data()
{
    QTest::addColumn<bool>("numericStarts");
    QTest::newRow("starts stored as text") << false;
    // Opens the fifth case of the switch in the test, which stores the start as a number.
    QTest::newRow("some starts stored as seconds") << true;
}

// Lines are read in whatever order the database finds the entries; they must come out as the walk in the
// order of day, start and id makes them: shared first starts, several open entries in a line, entries
// stored out of order and start texts whose order is not that of their instants.
void TestEntryQuery::linesMatchSortedWalk()
{
    QFETCH(bool, numericStarts);
    StoreFixture f(local("2025-03-20 12:00:00"));
    f.db().exec("PRAGMA foreign_keys = OFF"); // some lines belong to a task that is gone
    // The tasks differ in position, done flag and planned minutes, so a line joined to the wrong
    // task shows up in the comparison.
    for (int t = 0; t < 3; ++t)
        f.addTask(QStringLiteral("T%1").arg(t), texte("x"), t + 1, t == 2,
                  t == 1 ? std::optional<qint64>(90) : std::nullopt);
    // Project and task text are fixed. Within a day and task, lines can differ only in order
    // number and customer.
    SQLite::Statement insert(f.db(), "INSERT INTO timeEntry (taskId, datum, start, ende, manuell, auftragsNr, kunde, "
                                     "projekt, aufgabe) VALUES (?, ?, ?, ?, 0, ?, ?, 'P', 'A')");
    QRandomGenerator random(5);
    // One transaction for all the rows spares SQLite a commit per insert.
    f.db().exec("BEGIN");
    // Few tasks, texts and starts: many lines of a day share their first start and hold several open entries.
    for (int i = 0; i < 500; ++i) {
        // Four days with two starts each leave eight instants for 500 entries.
        const Instant start =
            local("2025-03-01 08:00:00") + hours(24 * random.bounded(4)) + minutes(30 * random.bounded(2));
        const QString task =
            random.bounded(8) == 0 ? QStringLiteral("GONE") : QStringLiteral("T%1").arg(random.bounded(3));
        const std::optional<QString> ende =
            random.bounded(4) == 0 ? std::nullopt
                                   : std::optional(storedInstant(start + seconds(random.bounded(-900, 3600))));
        const std::optional<QString> nr =
            random.bounded(3) == 0 ? std::optional(QStringLiteral("P10000001")) : std::nullopt;
        const QString kunde = random.bounded(2) ? QStringLiteral("Müller") : QString();
        QString text = storedInstant(start);
        // Without numeric starts the draw is 0 to 3: 0 and 1 rewrite the text, 2 and 3 keep the
        // usual form. With them, 4 becomes possible as well.
        switch (random.bounded(numericStarts ? 5 : 4)) {
        case 0: // the same instant in a form that sorts after the usual one
            text = text.replace(10, 1, u'T').chopped(4) + u'Z';
            break;
        case 1: // without milliseconds: sorts before the usual form
            text = text.chopped(4);
            break;
        case 4: // seconds since 1970, where 999999999 sorts before 1000000000 but not as text
            // The starts lie between 999999995 and 1000000004, on both sides of the step from nine
            // to ten digits. The day still comes from `start`, so the line is found under its
            // usual day.
            Sql::bindAll(insert, task, dayFormatter::format(start), 999999995 + random.bounded(10), ende, nr, kunde);
            insert.exec();
            // SQLite takes new bindings only after a reset, so this must come before the next
            // round binds the statement again.
            insert.reset();
            // Skips the shared insert below; otherwise this round would store a second entry.
            continue;
        default:
            break;
        }
        Sql::bindAll(insert, task, dayFormatter::format(start), text, ende, nr, kunde);
        insert.exec();
        insert.reset();
    }
    f.db().exec("COMMIT");

    const QList<DayRow> expected = sortedWalk(f.db(), std::nullopt, std::nullopt);
    // Makes sure the random data holds a running line, without which the comparison would say
    // nothing about open entries.
    QVERIFY(std::any_of(expected.begin(), expected.end(), [](const DayRow &l) { return l.runningSince; }));
    QCOMPARE(readRows(f, std::nullopt, std::nullopt), expected);
    const QString day = QStringLiteral("2025-03-03");
    // The same entries read with both ends set, and then with only the first, must give what the
    // walk gives for those bounds.
    QCOMPARE(readRows(f, day, day), sortedWalk(f.db(), day, day));
    QCOMPARE(readRows(f, day, std::nullopt), sortedWalk(f.db(), day, std::nullopt));
}

void TestEntryQuery::ranges_data()
{
    QTest::addColumn<std::optional<QString>>("from");
    QTest::addColumn<std::optional<QString>>("to");
    QTest::addColumn<QStringList>("expected");
    using Day = std::optional<QString>;
    QTest::newRow("one day") << Day("2025-03-04") << Day("2025-03-04") << QStringList{"4"};
    QTest::newRow("from only") << Day("2025-03-04") << Day() << QStringList{"4", "5"};
    QTest::newRow("to only") << Day() << Day("2025-03-04") << QStringList{"3", "4"};
    QTest::newRow("open") << Day() << Day() << QStringList{"3", "4", "5"};
    // A reversed range is neither an error nor swapped; it simply holds no day.
    QTest::newRow("first day after the last") << Day("2025-03-05") << Day("2025-03-03") << QStringList{};
}

void TestEntryQuery::ranges()
{
    QFETCH(std::optional<QString>, from);
    QFETCH(std::optional<QString>, to);
    QFETCH(QStringList, expected);
    StoreFixture f(local("2025-03-05 12:00:00"));
    f.addTask(taskA, texte("A"), 1);
    // One entry per day, labelled with the day's number, so the expected lists read as days.
    for (int day = 3; day <= 5; ++day) {
        const Instant start = local(QStringLiteral("2025-03-0%1 08:00:00").arg(day));
        f.addEntry(taskA, start, start + hours(1), false, std::nullopt, texte(QString::number(day)));
    }
    QCOMPARE(kunden(readRows(f, from, to)), expected);
}

void TestEntryQuery::rowID()
{
    // The parts of an id are joined by this control character in the order day, task, order
    // number, customer, project, task text.
    const QChar us(0x1F);
    QCOMPARE(DayRow::rowID("2025-03-05", taskA, texte("K", "P", "A", QStringLiteral("P1"))),
             QStringLiteral("2025-03-05") + us + taskA + us + "P1" + us + "K" + us + "P" + us + "A");
    // An absent order number leaves two separators side by side, so the parts after it keep their
    // places.
    QCOMPARE(DayRow::rowID("2025-03-05", taskA, texte("K", "P", "A")),
             QStringLiteral("2025-03-05") + us + taskA + us + us + "K" + us + "P" + us + "A");
}

void TestEntryQuery::manyTasksStillRead()
{
    // Years of history: far more tasks than SQLite allows bound parameters in one statement.
    constexpr int count = 40500;
    StoreFixture f(local("2025-03-05 12:00:00"));
    f.db().exec("BEGIN");
    for (int i = 0; i < count; ++i) {
        // Padding to six digits makes the ids sort as text in the same order as their numbers.
        const QString id = QStringLiteral("T%1").arg(i, 6, 10, QLatin1Char('0'));
        // Planned minutes i and position i + 1 tie each line to its task: the last must show 40499
        // and 40500.
        f.addTask(id, texte("K"), i + 1, false, i);
        // Starts one second apart give the lines a fixed order. The last is 40499 seconds after
        // 08:00, at 19:14:59, so all stay on one day.
        const Instant start = local("2025-03-05 08:00:00") + seconds(i);
        f.addEntry(id, start, start + seconds(30), false, std::nullopt, texte("K"));
    }
    f.db().exec("COMMIT");

    QElapsedTimer timer;
    timer.start();
    const QList<DayRow> lines = readRows(f, QStringLiteral("2025-03-05"), QStringLiteral("2025-03-05"));
    QCOMPARE(lines.size(), count);
    QCOMPARE(lines.last().planMinuten, count - 1);
    QCOMPARE(lines.last().position, count);

    // Opened only after the commit, so the store reads all the entries from the start.
    DayStore &store = f.open();
    QCOMPARE(store.rows().size(), count);
    QCOMPARE(store.rows().last().doneSeconds, 30);
    QCOMPARE(store.todayLines().size(), count);
    // The time is only printed; no limit is checked, so a slow machine does not fail the test.
    qInfo("%d tasks: day lines and a model with its reload in %lld ms", count, timer.elapsed());
}

void TestEntryQuery::historyKey_data()
{
    QTest::addColumn<std::optional<QString>>("nr");
    QTest::addColumn<QString>("kunde");
    QTest::addColumn<QString>("projekt");
    QTest::addColumn<QString>("key");
    // An order number is the key by itself, with its blanks kept and customer and project left
    // out.
    QTest::newRow("order number as stored") << std::optional<QString>(" P1 ") << "K"
                                            << "P"
                                            << " P1 ";
    // The tab and the no-break space at the ends go, ü becomes u and ß becomes ss. The prefix
    // marks keys that come from texts rather than from a number.
    QTest::newRow("free line folded and trimmed") << std::optional<QString>() << QStringLiteral("\t M\u00FCller\u00A0")
                                                  << QStringLiteral("Stra\u00DFe") << "frei:muller|strasse";
    QTest::newRow("line breaks are not trimmed") << std::optional<QString>() << "A\n"
                                                 << ""
                                                 << "frei:a\n|";
}

void TestEntryQuery::historyKey()
{
    QFETCH(std::optional<QString>, nr);
    QFETCH(QString, kunde);
    QFETCH(QString, projekt);
    QFETCH(QString, key);
    QCOMPARE(EntryQuery::historyKey(nr, kunde, projekt), key);
}

void TestEntryQuery::history()
{
    StoreFixture f(local("2025-03-05 12:00:00"));
    f.addTask(taskA, texte("x"), 1);
    const auto line = [&](const char *when, const Texte &t) {
        f.addEntry(taskA, local(when), local(when) + minutes(10), false, std::nullopt, t);
    };
    // Shares P1 with a later line under another customer. The number alone makes the group, and
    // the later line supplies the names.
    line("2025-03-01 08:00:00", texte("Alt GmbH", "Altbau", "a", QStringLiteral("P1")));
    // Has neither number, customer nor project, so it appears in no group; that is why two groups
    // are expected and not three.
    line("2025-03-02 08:00:00", texte("", "", "nur Text"));
    // Folds to the same key as the line of 2025-03-04 09:00, despite the accent, the blank and the
    // capitals.
    line("2025-03-03 08:00:00", texte("M\u00FCller ", "Stra\u00DFe", "b"));
    line("2025-03-04 08:00:00", texte("Neu GmbH", "Neubau", "c", QStringLiteral("P1")));
    line("2025-03-04 09:00:00", texte("muller", "STRASSE", "d"));

    const QList<EntryQuery::History> history = EntryQuery::history(f.db());
    QCOMPARE(history.size(), 2);
    // Groups are ordered by their newest line: 09:00 on the last day comes before 08:00.
    QCOMPARE(history[0].key, QStringLiteral("frei:muller|strasse"));
    QCOMPARE(history[0].kunde, QStringLiteral("muller"));
    QCOMPARE(history[0].count, 2);
    QCOMPARE(history[0].notizen, QStringLiteral("d b"));
    QCOMPARE(history[1].key, QStringLiteral("P1"));
    QCOMPARE(history[1].kunde, QStringLiteral("Neu GmbH"));
    QCOMPARE(history[1].bezeichnung, QStringLiteral("Neubau"));
    QCOMPARE(history[1].lastDatum, QStringLiteral("2025-03-04"));
    QCOMPARE(history[1].count, 2);
    QCOMPARE(history[1].notizen, QStringLiteral("c a"));
}

void TestEntryQuery::historyNotes_data()
{
    QTest::addColumn<QStringList>("newestFirst");
    QTest::addColumn<QString>("notizen");
    QTest::newRow("contained texts are left out") << QStringList{"Testlauf", "Test", "Abnahme"} << "Testlauf Abnahme";
    // The newest text starts the notes even when empty, and the next one is joined with a blank.
    // The empty text at the end adds nothing.
    QTest::newRow("empty newest text leaves a leading blank") << QStringList{"", "Abnahme", ""} << " Abnahme";
    QTest::newRow("case counts") << QStringList{"test", "Test"} << "test Test";
}

void TestEntryQuery::historyNotes()
{
    QFETCH(QStringList, newestFirst);
    QFETCH(QString, notizen);
    StoreFixture f(local("2025-03-20 12:00:00"));
    f.addTask(taskA, texte("x"), 1);
    for (int i = 0; i < newestFirst.size(); ++i) {
        // Each text goes a day further back, so index 0 is the newest line.
        const Instant start = local("2025-03-10 08:00:00") - hours(24 * i);
        const Texte line = texte(QStringLiteral("K"), QStringLiteral("P"), newestFirst.at(i));
        f.addEntry(taskA, start, start + minutes(5), false, std::nullopt, line);
    }
    const QList<EntryQuery::History> history = EntryQuery::history(f.db());
    QCOMPARE(history.size(), 1);
    QCOMPARE(history[0].notizen, notizen);
    // Texts left out of the notes still count as lines.
    QCOMPARE(history[0].count, newestFirst.size());
}

void TestEntryQuery::historyMatchesWalkOverLines()
{
    for (quint32 seed : {1u, 2u, 3u, 4u}) {
        StoreFixture f(local("2025-03-05 12:00:00"));
        f.db().exec("BEGIN");
        fillRandomly(f, 120, seed);
        f.db().exec("COMMIT");
        const QList<EntryQuery::History> expected = referenceHistory(readRows(f, std::nullopt, std::nullopt));
        // Two empty histories would be equal and prove nothing.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(EntryQuery::history(f.db()), expected);
    }
}

void TestEntryQuery::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    // From three letters on, they need only appear in order: m, l and r are found in that order in
    // "muller".
    QTest::newRow("ordered letters of a word") << "mlr" << QStringList{"Müller"};
    // Two letters must stand side by side, and the folded "muller" has no "ml".
    QTest::newRow("two letters must be a substring") << "ml" << QStringList{};
    QTest::newRow("order number part") << "p1234" << QStringList{"Bau GmbH"};
    // The middle dot separates tokens as a blank does, and their order does not matter.
    QTest::newRow("both tokens") << "gmbh\u00B7bau" << QStringList{"Bau GmbH"};
    // Each token hits some line, but no single line holds both.
    QTest::newRow("one token fails") << "gmbh mlr" << QStringList{};
    QTest::newRow("sharp s as ss") << "STRASSE" << QStringList{"Straßen AG"};
    // The line of Müller has its "a" only in project and task text, so those are searched too.
    // Days come newest first.
    QTest::newRow("newest day first") << "a" << QStringList{"Straßen AG", "Bau GmbH", "Müller"};
}

void TestEntryQuery::search()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    StoreFixture f(local("2025-03-05 12:00:00"));
    f.addTask(taskA, texte("x"), 1);
    f.addEntry(taskA, local("2025-03-03 08:00:00"), local("2025-03-03 09:00:00"), false, std::nullopt,
               texte("Müller", "Umbau", "Planung"));
    f.addEntry(taskA, local("2025-03-04 08:00:00"), local("2025-03-04 09:00:00"), false, std::nullopt,
               texte("Bau GmbH", "Halle", "Aufmaß", QStringLiteral("P12345678")));
    f.addEntry(taskA, local("2025-03-05 08:00:00"), local("2025-03-05 09:00:00"), false, std::nullopt,
               texte("Straßen AG", "", ""));
    EntryQuery::Filter filter;
    filter.text = text;
    QCOMPARE(kunden(EntryQuery::search(f.db(), filter, f.clock).toList()), expected);
}

void TestEntryQuery::unrestrictedSearchKeepsNewestLines()
{
    StoreFixture f(local("2025-03-05 12:00:00"));
    f.addTask(taskA, texte("x"), 1);
    for (int i = 0; i < 12; ++i) {
        // Counts backwards: d0 starts last, at 08:50, and d11 first, at 07:00. Within the day the
        // order is thus d11 down to d0.
        const Instant start = local("2025-03-04 07:00:00") + minutes(10 * (11 - i));
        f.addEntry(taskA, start, start + minutes(5), false, std::nullopt, texte(QStringLiteral("d%1").arg(i)));
    }
    for (int i = 0; i < 3; ++i) {
        const Instant start = local("2025-03-05 07:00:00") + minutes(10 * i);
        f.addEntry(taskA, start, start + minutes(5), false, std::nullopt, texte(QStringLiteral("t%1").arg(i)));
    }
    EntryQuery::Filter filter;
    filter.text = QStringLiteral("  ");
    // Days come newest first, but the lines within a day oldest first, and the limit cuts from the
    // end. Ten lines are the three of the newer day and the first seven of the older, so d4 to d0
    // drop out.
    QCOMPARE(kunden(EntryQuery::search(f.db(), filter, f.clock).toList()),
             (QStringList{"t0", "t1", "t2", "d11", "d10", "d9", "d8", "d7", "d6", "d5"}));

    // A negative limit gives an empty list, not an unlimited one.
    filter.defaultLimit = -1;
    QVERIFY(EntryQuery::search(f.db(), filter, f.clock).toList().isEmpty());

    // A middle dot alone has no tokens but is not unrestricted: every line, no limit.
    filter.text = QStringLiteral("\u00B7");
    filter.defaultLimit = 10;
    QCOMPARE(EntryQuery::search(f.db(), filter, f.clock).toList().size(), 15);

    // A tab is unrestricted yet a token of its own: the limit applies after matching.
    filter.text = QStringLiteral("\t");
    QVERIFY(EntryQuery::search(f.db(), filter, f.clock).toList().isEmpty());
}

void TestEntryQuery::unrestrictedSearchMatchesFullRead()
{
    StoreFixture f(local("2025-03-05 12:00:00"));
    f.db().exec("BEGIN");
    fillRandomly(f, 60, 7);
    f.db().exec("COMMIT");
    // The limits run from nothing to more than there is: 60 days with at most 5 entries each make
    // no more than 300 lines.
    for (int limit : {0, 1, 5, 10, 40, 1000}) {
        EntryQuery::Filter filter;
        filter.defaultLimit = limit;
        const QList<DayRow> all = readRows(f, std::nullopt, std::nullopt);
        EntryQuery::Filter middleDot = filter;
        middleDot.text = QStringLiteral("\u00B7"); // every line, read in full
        QList<DayRow> expected = EntryQuery::search(f.db(), middleDot, f.clock).toList();
        // Confirms that the middle dot really returns every line, as the expected list is cut from
        // that result.
        QCOMPARE(expected.size(), all.size());
        // Without the min, a limit above the size would pad the list with default rows.
        expected.resize(std::min<qsizetype>(limit, expected.size()));
        QCOMPARE(EntryQuery::search(f.db(), filter, f.clock).toList(), expected);
    }
}

// The model's connection keeps the day lines and matches each set of texts once per query, remembering the last
// queries and narrowing a growing one; whatever is typed, taken back and typed again, over any range, it finds
// what a connection without that reads from the file, and its list gives the same days, totals and ids.
void TestEntryQuery::searchOverAGeneratedHistory()
{
    QTemporaryDir dir;
    // One fixed instant for the store and for the reference, so running entries have the same
    // length in both.
    const Instant now = local("2025-06-04 10:30:00");
    {
        AppDatabase db(dir.path());
        HistoryGenerator(11, 2, 300, now).fill(dir.path(), db);
    }
    SettingsFile preferences(dir.path());
    auto owned = std::make_unique<AppDatabase>(dir.path());
    DayStore store(std::move(owned), preferences.settings, [&] { return now; });
    // A second, read-only connection used for the reference reads, apart from the one the store
    // owns.
    SQLite::Database plain(store.filePath().toStdString(), SQLite::OPEN_READONLY);
    // The order matters: texts grow, shrink and return, as "bau", "baus", "bau" do, so that
    // remembered and narrowed results get used again.
    const QStringList typed{
        u"m"_s,      u"mü"_s,  u"mül"_s,           u"müll"_s, u"mül"_s,     u"mü"_s,    u"m"_s,      u"b"_s,
        u"ba"_s,     u"bau"_s, u"baus"_s,          u"bau"_s,  u"bau "_s,    u"bau m"_s, u"bau mü"_s, u"bau"_s,
        u"dach"_s,   u"dac"_s, u"dachs"_s,         u"xq"_s,   u"STRASSE"_s, u"p1"_s,    u"p10"_s,    u"p100"_s,
        u"\u00B7"_s, u"  "_s,  u"gmbh\u00B7bau"_s, u""_s,      u"a"_s,       u"e"_s,     u"z"_s,      u"1"_s,
        u"2 a"_s,    u"-"_s,   u"&"_s,             u"ä"_s,    u"ß"_s,       u"ss"_s,    u"mu"_s,     u"u"_s,
        u"m u"_s,    u"e\u00B7n"_s, u"P"_s,          u"0"_s,    u"q"_s,       u"qx"_s,    u"au"_s,     u"aus"_s};
    // The last range is reversed, so every search over it must come back empty.
    const QList<std::pair<std::optional<QString>, std::optional<QString>>> ranges{{std::nullopt, std::nullopt},
                                                                                  {u"2025-01-01"_s, u"2025-06-04"_s},
                                                                                  {u"2025-05-01"_s, std::nullopt},
                                                                                  {std::nullopt, u"2024-03-31"_s},
                                                                                  {u"2025-06-04"_s, u"2025-05-01"_s}};
    qsizetype found = 0;
    const auto withProjectAndTask = [](const Texte &t) { return !t.projekt.isEmpty() && !t.aufgabe.isEmpty(); };
    // Kept from list to list, as the entries list keeps them.
    LineList::Verdicts verdicts;
    const auto countsAgree = [&](const LineList &kept, const QList<DayRow> &expected) {
        const std::vector<LineList::Count> counted = kept.countPerSpan(withProjectAndTask, verdicts);
        if (qsizetype(counted.size()) != kept.spanCount())
            return false;
        for (qsizetype k = 0; k < kept.spanCount(); ++k) {
            // The kept list's bounds are used as indexes into the expected rows. That holds
            // because the callers compare both lists first and QCOMPARE leaves the test when they
            // differ.
            const auto first = expected.begin() + kept.span(k).begin, last = expected.begin() + kept.span(k).end;
            if (counted[size_t(k)].lines != last - first ||
                counted[size_t(k)].passing !=
                    std::count_if(first, last, [&](const DayRow &row) { return withProjectAndTask(row.texte); }))
                return false;
        }
        return true;
    };
    for (const auto &[from, to] : ranges) {
        for (const QString &text : typed) {
            // The limit of 10 takes effect only for an unrestricted text without days; the other
            // searches return all their matches.
            const EntryQuery::Filter filter{text, from, to, 10};
            const LineList kept = store.searchEntries(filter);
            const QList<DayRow> expected = EntryQuery::search(plain, filter, now).toList();
            QCOMPARE(kept.toList(), expected);
            found += expected.size();

            qint64 worked = 0;
            for (const DayRow &row : expected)
                worked += row.seconds(now);
            const LineList::Totals totals = kept.totals(now, 15);
            QCOMPARE(totals.totalSeconds, worked);
            QCOMPARE(totals.billedSeconds, billedSeconds(expected, now, 15));
            QCOMPARE(spans(kept), daySections(expected));
            QVERIFY(countsAgree(kept, expected));
            // Tries the first, middle and last row. For an empty list these are 0, 0 and -1, which
            // the bounds check skips. Ids are compared, not indexes, because lines that differ
            // only in an absent or empty order number share an id.
            for (const qsizetype i : {qsizetype(0), expected.size() / 2, expected.size() - 1}) {
                if (i >= 0 && i < expected.size())
                    QCOMPARE(expected[kept.indexOf(expected[i].id)].id, expected[i].id);
            }
        }
    }
    // Guards against a loop that passes because the searches found next to nothing.
    QVERIFY(found > 10000);
    // Another program gives the oldest entries a task text and takes it from the newest: every day is read
    // again, and the sets of texts are numbered anew.
    {
        // The block closes this connection before the next search, and the store has to notice the
        // change in the file by itself.
        SQLite::Database writer(store.filePath().toStdString(), SQLite::OPEN_READWRITE);
        writer.exec("UPDATE timeEntry SET aufgabe = 'Neu' WHERE id IN (SELECT id FROM timeEntry ORDER BY id LIMIT 500)");
        writer.exec("UPDATE timeEntry SET aufgabe = '' WHERE id IN (SELECT id FROM timeEntry ORDER BY id DESC LIMIT 500)");
    }
    for (const QString &text : {u"a"_s, u"e"_s}) {
        const EntryQuery::Filter filter{text, std::nullopt, std::nullopt, 10};
        const LineList kept = store.searchEntries(filter);
        const QList<DayRow> expected = EntryQuery::search(plain, filter, now).toList();
        QCOMPARE(kept.toList(), expected);
        // The verdicts gathered before the change are passed in again, so this also shows that
        // none of them is applied to a set of texts that has since got another number.
        QVERIFY(countsAgree(kept, expected));
    }
    // The export goes through the store's kept lines on one side and straight to the file on the
    // other, over every day and after the change.
    QCOMPARE(store.exportLines(u"0001-01-01"_s, u"9999-12-31"_s, 15),
             CSVExport::lines(plain, u"0001-01-01"_s, u"9999-12-31"_s, now, 15));
}

void TestEntryQuery::isUnrestricted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hasFrom");
    QTest::addColumn<bool>("unrestricted");
    QTest::newRow("empty") << "" << false << true;
    QTest::newRow("blanks and no-break space") << " \t\u00A0" << false << true;
    // Blanks, tabs and no-break spaces are ignored at the ends, but a line break is not among
    // them.
    QTest::newRow("a line break is text") << "\n" << false << false;
    QTest::newRow("text") << "a" << false << false;
    // A day alone restricts the search, even with no text.
    QTest::newRow("a date") << "" << true << false;
}

void TestEntryQuery::isUnrestricted()
{
    QFETCH(QString, text);
    QFETCH(bool, hasFrom);
    QFETCH(bool, unrestricted);
    EntryQuery::Filter filter;
    filter.text = text;
    if (hasFrom)
        filter.from = QStringLiteral("2025-03-01");
    QCOMPARE(filter.isUnrestricted(), unrestricted);
}

void TestEntryQuery::sections()
{
    StoreFixture f(local("2025-03-05 12:00:00"));
    f.addTask(taskA, texte("x"), 1);
    // The start time doubles as the customer text, which is what the search for "2025" finds in
    // all three lines.
    for (const char *when : {"2025-03-03 08:00:00", "2025-03-05 08:00:00", "2025-03-05 09:00:00"})
        f.addEntry(taskA, local(when), local(when) + minutes(5), false, std::nullopt, texte(when));
    EntryQuery::Filter filter;
    filter.text = QStringLiteral("2025");
    // Rows 0 and 1 are the two lines of the newest day, row 2 the older one.
    QCOMPARE(spans(EntryQuery::search(f.db(), filter, f.clock)),
             (QList<Section>{{QStringLiteral("2025-03-05"), 0, 2}, {QStringLiteral("2025-03-03"), 2, 3}}));
    // Matches no line, so there must be no section at all rather than one empty section.
    filter.text = QStringLiteral("nirgends");
    QVERIFY(spans(EntryQuery::search(f.db(), filter, f.clock)).isEmpty());
}

int main(int argc, char **argv)
{
    // Comes first, so that the time zone is set before any test turns a local time into an
    // instant.
    useBerlinTime();
    QCoreApplication app(argc, argv);
    TestEntryQuery test;
    // The result is the number of failed tests, so the exit code is zero only when all pass.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_entryquery.moc"
