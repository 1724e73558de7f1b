// The day model: reading, order, totals and billing, and the changes of tasks and day lines.
#include "pathfiles.h"
#include "storefixture.h"

#include "bench/historygenerator.h"
#include "store/billing.h"
#include "store/csvexport.h"
#include "store/preferences.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <limits>

using namespace std::chrono;
using namespace Qt::StringLiterals;

namespace {

// The ids have the form addTask() gives its tasks: 36 characters, letters in upper case, as
// addTaskPositionsAndTexts() checks.
const QString taskA = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000001");
const QString taskB = QStringLiteral("BBBBBBBB-0000-0000-0000-000000000002");
const QString taskC = QStringLiteral("CCCCCCCC-0000-0000-0000-000000000003");
// The top of the range of qint64. Tests hand it in as a typed value, because adding anything to it
// or multiplying it by 60 would wrap unless the code saturates.
constexpr qint64 largest = std::numeric_limits<qint64>::max();

// Builds a line by hand, so that rowSeconds(), overPlan() and title() run without a database. id
// and taskId are the same and datum stays empty, as in the task rows that rows() returns.
DayStore::Row row(qint64 doneSeconds, std::optional<Instant> runningSince = std::nullopt,
                  std::optional<qint64> planMinuten = std::nullopt)
{
    DayStore::Row r;
    r.id = r.taskId = taskA;
    r.doneSeconds = doneSeconds;
    r.runningSince = runningSince;
    r.planMinuten = planMinuten;
    return r;
}

// The row tests measure against this instant instead of the real clock; rowSeconds() sets a start
// back from it by a number of milliseconds.
const Instant t0 = Instant(seconds(1741161600)); // 2025-03-05 08:00 UTC

// Travels through the test table as an int and is cast back in failedWriteIsReported(). The
// variants with "Texts" pass no seconds; saveTask and saveLine pass seconds as well, so they also
// have to insert a correction.
enum class Operation
{
    addTask,
    saveTaskTexts,
    completeTask,
    saveLineTexts,
    remove,
    saveTask,
    saveLine
};

// The task ids in the order the model shows them. Closed tasks have no row in rows(), so they are
// missing here too.
QStringList taskOrder(const DayStore &store)
{
    QStringList ids;
    for (const DayStore::Row &r : store.rows())
        ids << r.taskId;
    return ids;
}

} // namespace

// The class has no fields, so the tests share no state through it; those that need a model build
// their own on a temporary folder. Qt Test runs the private slots in the order declared and takes
// a slot whose name ends in _data as the table of the slot named before it.
class TestDayStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Reading.
    void freshModel();
    void taskRowsCoverAllDays();
    void order_data();
    void order();
    void projectsMostRecentFirst();
    void unreadableDatabaseKeepsTheLastLists();
    void historyFollowsEveryWriter();
    void linesFollowEveryChange();
    // Lines kept with shared texts, numbered tasks and days as numbers follow single writes to old days.
    void keptLinesFollowWritesToOldDays_data();
    void keptLinesFollowWritesToOldDays();
    void linesAfterManyChanges();
    void searchRangesFollowAddedAndErasedDays();
    void patchedListsEqualAFreshReload();
    void todayReadingThenEverything();
    void writesWhileEveryDayIsReadApart();
    void taskTitle();
    // A slot finds the whole new state from the first signal on, and only what changed is signalled.
    void wholeStateInsideTheFirstSignal_data();
    void wholeStateInsideTheFirstSignal();

    // Totals and billing.
    void rowSeconds_data();
    void rowSeconds();
    void overPlan_data();
    void overPlan();
    void title_data();
    void title();
    void roundUpToTakt_data();
    void roundUpToTakt();
    void billedTotals_data();
    void billedTotals();
    void plannedSeconds();

    // Changes.
    void addTaskPositionsAndTexts();
    void updateTaskRelabelsTodayOnly();
    void completeTask_data();
    void completeTask();
    void saveSecondsOfLineAndTask();
    void saveLineTexts_data();
    void saveLineTexts();
    void removeDayLineAndTask();

    // A rolled-back write is reported, and the lists are still re-read.
    void failedWriteIsReported_data();
    void failedWriteIsReported();
    // Another program's lock: the lists stay, the write fails at once with its cause, the next tick reads again.
    void lockedDatabase_data();
    void lockedDatabase();
    void runningTaskFromTheDatabase();
    void movedDatabaseIsSaid();
    void restoredDatabaseKeepsTheRunningEntry_data();
    void restoredDatabaseKeepsTheRunningEntry();
    void replacedWhileEveryDayIsReadApart_data();
    void replacedWhileEveryDayIsReadApart();
    void readsFollowTheFileAtThePath_data();
    void readsFollowTheFileAtThePath();
    void replacedFileLackingRowsIsKeptAndSaid_data();
    void replacedFileLackingRowsIsKeptAndSaid();
    void taskNoLongerOpenIsSaid_data();
    void taskNoLongerOpenIsSaid();
    // Moving the running line to another day books no time through the midnight split.
    void movingRunningLineBooksNoExtraTime_data();
    void movingRunningLineBooksNoExtraTime();
    void movingFreshRunningLineKeepsItRunning();
    // Typed texts are stored in normal form C.
    void typedTextsStoredComposed();
    // Huge typed values neither wrap nor leave the storable range.
    void hugeValuesSaturate();
};

// On an empty database each list is empty and the total is 0, yet the day is already set: it comes
// from the clock, not from the lines.
void TestDayStore::freshModel()
{
    StoreFixture f(local("2025-03-05 09:00:00"));
    DayStore &store = f.open();
    QVERIFY(store.rows().isEmpty());
    QVERIFY(store.todayLines().isEmpty());
    QVERIFY(store.projects().isEmpty());
    QVERIFY(store.history().isEmpty());
    QCOMPARE(store.day(), QStringLiteral("2025-03-05"));
    QVERIFY(!store.runningRow());
    QCOMPARE(store.todaySeconds(), 0);
}

// A task row adds up the entries of all days, while the lines and the total of today take only
// today's. Three tasks separate the cases: A has a negative correction, B a running entry, C is
// closed.
void TestDayStore::taskRowsCoverAllDays()
{
    StoreFixture f(local("2025-03-05 09:00:00"));
    f.addTask(taskA, texte("A"), 1, false, 90);
    f.addTask(taskB, texte("B"), 2);
    f.addTask(taskC, texte("C"), 3, true);
    f.addEntry(taskA, local("2025-03-03 10:00:00"), local("2025-03-03 10:20:00"));
    // A correction of -30 minutes.
    f.addEntry(taskA, local("2025-03-04 10:00:00"), local("2025-03-04 09:30:00"), true);
    f.addEntry(taskB, local("2025-03-01 10:00:00"), local("2025-03-01 10:00:59.900"));
    f.addEntry(taskB, local("2025-03-05 08:00:00"), std::nullopt);
    f.addEntry(taskC, local("2025-03-05 07:00:00"), local("2025-03-05 07:30:00"));
    DayStore &store = f.open();

    // C is closed and drops out of the task rows, though its entry of today still counts below.
    QCOMPARE(taskOrder(store), (QStringList{taskA, taskB}));
    const DayStore::Row a = store.rows()[0];
    QCOMPARE(a.id, taskA);
    QVERIFY(!a.datum);
    // 20 minutes on 3 March and the correction of -30 minutes give 1200 - 1800 = -600. The sum may
    // go below zero and is not cut off at 0.
    QCOMPARE(a.doneSeconds, -600);
    QCOMPARE(a.planMinuten, 90);
    QCOMPARE(a.firstStart, local("2025-03-03 10:00:00"));
    QVERIFY(!a.runningSince);
    const DayStore::Row b = store.rows()[1];
    // The 59.9 seconds of 1 March count as 59, since fractions are dropped. The running entry adds
    // nothing here; it shows only in runningSince.
    QCOMPARE(b.doneSeconds, 59);
    QCOMPARE(b.runningSince, local("2025-03-05 08:00:00"));
    QCOMPARE(b.firstStart, local("2025-03-01 10:00:00"));
    QCOMPARE(store.runningRow()->id, taskB);
    // A has no line today; the closed task's line counts in today's total.
    QCOMPARE(store.todayLines().size(), 2);
    // C's half hour gives 1800 seconds, and B, running from 8:00 to the clock's 9:00, gives 3600.
    QCOMPARE(store.todaySeconds(), 1800 + 3600);
}

// The column "expected" holds indices into "tasks" in the order the rows should take; order()
// turns them into ids.
void TestDayStore::order_data()
{
    QTest::addColumn<QString>("sortierung");
    QTest::addColumn<QList<Texte>>("tasks");
    QTest::addColumn<QList<int>>("expected");

    const QList<Texte> projects{texte("K", "Projekt 10"), texte("K", "Projekt 9"), texte("K", "", "Aaa"),
                                texte("K", "projekt 9")};
    QTest::newRow("angelegt keeps position order") << "angelegt" << projects << QList<int>{0, 1, 2, 3};
    QTest::newRow("missing value means angelegt") << "" << projects << QList<int>{0, 1, 2, 3};
    // "Aaa" stands in for the empty project of task 2 and comes first. 9 sorts before 10 as a
    // number, and "Projekt 9" and "projekt 9" tie, so position puts task 1 before task 3.
    QTest::newRow("projekt: numbers by value, empty project by task text, case ties by position")
        << "projekt" << projects << QList<int>{2, 1, 3, 0};
    // "alpha" and "Alpha" tie when case is ignored, so the project decides: A of task 3 before C
    // of task 2. Zeta follows, and the empty customer of task 0 goes last although its project is
    // A.
    QTest::newRow("kunde: empty customers last")
        << "kunde" << QList<Texte>{texte("", "A"), texte("Zeta", "B"), texte("alpha", "C"), texte("Alpha", "A")}
        << QList<int>{3, 2, 1, 0};
    QTest::newRow("projekt: the customer decides next")
        << "projekt" << QList<Texte>{texte("B", "P"), texte("A", "P"), texte("", "P")} << QList<int>{1, 0, 2};
    // With customer and project equal, "eins" comes before "zwei". The empty task text goes last,
    // as an empty customer does.
    QTest::newRow("kunde: the task text decides last")
        << "kunde" << QList<Texte>{texte("K", "P", "zwei"), texte("K", "P", "eins"), texte("K", "P", "")}
        << QList<int>{1, 0, 2};
}

void TestDayStore::order()
{
    QFETCH(QString, sortierung);
    QFETCH(QList<Texte>, tasks);
    QFETCH(QList<int>, expected);

    StoreFixture f(local("2025-03-05 09:00:00"));
    // The setting has to be stored before open(), so that the first reading already sorts by it.
    // An empty name leaves the key unset, which is the case of the missing value.
    if (!sortierung.isEmpty())
        f.preferences.stored.setValue(QStringLiteral("sortierung"), sortierung);
    QStringList ids;
    for (int i = 0; i < tasks.size(); ++i) {
        // The id carries the index of the text, and the positions run from 1 in the same order, so
        // "angelegt" must give the ids back as they were added.
        ids << QStringLiteral("T%1").arg(i);
        f.addTask(ids.last(), tasks[i], i + 1);
    }
    DayStore &store = f.open();
    QStringList expectedIds;
    for (int i : expected)
        expectedIds << ids[i];
    QCOMPARE(taskOrder(store), expectedIds);
}

// Projects used last come first, those never used at the end, and a project with imExport 0 is
// left out however recently it was used.
void TestDayStore::projectsMostRecentFirst()
{
    StoreFixture f(local("2025-03-05 09:00:00"));
    const auto project = [&](const char *nr, std::optional<Instant> used, bool listed) {
        Sql::execute(f.db(),
                     "INSERT INTO project (auftragsNr, bezeichnung, kunde, zuletztGenutzt, imExport) "
                     "VALUES (?, 'P', 'K', ?, ?)",
                     nr, used, listed);
    };
    project("P00000001", std::nullopt, true);
    project("P00000002", local("2025-02-25 10:00:00"), true);
    project("P00000003", std::nullopt, true);
    project("P00000004", local("2025-03-04 10:00:00"), true);
    project("P00000005", local("2025-03-05 08:00:00"), false);
    DayStore &store = f.open();
    QStringList order;
    for (const Project &p : store.projects())
        order << p.auftragsNr;
    // 4 March comes before 25 February. P00000005 was used most recently but is not listed. Of the
    // two never used, P00000003 stands before P00000001.
    QCOMPARE(order, (QStringList{"P00000004", "P00000002", "P00000003", "P00000001"}));
}

// A reading that fails half way must not leave the lists emptied or mixed: the model keeps all of
// them as they were and sends no reloaded().
void TestDayStore::unreadableDatabaseKeepsTheLastLists()
{
    StoreFixture f(local("2025-03-05 09:00:00"));
    f.addTask(taskA, texte("A"), 1);
    f.addEntry(taskA, local("2025-03-05 08:00:00"), local("2025-03-05 08:30:00"));
    DayStore &store = f.open();
    QCOMPARE(store.rows().size(), 1);
    const QList<EntryQuery::History> history = store.history();

    // The text is no instant, so reading this entry fails, although SQLite itself stores it
    // without complaint.
    Sql::execute(f.db(), "UPDATE timeEntry SET start = 'gestern'");
    QSignalSpy reloads(&store, &DayStore::reloaded);
    store.reload();
    QCOMPARE(reloads.count(), 0);
    QCOMPARE(store.rows().size(), 1);
    QCOMPARE(store.todayLines().size(), 1);
    QCOMPARE(store.history(), history);
    QCOMPARE(store.day(), QStringLiteral("2025-03-05"));

    Sql::execute(f.db(), "UPDATE timeEntry SET start = ?", local("2025-03-05 08:10:00"));
    // The clock has not moved. The tick reads again because the last reading failed, and finds
    // 8:10 to 8:30, which is 1200 seconds.
    store.tick();
    QCOMPARE(reloads.count(), 1);
    QCOMPARE(store.rows().size(), 1);
    QCOMPARE(store.todaySeconds(), 1200);
}

// The history has to pick up writes the model did not make itself, both on its own connection and
// on another one to the same file. historyChanged() may come only when the list really differs.
void TestDayStore::historyFollowsEveryWriter()
{
    StoreFixture f(local("2025-03-05 09:00:00"));
    f.addTask(taskA, texte("A"), 1);
    DayStore &store = f.open();
    QVERIFY(store.history().isEmpty());

    // Through the model's own connection, outside its operations.
    f.addEntry(taskA, local("2025-03-04 08:00:00"), local("2025-03-04 09:00:00"), false, std::nullopt,
               texte("K", "P", "erste", QStringLiteral("P1")));
    QSignalSpy history(&store, &DayStore::historyChanged);
    store.reload();
    QCOMPARE(store.history().size(), 1);
    QCOMPARE(history.count(), 1);

    // Through another connection to the same file.
    {
        SQLite::Database other(f.appDatabase.filePath().toStdString(), SQLite::OPEN_READWRITE);
        Sql::execute(other,
                     "INSERT INTO timeEntry (taskId, datum, start, ende, manuell, kunde, projekt, aufgabe, "
                     "auftragsNr) VALUES (?, '2025-03-04', ?, ?, 0, 'K', 'P', 'zweite', 'P2')",
                     taskA, local("2025-03-04 10:00:00"), local("2025-03-04 11:00:00"));
    }
    store.reload();
    QCOMPARE(store.history().size(), 2);
    // The entry of 10:00 stands before the one of 8:00, and its order number serves as the key.
    QCOMPARE(store.history().first().key, QStringLiteral("P2"));
    QCOMPARE(history.count(), 2);
    // Read again without a write: the same history, not signalled again.
    store.reload();
    QCOMPARE(history.count(), 2);
    QCOMPARE(store.history().size(), 2);
}

namespace {

// What a connection reads: the day lines, the history and searches.
struct Reads
{
    QList<DayRow> all;
    QList<DayRow> week;
    QList<CSVExport::Line> exported;
    QList<EntryQuery::History> history;
    QList<QList<DayRow>> searches;
    // Defaulted, so a field added above is compared without further code. Both versions of
    // readAll() must fill it, though, or it would be empty on both sides and compare equal.
    bool operator==(const Reads &other) const = default;
};

// No condition at all, a part of a word with an umlaut, a letter with only a first day, and only a
// last day. Ranges open at either end are thereby covered.
const QList<EntryQuery::Filter> readFilters{
    EntryQuery::Filter{}, EntryQuery::Filter{QStringLiteral("mül"), {}, {}, 10},
    EntryQuery::Filter{QStringLiteral("a"), QStringLiteral("2025-02-20"), {}, 10},
    EntryQuery::Filter{QString(), {}, QStringLiteral("2025-02-15"), 10}};
// With lastDay the widest range that days written with four-digit years can span.
const QString firstDay = QStringLiteral("0001-01-01");
const QString lastDay = QStringLiteral("9999-12-31");

// Read from the file by a connection of its own.
Reads readAll(SQLite::Database &db, Instant now)
{
    Reads reads;
    reads.all = EntryQuery::search(db, {QString(), firstDay, {}, 10}, now).toList();
    // Seven days in one reading. The other readAll() joins the same days one by one, which gives
    // the same list only if the lines are ordered by day first.
    reads.week = EntryQuery::rows(db, QStringLiteral("2025-02-24"), QStringLiteral("2025-03-02"), now);
    reads.exported = CSVExport::lines(db, firstDay, lastDay, now, 15);
    reads.history = EntryQuery::history(db);
    for (const EntryQuery::Filter &filter : readFilters)
        reads.searches.append(EntryQuery::search(db, filter, now).toList());
    return reads;
}

// Read through the model, from the day lines it keeps.
Reads readAll(DayStore &store)
{
    Reads reads;
    reads.all = store.searchEntries({QString(), firstDay, {}, 10}).toList();
    // dayLines() serves one day per call. Two loops are needed because the month ends after the
    // 28th; the days must be added in calendar order to match the range that the other readAll()
    // reads at once.
    for (int day = 24; day <= 28; ++day)
        reads.week += store.dayLines(QStringLiteral("2025-02-%1").arg(day));
    for (int day = 1; day <= 2; ++day)
        reads.week += store.dayLines(QStringLiteral("2025-03-0%1").arg(day));
    reads.exported = store.exportLines(firstDay, lastDay, 15);
    reads.history = store.history();
    for (const EntryQuery::Filter &filter : readFilters)
        reads.searches.append(store.searchEntries(filter).toList());
    return reads;
}

} // namespace

// The model's connection keeps the day lines between reloads and reads only the days written since;
// whatever the write, what it serves must equal what another connection reads from the file.
void TestDayStore::linesFollowEveryChange()
{
    StoreFixture f(local("2025-03-05 09:00:00"));
    // Several texts are near duplicates on purpose: " muller" and "neubau " differ from "Müller"
    // and "Neubau" in case, umlaut or spaces, some have an order number, and one has neither
    // customer nor project. Both ways of reading must treat them alike.
    const QList<Texte> texts{texte("Müller", "Neubau", "Planung", QStringLiteral("P10000001")),
                             texte("Bau GmbH", "Halle", "Aufmaß", QStringLiteral("P10000002")),
                             texte(" muller", "neubau ", "Abnahme"),
                             texte("Müller", "Neubau", "Abnahme"),
                             texte("", "", "Mails"),
                             texte("Intern", "", "")};
    QStringList tasks;
    for (int t = 0; t < 6; ++t) {
        tasks << QStringLiteral("T%1").arg(t);
        f.addTask(tasks.last(), texts[t], t + 1);
    }
    // The seed is fixed, so this generator gives the same numbers in each run. The entries that
    // SQLite picks with random() below can still vary.
    QRandomGenerator random(11);
    // Twenty days from 10 February to 1 March with four entries each, half an hour long and 40
    // minutes apart, so that they do not overlap. Today starts without lines.
    for (int day = 0; day < 20; ++day) {
        const Instant morning = local("2025-02-10 08:00:00") + hours(24 * day);
        for (int e = 0; e < 4; ++e) {
            const Instant start = morning + minutes(40 * e);
            // The texts are drawn apart from the task, so many entries differ from the texts of
            // their task, and a task can have several lines on one day.
            f.addEntry(tasks[random.bounded(6)], start, start + minutes(30), false, std::nullopt,
                       texts[random.bounded(texts.size())]);
        }
    }
    DayStore &store = f.open();
    SQLite::Database &db = f.appDatabase.connection();
    SQLite::Database other(f.appDatabase.filePath().toStdString(), SQLite::OPEN_READWRITE);
    // Draws a line of any day from the file through the second connection, so the choice does not
    // depend on what the model keeps. It is empty when no entries are left, and the step is then
    // skipped.
    const auto pastLine = [&]() -> std::optional<DayStore::Row> {
        const QList<DayStore::Row> lines = EntryQuery::rows(other, {}, {}, f.clock);
        if (lines.isEmpty())
            return std::nullopt;
        return lines[random.bounded(int(lines.size()))];
    };
    const auto someDay = [&] {
        // Counting from noon keeps the result clear of midnight. The range is 10 February to 5
        // March, the clock's own day, because saveLine() refuses days after today.
        return dayFormatter::format(local("2025-02-10 12:00:00") + hours(24 * random.bounded(24)));
    };

    for (int step = 0; step < 150; ++step) {
        // 150 steps of 3 minutes lead from 9:00 to 16:30, so the test stays within one day.
        f.clock += minutes(3);
        switch (random.bounded(11)) {
        case 0:
            store.toggle(tasks[random.bounded(tasks.size())]);
            break;
        case 1:
            if (const auto line = pastLine())
                store.saveLine(*line, std::nullopt, texts[random.bounded(texts.size())], someDay());
            break;
        case 2:
            if (const auto line = pastLine())
                saveSeconds(store, *line, random.bounded(-600, 7200));
            break;
        case 3:
            if (const auto line = pastLine())
                store.remove(*line);
            break;
        case 4: // a line that names nothing becomes part of the history, or one leaves it
            Sql::execute(db,
                         "UPDATE timeEntry SET auftragsNr = NULL, kunde = ?, projekt = '' WHERE id = "
                         "(SELECT id FROM timeEntry ORDER BY random() LIMIT 1)",
                         random.bounded(2) ? QStringLiteral("Neu") : QString());
            store.reload();
            break;
        case 5: // the database removes the entries of a deleted task itself
            // The id stays in the list of tasks, so later steps also address a task that no longer
            // exists.
            Sql::execute(db, "DELETE FROM task WHERE id = ?", tasks[random.bounded(tasks.size())]);
            store.reload();
            break;
        case 6:
            // The day of a line comes from datum, not from start: someDay() and the clock usually
            // name different days here. If no task is left, the SELECT yields nothing and no entry
            // is inserted.
            Sql::execute(other,
                         "INSERT INTO timeEntry (taskId, datum, start, ende, manuell, kunde, projekt, aufgabe) "
                         "SELECT id, ?, ?, ?, 0, 'Andere', 'Verbindung', 'x' FROM task LIMIT 1",
                         someDay(), f.clock, f.clock + minutes(20));
            store.reload();
            break;
        case 7: // a write that fails changes nothing, though it was read inside
            try {
                // The exception rolls the write back and comes out of write(), which is why it is
                // caught here. The reading inside has already seen "verworfen"; had it gone into
                // the kept lines, they would now differ from the file.
                f.appDatabase.write([&](SQLite::Database &c) {
                    Sql::execute(c, "UPDATE timeEntry SET kunde = 'verworfen'");
                    QCOMPARE(EntryQuery::rows(c, {}, {}, f.clock).first().texte.kunde, QStringLiteral("verworfen"));
                    throw DatabaseError(QStringLiteral("abgebrochen"));
                });
            } catch (const DatabaseError &) {
            }
            store.reload();
            break;
        case 8: // plan and done flag come from the task
            if (!store.rows().isEmpty()) {
                // Only open tasks are in rows(), so neither branch is given a task that is closed
                // already.
                const DayStore::Row row = store.rows()[random.bounded(int(store.rows().size()))];
                if (random.bounded(2))
                    store.saveTask(row.taskId, std::nullopt, row.texte, random.bounded(1, 600));
                else
                    store.completeTask(row.taskId, row.texte, std::nullopt, std::nullopt);
            }
            break;
        case 9: // a start stored as seconds is read directly, in the sorted order, until it is text again
            Sql::execute(db, "UPDATE timeEntry SET start = CAST(strftime('%s', start) AS INTEGER) WHERE id = "
                             "(SELECT id FROM timeEntry ORDER BY random() LIMIT 1)");
            store.reload();
            // Compared while one start is still a number; at the end of the step the start is text
            // again, so the comparison after the switch would miss it.
            QVERIFY(readAll(store) == readAll(other, store.now()));
            // Written through the other connection, so the model must also notice the way back
            // without having made the change.
            Sql::execute(other, "UPDATE timeEntry SET start = ? WHERE typeof(start) = 'integer'",
                         local("2025-02-12 07:00:00"));
            store.reload();
            break;
        default:
            if (const auto task = store.addTask(texts[random.bounded(texts.size())], std::nullopt))
                tasks << task->id;
            break;
        }
        // The file is read with the model's own instant, not with f.clock: after addTask() or
        // remove() the model's now can lag behind the clock, and a running line would then be
        // measured to two different moments.
        const Reads expected = readAll(other, store.now());
        QCOMPARE(store.history(), expected.history);
        QCOMPARE(store.todayLines(), EntryQuery::rows(other, store.day(), store.day(), f.clock));
        QVERIFY(readAll(store) == expected);
    }

    // Nothing written: the same list, so those who keep it need not start over.
    const QList<EntryQuery::History> before = store.history();
    store.reload();
    // The lists are implicitly shared, so equal pointers show that the old list was kept. A plain
    // comparison would also hold for a list built anew with the same contents.
    QVERIFY(store.history().constData() == before.constData());
}

// Each row holds the statements to run in order on the model's own connection, past its
// operations. keptLinesFollowWritesToOldDays() fills 10 to 24 February, with the first entry, id
// 1, on 10 February for T0.
void TestDayStore::keptLinesFollowWritesToOldDays_data()
{
    QTest::addColumn<QStringList>("statements");
    // 25 February has no lines before this, so the entry leaves its old day and opens a new one
    // after the last.
    QTest::newRow("oldest entry moved to a later day")
        << QStringList{u"UPDATE timeEntry SET datum = '2025-02-25' WHERE id = (SELECT MIN(id) FROM timeEntry)"_s};
    QTest::newRow("oldest entry deleted") << QStringList{u"DELETE FROM timeEntry WHERE id = 1"_s};
    // Id 1 first belongs to T0 on 10 February and afterwards to T1 on 20 February. Anything kept
    // under the id has to go from the old day and appear on the new one, although both statements
    // come before a single reload.
    QTest::newRow("a deleted entry's id used again on another day")
        << QStringList{u"DELETE FROM timeEntry WHERE id = 1"_s,
                       u"INSERT INTO timeEntry (id, taskId, datum, start, ende, manuell, kunde, projekt, aufgabe) "
                       "VALUES (1, 'T1', '2025-02-20', '2025-02-20 05:00:00.000', '2025-02-20 06:00:00.000', 0, "
                       "'Bau GmbH', 'Halle', 'Nachtrag')"_s};
    // Many lines share the text "Müller". Only one may change, so a shared text must not be
    // overwritten in place.
    QTest::newRow("a customer shared by other lines renamed in one")
        << QStringList{u"UPDATE timeEntry SET kunde = 'Müller AG' WHERE id = (SELECT MIN(id) FROM timeEntry WHERE "
                       "kunde = 'Müller')"_s};
    QTest::newRow("a customer renamed in every line")
        << QStringList{u"UPDATE timeEntry SET kunde = 'Mueller' WHERE kunde = 'Müller'"_s};
    QTest::newRow("an order number taken off")
        << QStringList{u"UPDATE timeEntry SET auftragsNr = NULL WHERE auftragsNr = 'P10000001'"_s};
    QTest::newRow("an old entry running again")
        << QStringList{u"UPDATE timeEntry SET ende = NULL WHERE id = (SELECT MIN(id) FROM timeEntry)"_s};
    // "2025-2-12" means the same date but is another string. A line that kept only the number of
    // its day would come back as "2025-02-12" and no longer match the file.
    QTest::newRow("a day stored in another form")
        << QStringList{u"UPDATE timeEntry SET datum = '2025-2-12' WHERE datum = '2025-02-12'"_s};
    // Plan and done flag lie in the table task, so this write touches no entry and still changes
    // T2's lines on each day they appear.
    QTest::newRow("a task's plan and done flag")
        << QStringList{u"UPDATE task SET planMinuten = 90, erledigt = 1 WHERE id = 'T2'"_s};
    // The task is as new to the model as its texts, while the day, 11 February, already has lines.
    QTest::newRow("a new task with a line on an old day")
        << QStringList{u"INSERT INTO task (id, kunde, projekt, aufgabe, planMinuten, position, erledigt, angelegt) "
                       "VALUES ('N', 'Neu', 'Halle', 'Nachtrag', 30, 7, 0, '2025-02-01 08:00:00.000')"_s,
                       u"INSERT INTO timeEntry (taskId, datum, start, ende, manuell, kunde, projekt, aufgabe) "
                       "VALUES ('N', '2025-02-11', '2025-02-11 05:00:00.000', '2025-02-11 05:30:00.000', 0, "
                       "'Neu', 'Halle', 'Nachtrag')"_s};
}

void TestDayStore::keptLinesFollowWritesToOldDays()
{
    QFETCH(QStringList, statements);
    StoreFixture f(local("2025-03-05 09:00:00"));
    const QList<Texte> texts{texte("Müller", "Neubau", "Planung", QStringLiteral("P10000001")),
                             texte("Bau GmbH", "Halle", "Aufmaß", QStringLiteral("P10000002")),
                             texte("Müller", "Halle", "Abnahme"), texte("Müller", "Neubau", "Abnahme"),
                             texte("", "", "Mails")};
    for (int t = 0; t < 5; ++t)
        f.addTask(QStringLiteral("T%1").arg(t), texts[t], t + 1);
    // (day + e) % 5 gives each day four of the five tasks, each once, so a day has four lines of
    // one entry each. 15 days make 60 entries, 12 per task, with the texts of their task.
    for (int day = 0; day < 15; ++day) {
        const Instant morning = local("2025-02-10 08:00:00") + hours(24 * day);
        for (int e = 0; e < 4; ++e) {
            const Instant start = morning + minutes(40 * e);
            f.addEntry(QStringLiteral("T%1").arg((day + e) % 5), start, start + minutes(30));
        }
    }
    DayStore &store = f.open();
    SQLite::Database &db = f.appDatabase.connection();
    // Opened for reading only, because in this test it serves solely as the yardstick.
    SQLite::Database other(f.appDatabase.filePath().toStdString(), SQLite::OPEN_READONLY);
    // Makes the model serve all its readings once before the write, so that what is compared
    // afterwards concerns lines it already held.
    QVERIFY(readAll(store) == readAll(other, f.clock));

    for (const QString &statement : statements)
        db.exec(statement.toStdString());
    store.reload();
    const Reads expected = readAll(other, f.clock);
    QCOMPARE(store.history(), expected.history);
    QCOMPARE(store.searchEntries({QString(), firstDay, {}, 10}).toList(), expected.all);
    QVERIFY(readAll(store) == expected);
    // Both connections list lines alike: how many there are, and how many run, as SQL counts them.
    const std::string lines = "SELECT COUNT(*) FROM (SELECT DISTINCT datum, taskId, auftragsNr, kunde, projekt, "
                              "aufgabe FROM timeEntry";
    // The value -1 stands for a missing result, which can equal no count of lines.
    QCOMPARE(Sql::fetchInt(other, lines + ")").value_or(-1), qint64(expected.all.size()));
    QCOMPARE(Sql::fetchInt(other, lines + " WHERE ende IS NULL)").value_or(-1),
             qint64(std::count_if(expected.all.begin(), expected.all.end(),
                                  [](const DayRow &row) { return row.isRunning(); })));
    // A search for the separator dot alone. What it finds must be the same on both connections,
    // and its total must reach the seconds of all lines added up below.
    const EntryQuery::Filter everything{u"\u00B7"_s, {}, {}, 10};
    const LineList kept = store.searchEntries(everything);
    QCOMPARE(kept.toList(), EntryQuery::search(other, everything, f.clock).toList());
    qint64 worked = 0;
    // Running lines count up to the clock. In the row where the first entry runs again, its line
    // goes from 10 February 8:00 to 5 March 9:00, which is 23 days and an hour or 1990800 seconds.
    for (const DayRow &row : expected.all)
        worked += row.seconds(f.clock);
    QCOMPARE(kept.totals(f.clock, 15).totalSeconds, worked);
}

// Large changes, which the model no longer follows entry by entry, must end in the same lists as
// small ones. Three statements cover a mass insert, a mass update and the emptying of the table.
void TestDayStore::linesAfterManyChanges()
{
    StoreFixture f(local("2025-03-05 09:00:00"));
    f.addTask(taskA, texte("A"), 1);
    DayStore &store = f.open();
    SQLite::Database &db = f.appDatabase.connection();
    SQLite::Database other(f.appDatabase.filePath().toStdString(), SQLite::OPEN_READONLY);
    // More entries in one statement than the model follows one by one.
    Sql::execute(db,
                 "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2499) "
                 "INSERT INTO timeEntry (taskId, datum, start, ende, manuell, kunde, projekt, aufgabe) "
                 "SELECT ?, date('2024-01-01', '+' || (i % 400) || ' days'), '2024-01-01 08:00:00.000', "
                 "'2024-01-01 09:00:00.000', 0, 'K' || (i % 7), 'P', 'A' || (i % 3) FROM n",
                 taskA);
    store.reload();
    // The 2500 entries have 7 customers, one project and 3 task texts. There are 7 items and not
    // 21, so without an order number the history groups by customer and project and leaves the
    // task text out.
    QCOMPARE(store.history().size(), 7);
    // This touches each entry again, and the number of customers falls from 7 to 5.
    Sql::execute(db, "UPDATE timeEntry SET kunde = 'K' || (id % 5)");
    store.reload();
    QCOMPARE(store.history(), EntryQuery::history(other));
    QCOMPARE(store.history().size(), 5);
    QCOMPARE(store.searchEntries({QString(), firstDay, {}, 10}).toList(),
             EntryQuery::search(other, {QString(), firstDay, {}, 10}, f.clock).toList());

    // Without foreign keys SQLite empties a table in one step, and the update hook does not hear of it.
    db.exec("PRAGMA foreign_keys = OFF");
    Sql::execute(db, "DELETE FROM timeEntry");
    db.exec("PRAGMA foreign_keys = ON");
    store.reload();
    QVERIFY(store.history().isEmpty());
    QVERIFY(store.searchEntries({QString(), firstDay, {}, 10}).toList().isEmpty());
}

// A write patches what it changed (lines, history, projects, the open entries it looks up); after any
// sequence of writes every published list equals what a model opened afresh on the file reads.
void TestDayStore::patchedListsEqualAFreshReload()
{
    StoreFixture f(local("2025-03-05 09:00:00"));
    // Two texts share the order number P10000002 and differ in the task, and the last two name
    // projects with special states set up below. This way a start can reach a project used later
    // than the clock or one no longer listed.
    const QList<Texte> texts{texte("Müller", "Neubau", "Planung", QStringLiteral("P10000001")),
                             texte("Bau GmbH", "Halle", "Aufmaß", QStringLiteral("P10000002")),
                             texte("Bau GmbH", "Halle", "Abnahme", QStringLiteral("P10000002")),
                             texte(" muller", "neubau ", "Abnahme"),
                             texte("Müller", "Neubau", "Abnahme"),
                             texte("", "", "Mails"),
                             texte("Intern", "", "Testlauf"),
                             texte("Kunde", "Projekt 5", "Pflege", QStringLiteral("P10000005")),
                             texte("Kunde", "Projekt 9", "Alt", QStringLiteral("P10000009"))};
    for (int p = 1; p <= 3; ++p) {
        Sql::insert(f.db(), Project{QStringLiteral("P1000000%1").arg(p), QStringLiteral("Projekt %1").arg(p),
                                    QStringLiteral("Kunde"), std::nullopt, true});
    }
    // Used at the same instants, later than the clock or never, and one no longer listed: a start moves one of
    // them to its place.
    for (int p = 4; p <= 9; ++p) {
        // Projects 6 and 9 were never used, 5 and 7 are set to April, which is later than the
        // clock, and 4 and 8 share the instant in March. The test for 3 comes first, so 9 does not
        // count as odd.
        const std::optional<Instant> used = p % 3 == 0 ? std::nullopt
                                            : p % 2    ? std::optional(local("2025-04-01 08:00:00"))
                                                       : std::optional(local("2025-03-01 08:00:00"));
        Sql::insert(f.db(), Project{QStringLiteral("P1000000%1").arg(p), QStringLiteral("Projekt %1").arg(p),
                                    QStringLiteral("Kunde"), used, p != 9});
    }
    QStringList tasks;
    for (int t = 0; t < texts.size(); ++t) {
        tasks << QStringLiteral("T%1").arg(t);
        f.addTask(tasks.last(), texts[t], t + 1);
    }
    QRandomGenerator random(23);
    // 15 days from 18 February to 4 March with three entries of 40 minutes each. Today has no
    // lines yet; they come from the steps.
    for (int day = 0; day < 15; ++day) {
        const Instant morning = local("2025-02-18 08:00:00") + hours(24 * day);
        for (int e = 0; e < 3; ++e) {
            const Instant start = morning + minutes(45 * e);
            f.addEntry(tasks[random.bounded(int(tasks.size()))], start, start + minutes(40), false, std::nullopt,
                       texts[random.bounded(texts.size())]);
        }
    }
    DayStore &store = f.open();
    const auto anyLine = [&]() -> std::optional<DayStore::Row> {
        const QList<DayStore::Row> lines =
            f.appDatabase.read([&](SQLite::Database &db) { return EntryQuery::rows(db, {}, {}, f.clock); });
        if (lines.isEmpty())
            return std::nullopt;
        return lines[random.bounded(int(lines.size()))];
    };
    // Closed tasks stay in this list, so start() and toggle() are also called for tasks that are
    // no longer open.
    const auto anyTask = [&] { return tasks[random.bounded(int(tasks.size()))]; };
    // Stays the same over several steps, until the last branch of the switch picks another. The
    // lines of a past day are thus asked for again after writes that may have changed that very
    // day.
    QString pastDay = QStringLiteral("2025-03-04");

    for (int step = 0; step < 200; ++step) {
        // Steps of 5 to 399 seconds, so some entries stay below the 15 seconds under which
        // completeTask_data() expects them to be deleted, and others well above.
        f.clock += seconds(random.bounded(5, 400));
        switch (random.bounded(12)) {
        case 0:
        case 1:
            store.toggle(anyTask());
            break;
        case 2:
            store.start(anyTask());
            break;
        case 3:
            store.stop();
            break;
        case 4:
            if (const auto line = anyLine())
                saveSeconds(store, *line, random.bounded(-600, 7200));
            break;
        case 5:
            if (const auto line = anyLine())
                store.saveLine(*line, std::nullopt, texts[random.bounded(texts.size())],
                               dayFormatter::format(local("2025-02-18 12:00:00") + hours(24 * random.bounded(15))));
            break;
        case 6:
            if (const auto line = anyLine())
                store.remove(*line);
            break;
        case 7:
            if (const auto task = store.addTask(texts[random.bounded(texts.size())], random.bounded(2) ? 60 : 0))
                tasks << task->id;
            break;
        case 8:
            if (!store.rows().isEmpty()) {
                const DayStore::Row row = store.rows()[random.bounded(int(store.rows().size()))];
                // The texts may differ from those the task had, and the target ranges from 0 to
                // 8999 seconds or is left out, so closing can relabel today's lines, add a
                // correction, or do both.
                store.completeTask(row.taskId, texts[random.bounded(texts.size())], std::nullopt,
                                   random.bounded(2) ? std::optional<qint64>(random.bounded(0, 9000)) : std::nullopt);
            }
            break;
        case 9:
            store.writeHeartbeat(f.clock);
            store.reload();
            break;
        case 10: // another connection changes the projects
            f.appDatabase.write([&](SQLite::Database &db) {
                // Marks one of the projects 1 to 3 as used now, and takes it off the list in about
                // one case of four. The others keep their state, so only this one changes its
                // place.
                Sql::execute(db, "UPDATE project SET zuletztGenutzt = ?, imExport = ? WHERE auftragsNr = ?", f.clock,
                             random.bounded(4) != 0, QStringLiteral("P1000000%1").arg(random.bounded(1, 4)));
            });
            store.reload();
            break;
        default:
            pastDay = dayFormatter::format(f.clock - hours(24 * random.bounded(1, 4)));
            break;
        }

        // A copy of the file: one model per data folder.
        QTemporaryDir copy;
        // Copied under the same file name, since AppDatabase is given only the folder.
        QVERIFY(QFile::copy(f.appDatabase.filePath(), copy.filePath(QFileInfo(f.appDatabase.filePath()).fileName())));
        // The fresh model shares the settings and the clock, so a difference can only come from
        // how the lists were brought up to date.
        DayStore fresh(std::make_unique<AppDatabase>(copy.path()), f.preferences.settings, [&] { return f.clock; });
        QCOMPARE(store.rows(), fresh.rows());
        QCOMPARE(store.todayLines(), fresh.todayLines());
        QCOMPARE(store.dayLines(pastDay), fresh.dayLines(pastDay));
        QCOMPARE(store.projects(), fresh.projects());
        QCOMPARE(store.history(), fresh.history());
        // The entries search, typed a character at a time as the window does.
        for (const QString &text : {QString(), u"m"_s, u"mü"_s, u"mül"_s, u"mü"_s, u"bau"_s, u"bau h"_s}) {
            const EntryQuery::Filter filter{text, {}, {}, 10};
            QCOMPARE(store.searchEntries(filter).toList(), fresh.searchEntries(filter).toList());
        }
        // Every open entry was found and stopped before the next one started.
        QVERIFY(*Sql::fetchInt(f.appDatabase.connection(), "SELECT COUNT(*) FROM timeEntry WHERE ende IS NULL") <= 1);
    }
}

// The entries search over ranges that begin or end on the first or last day with lines, or just beyond, gives
// what a model opened afresh gives, while days are added before the first, changed, and erased at the end.
void TestDayStore::searchRangesFollowAddedAndErasedDays()
{
    StoreFixture f(local("2025-03-05 09:00:00"));
    f.addTask(taskA, texte("Müller", "Neubau", "Planung"), 1);
    f.addTask(taskB, texte("Bau GmbH", "Halle", "Aufmaß"), 2);
    // Five days from 24 to 28 February. The last has only A's line, so removing that one line
    // later erases the whole day.
    for (int day = 0; day < 5; ++day) {
        const Instant morning = local("2025-02-24 08:00:00") + hours(24 * day);
        f.addEntry(taskA, morning, morning + minutes(50));
        if (day != 4)
            f.addEntry(taskB, morning + hours(1), morning + hours(2));
    }
    DayStore &store = f.open();
    // Needs a day that has lines, since first() may not be called on an empty list. The line is
    // looked up anew before each change, because the change before it may have altered it.
    const auto lineOf = [&](const QString &datum) { return store.dayLines(datum).first(); };
    const auto compareWithAFreshModel = [&](const char *step) {
        QTemporaryDir copy;
        QVERIFY(QFile::copy(store.filePath(), copy.filePath(QFileInfo(store.filePath()).fileName())));
        DayStore fresh(std::make_unique<AppDatabase>(copy.path()), f.preferences.settings, [&] { return f.clock; });
        // Days before the first, on it, between, on the last and after it. 20 and 19 February have
        // no lines at the start and get one during the test.
        const QStringList days{u"2025-02-19"_s, u"2025-02-20"_s, u"2025-02-24"_s, u"2025-02-25"_s,
                               u"2025-02-27"_s, u"2025-02-28"_s, u"2025-03-01"_s};
        for (const QString &text : {QString(), u"bau"_s, u"müller"_s}) {
            // For each text there are 64 filters: one without days, and for each of the 7 days one
            // open to the end, one open to the start and 7 with both ends. Ranges whose end lies
            // before their start are among them.
            QList<EntryQuery::Filter> filters{{text, {}, {}, 10}};
            for (const QString &from : days) {
                filters.append({text, from, {}, 10});
                filters.append({text, {}, from, 10});
                for (const QString &to : days)
                    filters.append({text, from, to, 10});
            }
            for (const EntryQuery::Filter &filter : filters) {
                const QList<DayRow> kept = store.searchEntries(filter).toList();
                // Fails with a message of its own, because with so many filters a plain comparison
                // would not say which step, text and range differ.
                if (kept != fresh.searchEntries(filter).toList())
                    QFAIL(qPrintable(u"%1: \"%2\" from %3 to %4"_s.arg(
                        QLatin1StringView(step), text, filter.from.value_or(u"-"_s), filter.to.value_or(u"-"_s))));
            }
        }
    };
    compareWithAFreshModel("as read");
    // A day before the first.
    QVERIFY(
        store.saveLine(lineOf(u"2025-02-26"_s), std::nullopt, texte("Bau GmbH", "Halle", "Nachtrag"), u"2025-02-20"_s));
    compareWithAFreshModel("a day added before the first");
    QVERIFY(
        store.saveLine(lineOf(u"2025-02-20"_s), std::nullopt, texte("Bau GmbH", "Halle", "Nachtrag"), u"2025-02-19"_s));
    // 20 February held only the line that has just moved. The step therefore adds a new first day
    // and empties the former one at once.
    compareWithAFreshModel("the first day moved earlier");
    // The last day loses its only line.
    QVERIFY(store.remove(lineOf(u"2025-02-28"_s)));
    compareWithAFreshModel("the last day erased");
    // 27 February is now the last day. Its line is corrected to one minute while the day itself
    // stays in place.
    QVERIFY(saveSeconds(store, lineOf(u"2025-02-27"_s), 60));
    compareWithAFreshModel("the new last day changed");
    // This removes the only line of 19 February, so the first day is 24 February again, as at the
    // start.
    QVERIFY(store.remove(lineOf(u"2025-02-19"_s)));
    compareWithAFreshModel("the first day erased");
}

// Reading today's lists first gives what a full reading gives of them; the rest follows with readEverything().
void TestDayStore::todayReadingThenEverything()
{
    StoreFixture f(local("2025-03-05 09:00:00"));
    Sql::insert(f.db(), Project{QStringLiteral("P10000001"), QStringLiteral("Neubau"), QStringLiteral("Müller"),
                                std::nullopt, true});
    f.addTask(taskA, texte("Müller", "Neubau", "Planung", QStringLiteral("P10000001")), 1);
    f.addTask(taskB, texte("Bau GmbH", "Halle", "Aufmaß"), 2);
    f.addTask(taskC, texte("", "", "Mails"), 3, true);
    // Ten days from 24 February to today. A and the closed task C take turns, and B's line has the
    // text "Abnahme" on each third day, today among them.
    for (int day = 0; day < 10; ++day) {
        const Instant morning = local("2025-02-24 08:00:00") + hours(24 * day);
        f.addEntry(day % 2 ? taskA : taskC, morning, morning + minutes(50));
        f.addEntry(taskB, morning + hours(1), morning + hours(2), false, std::nullopt,
                   texte("Bau GmbH", "Halle", day % 3 ? "Aufmaß" : "Abnahme"));
    }
    // A running entry for B whose last heartbeat is a minute before the clock, so the reading of
    // today alone has to find an open entry too.
    f.addEntry(taskB, local("2025-03-05 08:30:00"), std::nullopt, false, local("2025-03-05 08:59:00"));
    DayStore &store = f.open(DayStore::Reading::today);
    const QString file = f.appDatabase.filePath();

    // Compares with a model that has read everything on a copy of the file. While only today is
    // read, the history must be empty; the other lists, and even a single past day, must already
    // match.
    const auto compareWithAFullReading = [&](bool everything) {
        QTemporaryDir copy;
        QVERIFY(QFile::copy(f.appDatabase.filePath(), copy.filePath(QFileInfo(file).fileName())));
        DayStore full(std::make_unique<AppDatabase>(copy.path()), f.preferences.settings, [&] { return f.clock; });
        QCOMPARE(store.rows(), full.rows());
        QCOMPARE(store.todayLines(), full.todayLines());
        QCOMPARE(store.dayLines(QStringLiteral("2025-03-03")), full.dayLines(QStringLiteral("2025-03-03")));
        QCOMPARE(store.projects(), full.projects());
        QCOMPARE(store.history(), everything ? full.history() : QList<EntryQuery::History>());
    };
    QVERIFY(store.runningRow());
    compareWithAFullReading(false);
    // A starts while B is running, so the write closes one entry and opens another although the
    // older days have not been read.
    store.toggle(taskA);
    compareWithAFullReading(false);

    // Every day is read apart; meanwhile the model goes on as before, and a start waits for no more than one of
    // the worker's short reads.
    QSignalSpy history(&store, &DayStore::historyChanged);
    store.readEverything();
    // readEverything() returns before the older days are there; the result arrives later through
    // the event loop.
    QCOMPARE(history.count(), 0);
    store.toggle(taskB);
    QVERIFY(!store.lastWriteError());
    // Still empty, because no event has been processed since the call. The waiting check on the
    // next line runs the event loop and lets the result in.
    QVERIFY(store.history().isEmpty());
    QTRY_VERIFY(!store.history().isEmpty());
    QCOMPARE(store.projects().size(), 1);
    compareWithAFullReading(true);
    store.stop();
    compareWithAFullReading(true);
}

// While every day is read apart the model goes on writing: each write waits at most for one of the worker's short
// reads, and the days written meanwhile are read again, so that the model ends as a fresh one reads the file.
void TestDayStore::writesWhileEveryDayIsReadApart()
{
    QTemporaryDir dir;
    Instant clock = local("2025-06-04 10:30:00");
    {
        // Closed at the end of the block, before the model opens the same folder: a data folder
        // takes one user at a time.
        AppDatabase db(dir.path());
        HistoryGenerator(5, 2, 200, clock).fill(dir.path(), db);
    }
    SettingsFile preferences(dir.path());
    auto owned = std::make_unique<AppDatabase>(dir.path());
    // The pointer is moved into the model below, so the reference is taken first. It stays valid
    // because the store, which now owns the database, lives to the end of the test.
    AppDatabase &database = *owned;
    DayStore store(
        std::move(owned), preferences.settings, [&] { return clock; }, following(clock), DayStore::Reading::today);
    const QList<DayStore::Row> open = store.rows();
    // Three open tasks are needed: the loop switches between the first two, and the third is
    // closed afterwards.
    QVERIFY(open.size() >= 3);
    store.readEverything();
    // The tasks alternate, so each toggle closes one entry and opens the next. 30 steps of 90
    // seconds take the clock from 10:30 to 11:15.
    for (int i = 0; i < 30; ++i) {
        clock += seconds(90);
        store.toggle(open[i % 2].taskId);
        QVERIFY(!store.lastWriteError());
    }
    // A task closed meanwhile: its lines of every day count as done.
    QVERIFY(store.completeTask(open[2].taskId, open[2].texte, open[2].planMinuten, std::nullopt));
    // Lines of days the worker may have read already move to another day and to other texts.
    const QList<DayStore::Row> march = database.read(
        [&](SQLite::Database &db) { return EntryQuery::rows(db, u"2024-03-01"_s, u"2024-03-31"_s, clock); });
    // The first three lines move to 1, 2 and 3 June 2025, all before the clock's day, and the next
    // three are removed, so at least six must exist.
    QVERIFY(march.size() > 6);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(
            store.saveLine(march[i], std::nullopt, texte("Umgebucht", "", "Nachtrag"), u"2025-06-0%1"_s.arg(i + 1)));
        QVERIFY(store.remove(march[i + 3]));
    }
    // The worker may have finished long ago, but without an event loop its result cannot have
    // arrived. All the writes above thus come before the model takes it over.
    QVERIFY(store.history().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!store.history().isEmpty(), 30000);

    QTemporaryDir copy;
    QVERIFY(QFile::copy(store.filePath(), copy.filePath(QFileInfo(store.filePath()).fileName())));
    DayStore fresh(std::make_unique<AppDatabase>(copy.path()), preferences.settings, [&] { return clock; });
    QCOMPARE(store.rows(), fresh.rows());
    QCOMPARE(store.todayLines(), fresh.todayLines());
    QCOMPARE(store.projects(), fresh.projects());
    QCOMPARE(store.history(), fresh.history());
    // "umgebucht" aims at the lines moved during the reading; the other texts go through the rest
    // of the history.
    for (const QString &text : {QString(), u"umgebucht"_s, u"m"_s, u"bau"_s}) {
        const EntryQuery::Filter filter{text, {}, {}, 10};
        QCOMPARE(store.searchEntries(filter).toList(), fresh.searchEntries(filter).toList());
    }
}

// The title is the customer, or the task text if there is none. The project does not stand in for
// it, and an unknown id gives no title rather than an empty one.
void TestDayStore::taskTitle()
{
    StoreFixture f(local("2025-03-05 09:00:00"));
    f.addTask(taskA, texte("Kunde", "Projekt", "Aufgabe"), 1);
    f.addTask(taskB, texte("", "Projekt", "Aufgabe"), 2);
    DayStore &store = f.open();
    QCOMPARE(store.taskTitle(taskA), QStringLiteral("Kunde"));
    QCOMPARE(store.taskTitle(taskB), QStringLiteral("Aufgabe"));
    QCOMPARE(store.taskTitle(QStringLiteral("missing")), std::nullopt);
}

namespace {

// Every published value of the model, as a slot reads it.
struct Published
{
    QString day;
    Instant now;
    QList<DayStore::Row> rows;
    QList<DayStore::Row> todayLines;
    QList<Project> projects;
    QList<EntryQuery::History> history;

    // Copies each value through the model's public functions. The copies stay as they are when the
    // model moves on, so states from before, during and after an operation can be compared.
    explicit Published(const DayStore &store)
        : day(store.day()), now(store.now()), rows(store.rows()), todayLines(store.todayLines()),
          projects(store.projects()), history(store.history())
    {}
    bool operator==(const Published &other) const = default;

    // The names of the signals of the values that differ from `before`.
    QStringList changedSince(const Published &before) const
    {
        QStringList names;
        const auto note = [&](bool differs, const char *name) {
            if (differs)
                names << QLatin1String(name);
        };
        // The order of these calls matters: the test compares names as an ordered list, so it also
        // fixes the order in which the model sends its signals.
        note(day != before.day, "dayChanged");
        note(now != before.now, "nowChanged");
        note(rows != before.rows, "rowsChanged");
        note(todayLines != before.todayLines, "todayLinesChanged");
        note(projects != before.projects, "projectsChanged");
        note(history != before.history, "historyChanged");
        return names;
    }
};

// Travels through the test table as an int, like Operation above, and is cast back in the test.
enum class Change
{
    start,
    stop,
    addTask,
    completeTask,
    saveTask,
    saveLine,
    removeLine,
    tickSameMinute,
    tickOverMidnight,
    importProjects,
    reloadUnchanged,
};

} // namespace

void TestDayStore::wholeStateInsideTheFirstSignal_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<QStringList>("signalled");
    // Hides the row() of this file inside this function and adds one line to the test table.
    const auto row = [](const char *name, Change change, const QStringList &signalled) {
        QTest::newRow(name) << int(change) << signalled;
    };
    // Starting A closes B's entry and opens one for A. A has an order number, so its project
    // counts as used now and the project list changes too.
    row("start another task", Change::start,
        {"nowChanged", "rowsChanged", "todayLinesChanged", "projectsChanged", "historyChanged", "reloaded"});
    row("stop", Change::stop, {"nowChanged", "rowsChanged", "todayLinesChanged", "reloaded"});
    // No nowChanged, though the clock has moved on by a minute: adding a task does not renew the
    // model's instant. Removing a line below behaves the same.
    row("add a task", Change::addTask, {"rowsChanged", "reloaded"});
    row("close the running task", Change::completeTask, {"nowChanged", "rowsChanged", "todayLinesChanged", "reloaded"});
    row("save a task's texts and total", Change::saveTask,
        {"nowChanged", "rowsChanged", "todayLinesChanged", "historyChanged", "reloaded"});
    // The line lies on 4 March, so today's lines stay as they are. The task row changes, because
    // it adds up all days.
    row("save a past line's texts and time", Change::saveLine,
        {"nowChanged", "rowsChanged", "historyChanged", "reloaded"});
    row("remove a past line", Change::removeLine, {"rowsChanged", "historyChanged", "reloaded"});
    // Only the instant changes. A row holds the start of its running entry and not the time run so
    // far, so the passing of a minute alters no list and needs no reading.
    row("tick", Change::tickSameMinute, {"nowChanged"});
    // At the change of day the running entry is split, so the day, the task rows and today's lines
    // all change and the lists are read again.
    row("tick over midnight", Change::tickOverMidnight,
        {"dayChanged", "nowChanged", "rowsChanged", "todayLinesChanged", "historyChanged", "reloaded"});
    row("import the project list", Change::importProjects, {"projectsChanged", "reloaded"});
    row("reload without a change", Change::reloadUnchanged, {"reloaded"});
}

void TestDayStore::wholeStateInsideTheFirstSignal()
{
    QFETCH(int, change);
    QFETCH(QStringList, signalled);

    StoreFixture f(local("2025-03-05 09:00:00"));
    for (const char *nr : {"P00000001", "P00000002"}) {
        Sql::execute(f.db(),
                     "INSERT INTO project (auftragsNr, bezeichnung, kunde, zuletztGenutzt, imExport) "
                     "VALUES (?, 'Projekt', 'Kunde', NULL, 1)",
                     nr);
    }
    // The task carries an order number, so that starting it changes a project. Its customer and
    // its number also set it apart from B in the history.
    f.addTask(taskA, texte("Kunde A", "Projekt", "Aufgabe", QStringLiteral("P00000002")), 1);
    f.addTask(taskB, texte("Kunde B"), 2);
    f.addEntry(taskA, local("2025-03-04 10:00:00"), local("2025-03-04 11:00:00"));
    f.addEntry(taskB, local("2025-03-05 08:00:00"), std::nullopt);
    DayStore &store = f.open();
    // Brings the model's instant up to the clock before the state is recorded, so that a later
    // nowChanged comes from the operation under test alone.
    store.tick();
    const Published before(store);

    std::optional<Published> first;
    QStringList emitted;
    // Declared after the two variables its slots write to, so it is destroyed before them and its
    // connections end first.
    QObject receiver;
    // Each slot adds the name of its signal, and the first of them also records the whole state.
    // If the model signalled between two assignments, this record would differ from the final
    // state.
    const auto watch = [&](void (DayStore::*signal)(), const char *name) {
        QObject::connect(&store, signal, &receiver, [&, name] {
            if (!first)
                first.emplace(store);
            emitted << QLatin1String(name);
        });
    };
    watch(&DayStore::dayChanged, "dayChanged");
    watch(&DayStore::nowChanged, "nowChanged");
    watch(&DayStore::rowsChanged, "rowsChanged");
    watch(&DayStore::todayLinesChanged, "todayLinesChanged");
    watch(&DayStore::projectsChanged, "projectsChanged");
    watch(&DayStore::historyChanged, "historyChanged");
    watch(&DayStore::reloaded, "reloaded");

    // A minute passes, so an operation that renews the model's instant has to signal it.
    f.clock += minutes(1);
    const DayStore::Row pastLine = store.dayLines(QStringLiteral("2025-03-04")).first();
    switch (Change(change)) {
    case Change::start:
        store.start(taskA);
        break;
    case Change::stop:
        store.stop();
        break;
    case Change::addTask:
        QVERIFY(store.addTask(texte("Neu"), std::nullopt));
        break;
    case Change::completeTask:
        QVERIFY(store.completeTask(taskB, texte("Kunde B"), std::nullopt, std::nullopt));
        break;
    case Change::saveTask:
        QVERIFY(store.saveTask(taskB, 3600, texte("Kunde C"), 90));
        break;
    case Change::saveLine:
        // The line's own day is passed as the target day, so the line stays where it is. Only the
        // texts change, and the time goes from 3600 to 1800 seconds.
        QVERIFY(store.saveLine(pastLine, 1800, texte("Kunde D"), pastLine.datum.value()));
        break;
    case Change::removeLine:
        QVERIFY(store.remove(pastLine));
        break;
    case Change::tickSameMinute:
        store.tick();
        break;
    case Change::tickOverMidnight:
        f.clock = local("2025-03-06 00:00:05");
        store.tick();
        break;
    case Change::importProjects: {
        QFile file(QDir(f.dir.path()).filePath(QStringLiteral("Projekte.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The first two lines repeat projects that are stored already, the third is new. The 3
        // expected below therefore counts the projects in the file and not the added ones.
        file.write("Projekt;Kunde;P00000001;x\nProjekt;Kunde;P00000002;x\nNeubau;Kunde E;P00000003;x\n");
        file.close();
        QCOMPARE(store.importProjects(f.dir.path()), qsizetype(3));
        break;
    }
    case Change::reloadUnchanged:
        store.reload();
        break;
    }

    // The first slot already reads the state the operation leaves.
    const Published after(store);
    // Each operation in the table must send at least one signal, or there would be nothing to
    // compare.
    QVERIFY(first);
    QVERIFY(*first == after);
    // Only what changed is signalled, each once, and the re-read last.
    QStringList changed = after.changedSince(before);
    // reloaded() stands for no value, so it cannot be derived from the two states. It is taken
    // over when it was sent last; whether it was due at all is decided by the comparison with the
    // table.
    if (emitted.endsWith(QStringLiteral("reloaded")))
        changed << QStringLiteral("reloaded");
    QCOMPARE(emitted, changed);
    QCOMPARE(emitted, signalled);
}

// Running time counts in whole seconds, so 900 ms give 0 and 1000 ms give 1. A start 5 seconds
// after the instant adds nothing instead of taking 5 away. With -1800 done, 600 seconds of running
// give -1200.
void TestDayStore::rowSeconds_data()
{
    QTest::addColumn<qint64>("done");
    QTest::addColumn<std::optional<qint64>>("runningForMs");
    QTest::addColumn<qint64>("seconds");
    QTest::newRow("no running entry") << qint64(120) << std::optional<qint64>() << qint64(120);
    QTest::newRow("0.9 s running") << qint64(0) << std::optional<qint64>(900) << qint64(0);
    QTest::newRow("1.0 s running") << qint64(0) << std::optional<qint64>(1000) << qint64(1);
    QTest::newRow("start after the instant") << qint64(50) << std::optional<qint64>(-5000) << qint64(50);
    QTest::newRow("negative done plus running") << qint64(-1800) << std::optional<qint64>(600000) << qint64(-1200);
    QTest::newRow("saturates at the top") << largest << std::optional<qint64>(5000) << largest;
}

void TestDayStore::rowSeconds()
{
    QFETCH(qint64, done);
    QFETCH(std::optional<qint64>, runningForMs);
    QFETCH(qint64, seconds);
    // The start lies the given number of milliseconds before t0; a negative number puts it after
    // t0.
    const DayStore::Row r = row(done, runningForMs ? std::optional(t0 - milliseconds(*runningForMs)) : std::nullopt);
    QCOMPARE(r.seconds(t0), seconds);
    // A line counts as running as soon as it has a start, even when that start lies after the
    // instant.
    QCOMPARE(r.isRunning(), runningForMs.has_value());
}

// Time is compared with the plan in whole minutes: 3659 seconds are still 60 minutes, 3660 are 61
// and therefore over. A plan of 0 is a real plan and is exceeded from 60 seconds on; without a
// plan nothing is ever over.
void TestDayStore::overPlan_data()
{
    QTest::addColumn<std::optional<qint64>>("plan");
    QTest::addColumn<qint64>("done");
    QTest::addColumn<bool>("over");
    QTest::newRow("60 min plan at 3659 s") << std::optional<qint64>(60) << qint64(3659) << false;
    QTest::newRow("60 min plan at 3660 s") << std::optional<qint64>(60) << qint64(3660) << true;
    QTest::newRow("no plan") << std::optional<qint64>() << qint64(999999) << false;
    QTest::newRow("plan 0 at 59 s") << std::optional<qint64>(0) << qint64(59) << false;
    QTest::newRow("plan 0 at 60 s") << std::optional<qint64>(0) << qint64(60) << true;
    QTest::newRow("negative time, plan 0") << std::optional<qint64>(0) << qint64(-600) << false;
}

void TestDayStore::overPlan()
{
    QFETCH(std::optional<qint64>, plan);
    QFETCH(qint64, done);
    QFETCH(bool, over);
    QCOMPARE(row(done, std::nullopt, plan).isOverPlan(t0), over);
}

void TestDayStore::title_data()
{
    QTest::addColumn<std::optional<QString>>("nr");
    QTest::addColumn<QString>("kunde");
    QTest::addColumn<QString>("title");
    QTest::newRow("both") << std::optional<QString>("P12345678") << "Kunde A"
                          << "Kunde A \u00B7 P12345678";
    QTest::newRow("number only") << std::optional<QString>("P12345678") << ""
                                 << "P12345678";
    QTest::newRow("customer only") << std::optional<QString>() << "Kunde A"
                                   << "Kunde A";
    QTest::newRow("neither") << std::optional<QString>() << ""
                             << "Freie Zeile";
    // Whether a number exists decides, not whether it has characters. An empty one is joined like
    // any other, and the title ends with the separator.
    QTest::newRow("empty number still counts") << std::optional<QString>("") << "Kunde A"
                                               << "Kunde A \u00B7 ";
}

void TestDayStore::title()
{
    QFETCH(std::optional<QString>, nr);
    QFETCH(QString, kunde);
    QFETCH(QString, title);
    DayStore::Row r = row(0);
    // Project and task text are filled in each case, and the title uses neither: without customer
    // and number it is "Freie Zeile" and not "Aufgabe".
    r.texte = texte(kunde, "Projekt", "Aufgabe", nr);
    QCOMPARE(r.title(), title);
}

// Rounds seconds up to full increments given in minutes: with 30, 1800 seconds stay 1800 and 1801
// become 3600. Time of zero or less is billed as 0, and so is an increment below 1.
void TestDayStore::roundUpToTakt_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<qint64>("takt");
    QTest::addColumn<qint64>("billed");
    QTest::newRow("1 s") << qint64(1) << qint64(30) << qint64(1800);
    QTest::newRow("1800 s") << qint64(1800) << qint64(30) << qint64(1800);
    QTest::newRow("1801 s") << qint64(1801) << qint64(30) << qint64(3600);
    QTest::newRow("0 s") << qint64(0) << qint64(30) << qint64(0);
    QTest::newRow("negative") << qint64(-600) << qint64(30) << qint64(0);
    QTest::newRow("increment below 1") << qint64(500) << qint64(0) << qint64(0);
    QTest::newRow("largest seconds saturate") << largest << qint64(30) << largest;
    // The increment in minutes times 60 would exceed the range, so the result stops at the largest
    // value.
    QTest::newRow("largest increment saturates") << qint64(1) << largest << largest;
    // Close to the top but still to be rounded exactly. The seconds leave 7 when divided by 60, so
    // the next full minute lies 53 above and still fits; a limit applied too early would show
    // here.
    QTest::newRow("just below the top") << largest - 1800 << qint64(1) << largest - 1800 - (largest - 1800) % 60 + 60;
}

void TestDayStore::roundUpToTakt()
{
    QFETCH(qint64, seconds);
    QFETCH(qint64, takt);
    QFETCH(qint64, billed);
    // The leading colons are needed, because inside the class the test slot of the same name hides
    // the function under test.
    QCOMPARE(::roundUpToTakt(seconds, takt), billed);
}

// Today has two lines of 600 seconds, and each is rounded up before they are added. With 30
// minutes that makes 2 x 1800 = 3600; rounding the sum of 1200 would give only 1800. With 45 it
// makes 2 x 2700, with 15 it makes 2 x 900.
void TestDayStore::billedTotals_data()
{
    QTest::addColumn<QVariant>("takt");
    QTest::addColumn<qint64>("billed");
    QTest::newRow("missing") << QVariant() << qint64(3600);
    QTest::newRow("0 means 30") << QVariant(0) << qint64(3600);
    QTest::newRow("-5 means 30") << QVariant(-5) << qint64(3600);
    QTest::newRow("45") << QVariant(45) << qint64(5400);
    QTest::newRow("15") << QVariant(15) << qint64(1800);
}

void TestDayStore::billedTotals()
{
    QFETCH(QVariant, takt);
    QFETCH(qint64, billed);
    StoreFixture f(local("2025-03-05 09:00:00"));
    // An invalid QVariant leaves the key unset, so the row "missing" tests the value used without
    // a setting, which is 30 like that for 0 and -5.
    if (takt.isValid())
        f.preferences.stored.setValue(QStringLiteral("taktMinuten"), takt);
    f.addTask(taskA, texte("A"), 1);
    f.addTask(taskB, texte("B"), 2);
    f.addEntry(taskA, local("2025-03-05 08:00:00"), local("2025-03-05 08:10:00"));
    f.addEntry(taskB, local("2025-03-05 08:10:00"), local("2025-03-05 08:20:00"));
    DayStore &store = f.open();
    QCOMPARE(store.todaySeconds(), 1200);
    QCOMPARE(store.todayBilledSeconds(), billed);
}

void TestDayStore::plannedSeconds()
{
    StoreFixture f(local("2025-03-05 09:00:00"));
    f.addTask(taskA, texte("A"), 1, false, 90);
    f.addTask(taskB, texte("B"), 2);
    f.addTask(taskC, texte("C"), 3, false, 30);
    f.addTask(QStringLiteral("D"), texte("D"), 4, true, 600);
    DayStore &store = f.open();
    // 90 and 30 minutes are 120 minutes or 7200 seconds. B has no plan, and the 600 minutes of the
    // closed task do not count.
    QCOMPARE(store.plannedSeconds(), 7200);
    // A plan typed as the largest number of minutes saturates instead of wrapping.
    QVERIFY(store.saveTask(taskB, std::nullopt, texte("B"), largest));
    QCOMPARE(store.plannedSeconds(), largest);
    // The plan in minutes must not wrap in this comparison either, or a task without any time
    // would count as over its plan.
    QVERIFY(!store.rows()[1].isOverPlan(store.now()));
}

void TestDayStore::addTaskPositionsAndTexts()
{
    StoreFixture f(local("2025-03-05 09:00:00"));
    Sql::execute(f.db(), "INSERT INTO project (auftragsNr, bezeichnung, kunde, imExport) VALUES ('P1', 'P', 'K', 1)");
    DayStore &store = f.open();

    // Spaces, tabs and line breaks at the ends of the texts are cut off, and an order number of
    // blanks alone becomes none. The comparison with texts without a number checks this.
    const std::optional<Aufgabe> first = store.addTask(texte("  Kunde \n", " Projekt", "Aufgabe\t", " \t"), 45);
    QVERIFY(first);
    QCOMPARE(first->position, 1);
    QCOMPARE(first->id.size(), 36);
    QCOMPARE(first->id, first->id.toUpper());
    QCOMPARE(first->texte(), texte("Kunde", "Projekt", "Aufgabe"));
    QCOMPARE(first->planMinuten, 45);
    QCOMPARE(first->angelegt, f.clock);
    QCOMPARE(store.rows().first().id, first->id);
    // Adding a task does not start it. It also leaves the project P1 unused, since this task has
    // no order number.
    QVERIFY(!store.runningRow());
    QVERIFY(!store.projects().first().zuletztGenutzt);

    // Sets up the next position: the open tasks stand at 7 and 2, and the closed one at 99.
    Sql::execute(f.db(), "UPDATE task SET position = 7");
    f.addTask(taskA, texte("A"), 2);
    f.addTask(taskB, texte("B"), 99, true);
    f.clock += minutes(1);
    const std::optional<Aufgabe> next = store.addTask(texte("K", {}, {}, QStringLiteral(" P1 ")), std::nullopt);
    // One more than the highest position among the open tasks, 7 + 1. The closed task at 99 does
    // not count, or the result would be 100.
    QCOMPARE(next->position, 8);
    QCOMPARE(next->auftragsNr, QStringLiteral("P1"));
    // Adding a task whose order number belongs to a project already marks the project as used,
    // without a start.
    QCOMPARE(store.projects().first().zuletztGenutzt, f.clock);
    QCOMPARE(store.rows().last().id, next->id);
}

// New texts of a task go to those entries of today that still had its old texts. Entries of
// earlier days and lines edited apart from the task stay as they are.
void TestDayStore::updateTaskRelabelsTodayOnly()
{
    StoreFixture f(local("2025-03-05 09:00:00"));
    f.addTask(taskA, texte("Alt", "P", "A"), 1, false, 10);
    f.addEntry(taskA, local("2025-03-04 10:00:00"), local("2025-03-04 11:00:00"));
    f.addEntry(taskA, local("2025-03-05 07:00:00"), local("2025-03-05 08:00:00"));
    // A line of today edited apart from the task keeps its own texts.
    f.addEntry(taskA, local("2025-03-05 08:00:00"), local("2025-03-05 08:30:00"), false, std::nullopt,
               texte("Eigen", "P", "A"));
    DayStore &store = f.open();

    // The two empty values differ in meaning: without seconds the time stays as it is, while
    // without a plan the stored plan of 10 minutes is removed.
    QVERIFY(store.saveTask(taskA, std::nullopt, texte(" Neu ", "P", "A"), std::nullopt));
    QCOMPARE(store.rows().first().texte, texte("Neu", "P", "A"));
    QVERIFY(!store.rows().first().planMinuten);
    QStringList kunden;
    for (const TimeEntry &e : f.entries())
        kunden << e.kunde;
    QCOMPARE(kunden, (QStringList{"Alt", "Neu", "Eigen"}));
    // The two entries of today had the same task but different texts, and they remain two lines
    // after the change.
    QCOMPARE(store.todayLines().size(), 2);
    QVERIFY(!store.saveTask(QStringLiteral("missing"), std::nullopt, texte("X"), 1));
}

// The task starts with 3600 seconds from 4 March. "runningFor" is how long it has run when it is
// closed, 0 meaning not started, and "corrections" is the number of manual entries expected
// afterwards.
void TestDayStore::completeTask_data()
{
    QTest::addColumn<qint64>("runningFor");
    QTest::addColumn<std::optional<qint64>>("target");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("corrections");
    QTest::newRow("no target") << qint64(600) << std::optional<qint64>() << qint64(3600 + 600) << 0;
    // The running entry is closed first, which gives 3600 + 600 = 4200. One correction of 3000
    // then reaches 7200; measured before closing it would have been too large.
    QTest::newRow("target includes the entry just closed")
        << qint64(600) << std::optional<qint64>(7200) << qint64(7200) << 1;
    QTest::newRow("target equal to the total writes nothing")
        << qint64(600) << std::optional<qint64>(4200) << qint64(4200) << 0;
    // The 10 seconds are dropped before the difference is taken. 3600 then already equals the
    // target and no correction is written.
    QTest::newRow("an entry under 15 s is deleted first")
        << qint64(10) << std::optional<qint64>(3600) << qint64(3600) << 0;
    // A correction of -3600 cancels the hour of 4 March, which itself stays stored.
    QTest::newRow("target 0") << qint64(0) << std::optional<qint64>(0) << qint64(0) << 1;
    QTest::newRow("negative target counts as 0") << qint64(0) << std::optional<qint64>(-50) << qint64(0) << 1;
}

void TestDayStore::completeTask()
{
    QFETCH(qint64, runningFor);
    QFETCH(std::optional<qint64>, target);
    QFETCH(qint64, total);
    QFETCH(int, corrections);

    StoreFixture f(local("2025-03-05 09:00:00"));
    f.addTask(taskA, texte("A", "P", "Alt"), 1);
    f.addTask(taskB, texte("B"), 2);
    f.addEntry(taskA, local("2025-03-04 10:00:00"), local("2025-03-04 11:00:00"));
    DayStore &store = f.open();
    if (runningFor > 0) {
        store.start(taskA);
        f.clock += seconds(runningFor);
    }
    QVERIFY(store.completeTask(taskA, texte("A", "P", "Neu"), 5, target));
    QCOMPARE(taskOrder(store), QStringList{taskB});
    QCOMPARE(store.now(), f.clock);
    QCOMPARE(f.bookedSeconds(taskA), total);
    int manual = 0;
    for (const TimeEntry &e : f.entries()) {
        // Closing a task leaves none of its entries open.
        QVERIFY(e.ende);
        if (e.manuell) {
            ++manual;
            QCOMPARE(e.start, f.clock);
            QCOMPARE(e.aufgabe, QStringLiteral("Neu")); // today's entries take the new texts
            QVERIFY(!e.heartbeat);
        }
    }
    QCOMPARE(manual, corrections);
    // Read from the table, because a closed task no longer has a row in the model.
    const auto task = Sql::fetchByKey<Aufgabe>(f.db(), taskA);
    QVERIFY(task->erledigt);
    QCOMPARE(task->erledigtAm, f.clock);
    QCOMPARE(task->aufgabe, QStringLiteral("Neu"));
    QCOMPARE(task->planMinuten, 5);
}

// A correction of a day line belongs to that line's day, while one made on a task row is booked
// today. In both cases the entries already there stay, and a further entry makes up the
// difference.
void TestDayStore::saveSecondsOfLineAndTask()
{
    StoreFixture f(local("2025-03-05 09:00:00"));
    f.addTask(taskA, texte("A"), 1);
    f.addEntry(taskA, local("2025-03-04 10:00:00"), local("2025-03-04 11:00:00"), false, std::nullopt, texte("Alt"));
    DayStore &store = f.open();
    const DayStore::Row line = store.dayLines(QStringLiteral("2025-03-04")).first();

    QSignalSpy reloads(&store, &DayStore::reloaded);
    f.clock += minutes(1);
    QVERIFY(saveSeconds(store, line, 1800));
    QCOMPARE(store.now(), f.clock);
    QCOMPARE(reloads.count(), 1);
    const QList<DayStore::Row> corrected = store.dayLines(QStringLiteral("2025-03-04"));
    // The line is called "Alt" while its task is called "A". The correction has to take the day
    // and the texts of the line, or it would show as a second line of 4 March.
    QCOMPARE(corrected.size(), 1);
    QCOMPARE(corrected.first().doneSeconds, 1800);
    QCOMPARE(store.rows().first().doneSeconds, 1800);

    // A task row corrects the task's total.
    QVERIFY(saveSeconds(store, store.rows().first(), 600));
    QCOMPARE(store.rows().first().doneSeconds, 600);
    // The total went from 1800 to 600, so the difference of -1200 makes up a line of today by
    // itself.
    QCOMPARE(store.todayLines().first().doneSeconds, -1200);
}

// Refused are a task row, which has no day of its own, a day after today, a date that does not
// exist and a day in another notation. Today itself is still allowed.
void TestDayStore::saveLineTexts_data()
{
    QTest::addColumn<bool>("taskRow");
    QTest::addColumn<QString>("datum");
    QTest::addColumn<bool>("result");
    QTest::newRow("task row") << true << "2025-03-04" << false;
    QTest::newRow("after today") << false << "2025-03-06" << false;
    QTest::newRow("unreadable day") << false << "2025-02-30" << false;
    QTest::newRow("not a day key") << false << "4.3.2025" << false;
    QTest::newRow("today") << false << "2025-03-05" << true;
    QTest::newRow("earlier day") << false << "2025-02-01" << true;
}

void TestDayStore::saveLineTexts()
{
    QFETCH(bool, taskRow);
    QFETCH(QString, datum);
    QFETCH(bool, result);

    StoreFixture f(local("2025-03-05 09:00:00"));
    f.addTask(taskA, texte("A", "P", "T"), 1);
    f.addEntry(taskA, local("2025-03-04 10:00:00"), local("2025-03-04 11:00:00"));
    f.addEntry(taskA, local("2025-03-04 12:00:00"), local("2025-03-04 12:30:00"));
    DayStore &store = f.open();
    const DayStore::Row line = taskRow ? store.rows().first() : store.dayLines(QStringLiteral("2025-03-04")).first();
    QSignalSpy reloads(&store, &DayStore::reloaded);

    QCOMPARE(store.saveLine(line, std::nullopt, texte(" Neu ", "P", "T", QStringLiteral("P9")), datum), result);
    // A refused change neither writes nor reads the lists again, while a stored one does so
    // exactly once.
    QCOMPARE(reloads.count(), result ? 1 : 0);
    // The line is made of two entries with the same texts, and both must move and be renamed
    // together.
    for (const TimeEntry &e : f.entries()) {
        QCOMPARE(e.datum, result ? datum : QStringLiteral("2025-03-04"));
        QCOMPARE(e.kunde, result ? QStringLiteral("Neu") : QStringLiteral("A"));
    }
    // The task itself keeps its texts.
    QCOMPARE(store.rows().first().texte, texte("A", "P", "T"));
}

// Removing a day line deletes only the entries of that line and leaves the task open. Removing a
// task row deletes the task with its entries of all days.
void TestDayStore::removeDayLineAndTask()
{
    StoreFixture f(local("2025-03-05 09:00:00"));
    f.addTask(taskA, texte("A", "P", "T"), 1);
    f.addTask(taskB, texte("B"), 2);
    f.addEntry(taskA, local("2025-03-05 07:00:00"), local("2025-03-05 08:00:00"));
    f.addEntry(taskA, local("2025-03-05 08:00:00"), local("2025-03-05 08:30:00"), false, std::nullopt,
               texte("A", "P", "T", QStringLiteral("P1")));
    f.addEntry(taskB, local("2025-03-04 07:00:00"), local("2025-03-04 08:00:00"));
    f.addEntry(taskB, local("2025-03-05 08:30:00"), std::nullopt);
    DayStore &store = f.open();
    QCOMPARE(store.todayLines().size(), 3);

    // The line without order number leaves the line with one alone.
    QVERIFY(store.remove(store.todayLines().first()));
    QCOMPARE(store.todayLines().size(), 2);
    QCOMPARE(store.todayLines().first().texte.auftragsNr, QStringLiteral("P1"));
    QCOMPARE(taskOrder(store), (QStringList{taskA, taskB}));
    QVERIFY(store.remove(store.todayLines().first()));
    QCOMPARE(taskOrder(store), (QStringList{taskA, taskB})); // the task stays open without entries

    // B's row covers the entry of 4 March and the running one of today. A's entries are gone
    // already, so the table is empty afterwards and nothing runs.
    QVERIFY(store.remove(store.rows()[1]));
    QCOMPARE(taskOrder(store), QStringList{taskA});
    QVERIFY(f.entries().isEmpty());
    QVERIFY(!store.runningRow());
}

// Each trigger hits a statement the operation needs. In the last two rows the texts can be written
// and only the insertion of the correction fails, so the test shows that both belong to one
// transaction.
void TestDayStore::failedWriteIsReported_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("trigger");
    const auto op = [](Operation o) { return int(o); };
    QTest::newRow("addTask") << op(Operation::addTask) << "BEFORE INSERT ON task";
    QTest::newRow("saveTask texts") << op(Operation::saveTaskTexts) << "BEFORE UPDATE ON task";
    QTest::newRow("completeTask") << op(Operation::completeTask) << "BEFORE UPDATE ON task";
    QTest::newRow("saveLine texts") << op(Operation::saveLineTexts) << "BEFORE UPDATE ON timeEntry";
    QTest::newRow("remove") << op(Operation::remove) << "BEFORE DELETE ON timeEntry";
    // Time and texts in one write: a correction that fails leaves the texts too.
    QTest::newRow("saveTask") << op(Operation::saveTask) << "BEFORE INSERT ON timeEntry";
    QTest::newRow("saveLine") << op(Operation::saveLine) << "BEFORE INSERT ON timeEntry";
}

void TestDayStore::failedWriteIsReported()
{
    QFETCH(int, operation);
    QFETCH(QString, trigger);

    StoreFixture f(local("2025-03-05 09:00:00"));
    f.addTask(taskA, texte("A"), 1);
    f.addEntry(taskA, local("2025-03-05 07:00:00"), local("2025-03-05 08:00:00"));
    DayStore &store = f.open();
    const DayStore::Row line = store.todayLines().first();
    const QList<TimeEntry> before = f.entries();
    // Constant statements only; the trigger text comes from this table.
    f.db().exec(
        QStringLiteral("CREATE TRIGGER fail %1 BEGIN SELECT RAISE(ABORT, 'kaputt'); END").arg(trigger).toStdString());
    QSignalSpy reloads(&store, &DayStore::reloaded);

    bool ok = true;
    switch (Operation(operation)) {
    case Operation::addTask:
        ok = store.addTask(texte("Neu"), std::nullopt).has_value();
        break;
    case Operation::saveTaskTexts:
        ok = store.saveTask(taskA, std::nullopt, texte("Neu"), std::nullopt);
        break;
    case Operation::completeTask:
        ok = store.completeTask(taskA, texte("A"), std::nullopt, std::nullopt);
        break;
    case Operation::saveLineTexts:
        ok = store.saveLine(line, std::nullopt, texte("Neu"), QStringLiteral("2025-03-04"));
        break;
    case Operation::remove:
        ok = store.remove(line);
        break;
    case Operation::saveTask:
        ok = store.saveTask(taskA, 60, texte("Neu"), std::nullopt);
        break;
    case Operation::saveLine:
        ok = store.saveLine(line, 60, texte("Neu"), QStringLiteral("2025-03-04"));
        break;
    }
    QVERIFY(!ok);
    // The lists are read again once after the failure too, so that the view matches what is really
    // stored.
    QCOMPARE(reloads.count(), 1);
    QCOMPARE(f.entries(), before);
    QCOMPARE(store.rows().size(), 1);
    QCOMPARE(store.rows().first().texte, texte("A"));
    // RAISE(ABORT) ends the statement with a constraint error, and the message is made from that
    // kind of error. The trigger's own text does not appear in it.
    QCOMPARE(store.lastWriteError(), std::optional<QString>("Eine Regel der Datenbank wurde verletzt"));

    // The next change that is stored clears it.
    store.stop();
    QCOMPARE(store.lastWriteError(), std::nullopt);
}

// BEGIN EXCLUSIVE is expected to keep the model from reading as well, while BEGIN IMMEDIATE only
// keeps others from writing. The second column says whether the readings under the lock fail.
void TestDayStore::lockedDatabase_data()
{
    QTest::addColumn<QString>("lock");
    QTest::addColumn<bool>("readsFail");
    // A backup tool or the sqlite3 shell holding the file for a while.
    QTest::newRow("reading and writing locked") << "BEGIN EXCLUSIVE" << true;
    QTest::newRow("writing locked") << "BEGIN IMMEDIATE" << false;
}

void TestDayStore::lockedDatabase()
{
    QFETCH(QString, lock);
    QFETCH(bool, readsFail);

    StoreFixture f(local("2025-03-05 09:00:00"));
    f.addTask(taskA, texte("A"), 1);
    f.addTask(taskB, texte("B"), 2);
    f.addEntry(taskB, local("2025-03-05 07:00:00"), local("2025-03-05 08:00:00"));
    DayStore &store = f.open();
    store.start(taskA);
    const QList<DayStore::Row> rows = store.rows();
    const QList<DayStore::Row> lines = store.todayLines();
    const QList<TimeEntry> before = f.entries();

    SQLite::Database other(f.appDatabase.filePath().toStdString(), SQLite::OPEN_READWRITE);
    other.exec(lock.toStdString());

    // Tick and reload under the lock must leave the lists as they were, whether the reading fails
    // or simply finds the same data.
    f.clock = local("2025-03-05 09:10:00");
    store.tick();
    store.reload();
    QCOMPARE(store.rows(), rows);
    QCOMPARE(store.todayLines(), lines);
    QCOMPARE(store.runningRow()->id, taskA);
    // Normally this is asked of the database. With reading locked it cannot be, so the answer has
    // to agree with the list still held.
    QCOMPARE(store.runningTaskId(), std::optional<QString>(taskA));

    // A pause that cannot be written fails at once, says why and shows nothing as saved.
    store.toggle(taskA);
    QCOMPARE(store.lastWriteError(),
             std::optional<QString>("Die Datenbank ist gerade von einem anderen Programm gesperrt"));
    QCOMPARE(store.runningRow()->id, taskA);
    // The heartbeat cannot be written either and must pass quietly. The comparison of the entries
    // after the lock is gone shows that nothing was stored.
    store.writeHeartbeat(f.clock);

    other.exec("ROLLBACK");
    QCOMPARE(f.entries(), before);
    QSignalSpy reloads(&store, &DayStore::reloaded);
    f.clock = local("2025-03-05 09:10:01");
    store.tick();
    // Only a failed read is read again at the next tick.
    QCOMPARE(reloads.count(), readsFail ? 1 : 0);
    QCOMPARE(store.runningRow()->id, taskA);
    store.toggle(taskA);
    QCOMPARE(store.lastWriteError(), std::nullopt);
    QVERIFY(!store.runningRow());
}

// A start whose re-read failed leaves the view behind the database; the heartbeat follows the database.
void TestDayStore::runningTaskFromTheDatabase()
{
    // The entry is added without a reload. runningRow() comes from the lists and sees nothing,
    // while runningTaskId() asks the database and finds it.
    StoreFixture f(local("2025-03-05 09:00:00"));
    f.addTask(taskA, texte("A"), 1);
    DayStore &store = f.open();
    f.addEntry(taskA, local("2025-03-05 08:50:00"), std::nullopt);
    QVERIFY(!store.runningRow());
    QCOMPARE(store.runningTaskId(), std::optional<QString>(taskA));
    Sql::execute(f.db(), "UPDATE timeEntry SET ende = start");
    QCOMPARE(store.runningTaskId(), std::nullopt);
}

void TestDayStore::movingRunningLineBooksNoExtraTime_data()
{
    QTest::addColumn<QString>("datum");
    QTest::newRow("to an earlier day") << "2025-03-01";
    QTest::newRow("to yesterday") << "2025-03-04";
}

// Moving a running line closes what has run so far, puts that part on the chosen day and goes on
// from the same moment today. A running entry moved as a whole would be split at each midnight in
// between and book time nobody worked.
void TestDayStore::movingRunningLineBooksNoExtraTime()
{
    QFETCH(QString, datum);

    StoreFixture f(local("2025-03-05 08:00:00"));
    f.addTask(taskA, texte("A"), 1);
    DayStore &store = f.open();
    store.tick();
    store.start(taskA);
    f.clock = local("2025-03-05 10:00:00");
    store.tick();
    QVERIFY(store.saveLine(store.todayLines().first(), std::nullopt, texte("Neu"), datum));

    // Later ticks, across the next midnight too, only ever book the time that really passed.
    f.clock = local("2025-03-05 10:01:00");
    store.tick();
    f.clock = local("2025-03-06 00:30:00");
    store.tick();
    store.stop();

    // Two hours on the chosen day, 14 hours from 10:00 to midnight and half an hour after it make
    // 16.5 hours, exactly the span from 8:00 to 0:30.
    QCOMPARE(f.bookedSeconds(taskA), 16 * 3600 + 30 * 60);
    QCOMPARE(store.rows().first().doneSeconds, 16 * 3600 + 30 * 60);
    const QList<DayStore::Row> moved = store.dayLines(datum);
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved.first().doneSeconds, 2 * 3600);
    QCOMPARE(moved.first().texte.kunde, QStringLiteral("Neu"));
}

// Five seconds are below the limit under which an entry is dropped. The running entry must not be
// lost by the move, so it stays today, takes the new texts and keeps its start of 8:00.
void TestDayStore::movingFreshRunningLineKeepsItRunning()
{
    StoreFixture f(local("2025-03-05 08:00:00"));
    f.addTask(taskA, texte("A"), 1);
    f.addEntry(taskA, local("2025-03-05 07:00:00"), local("2025-03-05 07:30:00"));
    DayStore &store = f.open();
    store.start(taskA);
    f.clock += seconds(5);
    QVERIFY(store.saveLine(store.todayLines().first(), std::nullopt, texte("Neu"), QStringLiteral("2025-03-03")));
    // The half hour moved; the five seconds just started go on running today under the new texts.
    QCOMPARE(store.todayLines().size(), 1);
    QCOMPARE(store.todayLines().first().runningSince, local("2025-03-05 08:00:00"));
    QCOMPARE(store.todayLines().first().texte.kunde, QStringLiteral("Neu"));
    QCOMPARE(store.rows().first().doneSeconds, 1800);
    f.clock = local("2025-03-06 00:00:10");
    store.tick();
    // The half hour and the 16 hours from 8:00 to midnight. The ten seconds since midnight are in
    // the entry that is still open and are not in this total.
    QCOMPARE(f.bookedSeconds(taskA), 1800 + 16 * 3600);
}

void TestDayStore::typedTextsStoredComposed()
{
    // The same word as a u with a combining mark and as one character. The strings look alike but
    // compare as different, so mixed forms would split one customer into two.
    const QString decomposed = QStringLiteral("Mu\u0308ller");
    const QString composed = QStringLiteral("M\u00FCller");
    StoreFixture f(local("2025-03-05 09:00:00"));
    DayStore &store = f.open();

    const std::optional<Aufgabe> task =
        store.addTask(texte(decomposed, decomposed, decomposed, decomposed), std::nullopt);
    QCOMPARE(Sql::fetchByKey<Aufgabe>(f.db(), task->id)->texte(), texte(composed, composed, composed, composed));

    store.start(task->id);
    f.clock += minutes(5);
    QVERIFY(store.saveTask(task->id, std::nullopt, texte(decomposed + "s", decomposed, decomposed), std::nullopt));
    QCOMPARE(store.todayLines().first().texte.kunde, composed + "s");

    QVERIFY(store.saveLine(store.todayLines().first(), std::nullopt, texte(decomposed, "x", "y"), store.day()));
    // Checked on the stored entries too, so the texts were already composed when written and not
    // just when shown.
    for (const TimeEntry &e : f.entries())
        QCOMPARE(e.kunde, composed);

    QVERIFY(store.completeTask(task->id, texte(decomposed + "!", {}, {}), std::nullopt, std::nullopt));
    QCOMPARE(Sql::fetchByKey<Aufgabe>(f.db(), task->id)->kunde, composed + "!");
}

// An entry is stored with its start and end, so a huge correction must stop where its end would
// leave the years that can be written, 1 to 9999.
void TestDayStore::hugeValuesSaturate()
{
    StoreFixture f(local("2025-03-05 09:00:00"));
    f.addTask(taskA, texte("A"), 1);
    f.addEntry(taskA, local("2025-03-05 07:00:00"), local("2025-03-05 08:00:00"));
    DayStore &store = f.open();

    QVERIFY(saveTaskTotal(store, taskA, largest));
    QCOMPARE(store.rows().size(), 1); // still readable
    QVERIFY(store.rows().first().doneSeconds > 3600);
    for (const TimeEntry &e : f.entries())
        QVERIFY(dayFormatter::date(*e.ende).year() <= 9999);

    QVERIFY(saveSeconds(store, store.todayLines().first(), largest));
    QCOMPARE(store.todayLines().size(), 1);
    QVERIFY(store.todaySeconds() > 0);
    // Rounding up must not wrap either: the billed time is never less than the time worked.
    QVERIFY(store.todayBilledSeconds() >= store.todaySeconds());

    // A correction downwards stays storable as well.
    const qint64 before = store.rows().first().doneSeconds;
    // Only a lower total is asked for, not 0. The ends are then checked against year 1, because a
    // negative correction ends before its start.
    QVERIFY(saveTaskTotal(store, taskA, 0));
    QVERIFY(store.rows().first().doneSeconds < before);
    for (const TimeEntry &e : f.entries())
        QVERIFY(dayFormatter::date(*e.ende).year() >= 1);
}

// The data folder is moved away with the database in it: nothing is lost, so nothing is copied and no folder is
// made in its place, where it could not come back; every write says what happened and that it goes on once the
// folder is back, the running task stays in view, and a second program on the folder is still refused.
void TestDayStore::movedDatabaseIsSaid()
{
    StoreFixture f(local("2025-03-05 09:00:00"));
    const QString folder = f.dir.path();
    QTemporaryDir outside;
    const QString away = outside.filePath("weg");
    f.addTask(taskA, texte("A"), 1);
    DayStore &store = f.open();
    store.start(taskA);
    QSignalSpy said(&store, &DayStore::databaseReplaced);

    // The folder is renamed while the model has the database open, so the open file lives on under
    // a path the model does not know.
    QVERIFY(QDir().rename(folder, away));
    f.clock = local("2025-03-05 09:30:00");
    store.tick();
    store.stop();
    const QString expected = u"Der Datenordner %1 fehlt; die Datenbank wurde mit ihm oder aus ihm verschoben. Sobald "
                             u"sie wieder dort liegt, speichert Zeitfalter weiter."_s;
    QCOMPARE(store.lastWriteError(), std::optional(expected.arg(folder)));
    // The tick and the stop both meet the missing folder, yet it is announced once.
    QCOMPARE(said.count(), 1);
    QCOMPARE(said.first().first().toString(), expected.arg(folder));
    // The stop could not be stored, so the task still counts as running.
    QCOMPARE(store.runningRow()->id, taskA);
    store.writeHeartbeat(f.clock);
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(secondOpening(folder).contains("anderen laufenden Zeitfalter"));

    QVERIFY(QDir().rename(away, folder));
    f.clock = local("2025-03-05 10:00:00");
    // The same model goes on without a restart. The failed stop of 9:30 left no trace, so the
    // entry runs from 9:00 to 10:00 and gives the 60 minutes below.
    store.stop();
    QCOMPARE(store.lastWriteError(), std::nullopt);
    QCOMPARE(said.count(), 1);
    QCOMPARE(f.bookedSeconds(taskA), 60 * 60);
    QCOMPARE(QDir(folder).entryList({"zeitfalter*"}), QStringList{"zeitfalter.sqlite"});
}

// "backup" says when the copy was made, and "restore" how a database comes back to the path.
// Together they decide whether the file found there knows the task, the running entry, or another
// entry that was still open.
void TestDayStore::restoredDatabaseKeepsTheRunningEntry_data()
{
    QTest::addColumn<QString>("backup");
    QTest::addColumn<QString>("restore");
    QTest::newRow("same file moved away and back") << "none"
                                                   << "move back";
    QTest::newRow("folder removed, copy from before the task existed") << "before task"
                                                                       << "copy into new folder";
    QTest::newRow("copy from before the start renamed over the file") << "before start"
                                                                      << "rename over";
    QTest::newRow("copy made while another task ran, folder restored") << "other running"
                                                                       << "copy into new folder";
    QTest::newRow("copy restored, then the moved file back over it") << "before start"
                                                                     << "copy, then file back";
}

// Once the path holds a database of ours again, the program writes there: the task that ran goes on running
// in it from its start, a task that ran in the copy is closed at its last sign of life there, and the folder
// stays refused to a second program.
void TestDayStore::restoredDatabaseKeepsTheRunningEntry()
{
    QFETCH(QString, backup);
    QFETCH(QString, restore);
    StoreFixture f(local("2025-03-05 08:00:00"));
    const QString folder = f.dir.path();
    QTemporaryDir outside;
    const QString saved = outside.filePath("sicherung.sqlite");
    const QString path = f.appDatabase.filePath();
    // This copy holds no task at all. For A to go on running, the model must bring the task into
    // the file along with the entry.
    if (backup == "before task")
        QVERIFY(QFile::copy(path, saved));
    f.addTask(taskA, texte("A"), 1);
    f.addTask(taskB, texte("B"), 2);
    DayStore &store = f.open();
    // B runs from 8:00 and shows its last heartbeat at 8:20, then the copy is made. In the copy B
    // stays open, although starting A at 9:00 closes it in the original.
    if (backup == "other running") {
        store.start(taskB);
        f.clock = local("2025-03-05 08:20:00");
        store.writeHeartbeat(f.clock);
        QVERIFY(QFile::copy(path, saved));
        f.clock = local("2025-03-05 08:30:00");
    }
    if (backup == "before start")
        QVERIFY(QFile::copy(path, saved));
    f.clock = local("2025-03-05 09:00:00");
    store.start(taskA);

    if (restore == "rename over") {
        QVERIFY(renameOver(saved, path));
    } else {
        const QString away = outside.filePath("weg");
        QVERIFY(QDir().rename(folder, away));
        f.clock = local("2025-03-05 09:15:00");
        // The heartbeat comes while the folder is missing. It has nowhere to write, and the folder
        // must still be refused to a second program.
        store.writeHeartbeat(f.clock);
        QVERIFY(secondOpening(folder).contains("anderen laufenden Zeitfalter"));
        if (restore == "move back") {
            QVERIFY(QDir().rename(away, folder));
        } else {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::copy(saved, path));
        }
        // This heartbeat lets the model take over the restored copy first. Then the original,
        // still in the folder moved away, replaces it, so the model changes files twice.
        if (restore == "copy, then file back") {
            f.clock = local("2025-03-05 09:20:00");
            store.writeHeartbeat(f.clock);
            QVERIFY(renameOver(away + "/zeitfalter.sqlite", path));
        }
    }
    f.clock = local("2025-03-05 09:40:00");
    // The next write finds the file now at the path and brings the running entry into it. The
    // checks below read that file directly and not the model.
    store.writeHeartbeat(f.clock);
    QVERIFY(secondOpening(folder).contains("anderen laufenden Zeitfalter"));

    QList<TimeEntry> running;
    for (const TimeEntry &entry : entriesIn(path)) {
        if (!entry.ende)
            running << entry;
    }
    // Exactly one open entry: A's was neither lost nor doubled, and one open for B in the copy has
    // been closed.
    QCOMPARE(running.size(), 1);
    QCOMPARE(running[0].taskId, taskA);
    QCOMPARE(running[0].start, local("2025-03-05 09:00:00"));
    QCOMPARE(running[0].heartbeat, std::optional(local("2025-03-05 09:40:00")));

    f.clock = local("2025-03-05 10:00:00");
    store.stop();
    QCOMPARE(store.lastWriteError(), std::nullopt);
    QCOMPARE(store.runningRow(), std::nullopt);
    // The model must be gone before the folder is opened again, because the folder is refused
    // while it is in use.
    f.store.reset();
    AppDatabase reopened(folder);
    QMap<QString, qint64> booked;
    for (const TimeEntry &entry : entriesIn(path)) {
        QVERIFY(entry.ende);
        booked[entry.taskId] += entry.seconds(*entry.ende);
    }
    QCOMPARE(booked.value(taskA), 60 * 60);
    // The copy last showed B alive at 8:20; that it ran until 9:00 is only in the file moved away.
    QCOMPARE(booked.value(taskB), backup == "other running" ? 20 * 60 : 0);
}

namespace {

// The threads of this process: a worker that has ended is gone from the list.
qsizetype threadCount()
{
    // On Linux this folder holds one entry for each thread of the process.
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// A database of another data folder with one open task and a line of today.
QString databaseOfAnotherFolder(const QTemporaryDir &other, Instant at)
{
    // The fixture and its folder end with this function. The copy remains in the caller's folder,
    // which therefore has to live as long as the path is used.
    StoreFixture elsewhere(at);
    elsewhere.addTask(taskC, texte("Anderer Ordner"), 1);
    elsewhere.addEntry(taskC, at - hours(1), at - minutes(30));
    const QString copy = other.filePath(QStringLiteral("zeitfalter.sqlite"));
    QFile::copy(elsewhere.appDatabase.filePath(), copy);
    return copy;
}

} // namespace

// One replacement followed by a stop leaves nothing running. Ten replacements check that the model
// can change files again and again, with a start written into each.
void TestDayStore::replacedWhileEveryDayIsReadApart_data()
{
    QTest::addColumn<int>("replacements");
    QTest::newRow("once, then a pause") << 1;
    QTest::newRow("ten times, a start each") << 10;
}

// The file is replaced right after launch: the worker that read every day apart has finished and its completion
// waits in the queue when the model moves to the new file. The completion goes with the day lines it was for.
void TestDayStore::replacedWhileEveryDayIsReadApart()
{
    QFETCH(int, replacements);
    QTemporaryDir dir;
    Instant clock = local("2025-06-04 10:30:00");
    {
        AppDatabase db(dir.path());
        HistoryGenerator(5, 1, 40, clock).fill(dir.path(), db);
    }
    SettingsFile preferences(dir.path());
    DayStore store(std::make_unique<AppDatabase>(dir.path()), preferences.settings, [&] { return clock; },
                   following(clock), DayStore::Reading::today);
    QVERIFY(!store.rows().isEmpty());
    // Counted before the worker exists, so that a return to this number shows it has ended.
    const qsizetype threads = threadCount();
    store.readEverything();
    // Busy without an event loop until the worker's thread has ended: its completion is queued by then.
    QDeadlineTimer deadline(60000);
    // Sleeps instead of processing events on purpose: an event loop would deliver the completion
    // before the file is replaced, and the case to be tested would not occur.
    while (threadCount() > threads && !deadline.hasExpired())
        QThread::msleep(2);
    QCOMPARE(threadCount(), threads);

    for (int i = 0; i < replacements; ++i) {
        QVERIFY(copyOver(store.filePath()));
        clock += seconds(20);
        if (replacements == 1)
            store.stop();
        else
            store.start(store.rows()[i % store.rows().size()].taskId);
        QCOMPARE(store.lastWriteError(), std::nullopt);
        // Only now is the waiting completion delivered, after the model has moved to the new file.
        // Its day lines belong to the old file and must not be taken over.
        QCoreApplication::processEvents();
    }
    QCOMPARE(store.runningRow().has_value(), replacements > 1);
    // The day lines are those of the file at the path.
    SQLite::Database plain(store.filePath().toStdString(), SQLite::OPEN_READONLY);
    store.reload();
    QCOMPARE(store.history(), EntryQuery::history(plain));
    QCOMPARE(store.searchEntries({}).toList(), EntryQuery::search(plain, {}, clock).toList());
}

// Each row uses a different reading as the first one after the replacement, so each of them has to
// notice the new file by itself.
void TestDayStore::readsFollowTheFileAtThePath_data()
{
    QTest::addColumn<QString>("read");
    QTest::newRow("the lists at the next tick") << "tick";
    QTest::newRow("the entries search") << "search";
    QTest::newRow("the export") << "export";
    QTest::newRow("a past day's lines") << "day";
}

// Another file renamed over the path (a sync client, a restore): what is read next comes from it, before any write.
void TestDayStore::readsFollowTheFileAtThePath()
{
    QFETCH(QString, read);
    StoreFixture f(local("2025-03-05 09:00:00"));
    f.addTask(taskA, texte("Alt"), 1);
    f.addEntry(taskA, local("2025-03-04 08:00:00"), local("2025-03-04 09:00:00"));
    DayStore &store = f.open();
    const QString path = store.filePath();
    QCOMPARE(store.searchEntries({}).size(), 1);

    // Prepared inside the data folder, so that the later rename stays within one file system.
    const QString synced = f.dir.filePath(QStringLiteral("sync.tmp"));
    QVERIFY(QFile::copy(path, synced));
    {
        SQLite::Database other(synced.toStdString(), SQLite::OPEN_READWRITE);
        // One entry on a past day and one of today, both under "Neu", next to the old one under
        // "Alt". Each kind of reading can then tell the new file from the old.
        for (const auto &[start, end] : {std::pair(local("2025-03-04 10:00:00"), local("2025-03-04 11:00:00")),
                                         std::pair(local("2025-03-05 08:00:00"), local("2025-03-05 08:30:00"))}) {
            Sql::execute(other,
                         "INSERT INTO timeEntry (taskId, datum, start, ende, manuell, kunde, projekt, aufgabe) "
                         "VALUES (?, ?, ?, ?, 0, 'Neu', '', '')",
                         taskA, dayFormatter::format(start), start, end);
        }
    }
    QVERIFY(renameOver(synced, path));

    // Works for both kinds of lines: exported ones hold the customer directly, the others within
    // their texts. The branch is chosen at compile time, and sorting makes the comparison
    // independent of the order of the lines.
    const auto kunden = [](const auto &lines) {
        QStringList all;
        for (const auto &line : lines) {
            if constexpr (std::is_same_v<std::decay_t<decltype(line)>, CSVExport::Line>)
                all << line.kunde;
            else
                all << line.texte.kunde;
        }
        all.sort();
        return all;
    };
    if (read == "tick") {
        f.clock += seconds(1);
        store.tick();
        QCOMPARE(kunden(store.todayLines()), QStringList{"Neu"});
        // "Alt" and "Neu" are two items, and "Neu", the one used last, comes first.
        QCOMPARE(store.history().size(), 2);
        QCOMPARE(store.history().first().kunde, QStringLiteral("Neu"));
    } else if (read == "search") {
        QCOMPARE(kunden(store.searchEntries({QStringLiteral("neu"), {}, {}, 10}).toList()),
                 (QStringList{"Neu", "Neu"}));
    } else if (read == "export") {
        QCOMPARE(kunden(store.exportLines(u"2025-03-04"_s, u"2025-03-05"_s, 15)), (QStringList{"Alt", "Neu", "Neu"}));
    } else {
        QCOMPARE(kunden(store.dayLines(u"2025-03-04"_s)), (QStringList{"Alt", "Neu"}));
    }
    // The new file holds all the rows of the old one, so no copy of the old one is kept.
    QCOMPARE(QDir(f.dir.path()).entryList({"zeitfalter-ersetzt-*"}), QStringList());
}

void TestDayStore::replacedFileLackingRowsIsKeptAndSaid_data()
{
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("kept");
    QTest::newRow("a copy from before two further entries") << "older copy" << true;
    QTest::newRow("a copy of the current file") << "current copy" << false;
    QTest::newRow("the database of another data folder") << "other folder" << true;
}

// Before the program takes a file put at the path that lacks rows it holds, it keeps a copy of what it held
// beside it and says so once; a file that lacks nothing is taken without a copy and without a word.
void TestDayStore::replacedFileLackingRowsIsKeptAndSaid()
{
    QFETCH(QString, replacement);
    QFETCH(bool, kept);
    StoreFixture f(local("2025-03-05 08:00:00"));
    const QString folder = f.dir.path();
    QTemporaryDir outside;
    f.addTask(taskA, texte("A"), 1);
    f.addTask(taskB, texte("B"), 2);
    DayStore &store = f.open();
    const QString path = store.filePath();
    const QString older = outside.filePath(QStringLiteral("aelter.sqlite"));
    store.start(taskA);
    f.clock = local("2025-03-05 09:00:00");
    store.stop();
    // The copy is made after A's first hour. The two half hours that follow, one for B and one for
    // A, are missing from it.
    QVERIFY(QFile::copy(path, older));
    for (const QString &task : {taskB, taskA}) {
        store.start(task);
        f.clock += minutes(30);
        store.stop();
    }
    QCOMPARE(f.entries().size(), 3);
    // The entries before the replacement. The copy the model keeps must hold exactly these,
    // including those the new file lacks.
    const QList<TimeEntry> held = entriesIn(path);

    QString source = older;
    if (replacement == "current copy") {
        source = outside.filePath(QStringLiteral("aktuell.sqlite"));
        QVERIFY(QFile::copy(path, source));
    } else if (replacement == "other folder") {
        source = databaseOfAnotherFolder(outside, f.clock);
    }
    QSignalSpy said(&store, &DayStore::databaseReplaced);
    QVERIFY(renameOver(source, path));
    f.clock += seconds(1);
    // The tick alone makes the model notice the replaced file; nothing has been written since.
    store.tick();

    // The program uses the file at the path now.
    QCOMPARE(entriesIn(path),
             Sql::fetchAll<TimeEntry>(f.appDatabase.connection(), "SELECT * FROM timeEntry ORDER BY start, id"));
    // The other folder has a single open task. The older and the current copy both hold A and B,
    // because the tasks were added before either was made.
    QCOMPARE(store.rows().size(), replacement == "other folder" ? 1 : 2);
    const QStringList copies = QDir(folder).entryList({"zeitfalter-ersetzt-*"}, QDir::Files);
    if (!kept) {
        QCOMPARE(copies, QStringList());
        QCOMPARE(said.count(), 0);
        return;
    }
    QCOMPARE(copies.size(), 1);
    // The name carries a day and six further digits, so it also shows when the copy was made.
    QVERIFY2(QRegularExpression(u"^zeitfalter-ersetzt-\\d{4}-\\d\\d-\\d\\d-\\d{6}\\.sqlite$"_s)
                 .match(copies.first())
                 .hasMatch(),
             qPrintable(copies.first()));
    const QString copy = QDir(folder).filePath(copies.first());
    QCOMPARE(entriesIn(copy), held);
    QCOMPARE(said.count(), 1);
    const QString message = said.first().first().toString();
    QCOMPARE(
        message,
        u"Die bisherige Datenbank ist als „%1“ gesichert: der Datei, die sie ersetzt hat und die Zeitfalter "
        u"jetzt verwendet, fehlen Einträge. Ordner: %2"_s.arg(copies.first(), QFileInfo(folder).absoluteFilePath()));

    // Once: later reads and writes say nothing more, and the kept copy stays as it is.
    f.clock += seconds(1);
    store.tick();
    store.start(store.rows().first().taskId);
    QCOMPARE(said.count(), 1);
    QCOMPARE(entriesIn(copy), held);
}

// Each row changes a task that the file now at the path does not have.
void TestDayStore::taskNoLongerOpenIsSaid_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("start") << "start";
    QTest::newRow("close") << "close";
    QTest::newRow("save the task") << "save";
}

// The database of another folder was renamed over the path: a change of a task that is not there says why,
// as a failed write does, and the lists show the tasks of the file in use.
void TestDayStore::taskNoLongerOpenIsSaid()
{
    QFETCH(QString, operation);
    StoreFixture f(local("2025-03-05 09:00:00"));
    QTemporaryDir outside;
    f.addTask(taskA, texte("A"), 1);
    DayStore &store = f.open();
    QVERIFY(renameOver(databaseOfAnotherFolder(outside, f.clock), store.filePath()));

    f.clock += minutes(1);
    // start() returns nothing, so its failure shows only in lastWriteError(); the other two also
    // return false.
    if (operation == "start")
        store.start(taskA);
    else if (operation == "close")
        QVERIFY(!store.completeTask(taskA, texte("A"), std::nullopt, std::nullopt));
    else
        QVERIFY(!store.saveTask(taskA, 600, texte("A2"), std::nullopt));
    QCOMPARE(store.lastWriteError(), std::optional<QString>(u"Die Aufgabe ist in der Datenbank nicht (mehr) offen"_s));
    QCOMPARE(taskOrder(store), QStringList{taskC});
    QVERIFY(!store.runningRow());

    // The model stays usable after the refusal: a task that exists in the new file can be started,
    // which clears the message.
    store.start(taskC);
    QCOMPARE(store.lastWriteError(), std::nullopt);
    QCOMPARE(store.runningRow()->taskId, taskC);
}

int main(int argc, char **argv)
{
    // Set before anything converts between local time and instants. The tests write their times as
    // local texts, and where a day begins and ends depends on the zone.
    useBerlinTime();
    QCoreApplication app(argc, argv);
    TestDayStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_daystore.moc"
