// The day model's clock: ticks, the midnight split, start and stop, heartbeats and absences.
#include "storefixture.h"

#include "store/preferences.h"

#include <QCoreApplication>
#include <QSignalSpy>

using namespace std::chrono;

namespace {

const QString taskA = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000001");
const QString taskB = QStringLiteral("BBBBBBBB-0000-0000-0000-000000000002");

// An entry reduced to its booked day and its bounds as local time text, so that expected values
// can be written as literals. An empty `ende` means that the entry is still open.
struct Piece
{
    QString datum;
    QString start;
    std::optional<QString> ende;
    bool operator==(const Piece &) const = default;
};

// Keeps the order in which the fixture returns the entries. The lists are compared element by
// element, so expected pieces must be in that order too.
QList<Piece> pieces(StoreFixture &f)
{
    QList<Piece> result;
    for (const TimeEntry &e : f.entries())
        result.append({e.datum, localText(e.start), e.ende ? std::optional(localText(*e.ende)) : std::nullopt});
    return result;
}

// Gives a failed QVERIFY2 a readable text, for example "2025-03-05 2025-03-05 00:00:00..open".
QString describe(const QList<Piece> &list)
{
    QStringList parts;
    for (const Piece &p : list)
        parts << QStringLiteral("%1 %2..%3").arg(p.datum, p.start, p.ende.value_or(QStringLiteral("open")));
    return parts.join(QStringLiteral("; "));
}

} // namespace

// Lets QFETCH carry the list in a QVariant. The macro specializes a Qt template and therefore has
// to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(QList<Piece>)

class TestDayClock : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    void firstTickSameDayDoesNotReload();
    void firstTickSplitsStaleEntry();
    // Qt Test calls a slot with the suffix _data first and then runs the test of the same name
    // once for each row it added.
    void midnightSplit_data();
    void midnightSplit();
    void tickAtMidnightMovesDay();
    void clockSetBackMovesDayBack();
    void stoppingRule_data();
    void stoppingRule();
    void startClosesEveryOpenEntry();
    void startRefusesClosedOrMissingTask();
    void toggle();
    void heartbeatWritesOpenEntriesOnly();
    void heartbeatNeverMovesBack_data();
    void heartbeatNeverMovesBack();
    void closeAfterAbsence_data();
    void closeAfterAbsence();

    // Time inside an absence is never booked, also across midnights.
    void stopAtAbsenceBeginRemovesMidnightPieces_data();
    void stopAtAbsenceBeginRemovesMidnightPieces();
    void staleCloseLooksPastMidnightPieces();
    void stopInsideTodayKeepsEarlierDays();
};

// A tick within the same day only moves `now` on. The spies are created after open(), so signals
// from opening the store are not counted.
void TestDayClock::firstTickSameDayDoesNotReload()
{
    StoreFixture f(local("2025-03-05 09:00:00"));
    DayStore &store = f.open();
    QSignalSpy reloads(&store, &DayStore::reloaded);
    QSignalSpy now(&store, &DayStore::nowChanged);
    f.clock = local("2025-03-05 09:00:01");
    store.tick();
    QCOMPARE(reloads.count(), 0);
    QCOMPARE(now.count(), 1);
    QCOMPARE(store.now(), f.clock);
    // The clock has not moved since the last tick; that must not cause a reload either.
    store.tick();
    QCOMPARE(reloads.count(), 0);
}

// The store is opened on the 5th, so the day does not change between open() and the tick. The
// first tick must still find the entry left open on the 4th and split it.
void TestDayClock::firstTickSplitsStaleEntry()
{
    StoreFixture f(local("2025-03-05 09:00:00"));
    f.addTask(taskA, texte("Kunde"), 1);
    f.addEntry(taskA, local("2025-03-04 22:00:00"), std::nullopt, false, local("2025-03-04 23:50:00"));
    DayStore &store = f.open();
    QSignalSpy reloads(&store, &DayStore::reloaded);
    store.tick();
    QCOMPARE(reloads.count(), 1);
    QCOMPARE(store.todayLines().size(), 1);
    // The running piece begins at midnight. The two hours from 22:00 to midnight are already done
    // time of the task, and the running piece is not part of doneSeconds.
    QCOMPARE(store.todayLines().first().runningSince, local("2025-03-05 00:00:00"));
    QCOMPARE(store.rows().first().doneSeconds, 2 * 3600);
}

void TestDayClock::midnightSplit_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("heartbeat");
    QTest::addColumn<QString>("today");
    QTest::addColumn<QList<Piece>>("expected");
    // One expected heartbeat per remaining piece, in the order of the pieces.
    QTest::addColumn<QList<QString>>("heartbeats");

    // The first piece keeps its heartbeat of 23:50. A later piece gets its own start as heartbeat,
    // because the old one lies before it.
    QTest::newRow("Monday to Wednesday") << "2025-03-03 22:00:00"
                                         << "2025-03-03 23:50:00"
                                         << "2025-03-05 08:00:00"
                                         << QList<Piece>{{"2025-03-03", "2025-03-03 22:00:00", "2025-03-04 00:00:00"},
                                                         {"2025-03-04", "2025-03-04 00:00:00", "2025-03-05 00:00:00"},
                                                         {"2025-03-05", "2025-03-05 00:00:00", std::nullopt}}
                                         << QList<QString>{"2025-03-03 23:50:00", "2025-03-04 00:00:00",
                                                           "2025-03-05 00:00:00"};
    QTest::newRow("Monday to Thursday") << "2025-03-03 09:00:00"
                                        << "2025-03-03 09:00:00"
                                        << "2025-03-06 08:00:00"
                                        << QList<Piece>{{"2025-03-03", "2025-03-03 09:00:00", "2025-03-04 00:00:00"},
                                                        {"2025-03-04", "2025-03-04 00:00:00", "2025-03-05 00:00:00"},
                                                        {"2025-03-05", "2025-03-05 00:00:00", "2025-03-06 00:00:00"},
                                                        {"2025-03-06", "2025-03-06 00:00:00", std::nullopt}}
                                        << QList<QString>{"2025-03-03 09:00:00", "2025-03-04 00:00:00",
                                                          "2025-03-05 00:00:00", "2025-03-06 00:00:00"};
    // The piece before midnight is 10 seconds long, less than the 15 an entry needs to be kept, so
    // only the open continuation is left.
    QTest::newRow("ten seconds before midnight: the piece goes, the continuation stays")
        << "2025-03-04 23:59:50"
        << "2025-03-04 23:59:50"
        << "2025-03-05 08:00:00" << QList<Piece>{{"2025-03-05", "2025-03-05 00:00:00", std::nullopt}}
        << QList<QString>{"2025-03-05 00:00:00"};
    // Pieces are cut at local midnights and not every 24 hours. From Saturday 22:00 to Monday
    // 00:00 the total is 2 + 23 = 25 hours.
    QTest::newRow("into summer time: Sunday has 23 hours")
        << "2025-03-29 22:00:00"
        << "2025-03-29 22:00:00"
        << "2025-03-31 08:00:00"
        << QList<Piece>{{"2025-03-29", "2025-03-29 22:00:00", "2025-03-30 00:00:00"},
                        {"2025-03-30", "2025-03-30 00:00:00", "2025-03-31 00:00:00"},
                        {"2025-03-31", "2025-03-31 00:00:00", std::nullopt}}
        << QList<QString>{"2025-03-29 22:00:00", "2025-03-30 00:00:00", "2025-03-31 00:00:00"};
    // The same cut with the long Sunday gives 2 + 25 = 27 hours.
    QTest::newRow("into winter time: Sunday has 25 hours")
        << "2025-10-25 22:00:00"
        << "2025-10-25 22:00:00"
        << "2025-10-27 08:00:00"
        << QList<Piece>{{"2025-10-25", "2025-10-25 22:00:00", "2025-10-26 00:00:00"},
                        {"2025-10-26", "2025-10-26 00:00:00", "2025-10-27 00:00:00"},
                        {"2025-10-27", "2025-10-27 00:00:00", std::nullopt}}
        << QList<QString>{"2025-10-25 22:00:00", "2025-10-26 00:00:00", "2025-10-27 00:00:00"};
    // The heartbeat is later than the midnight, so the continuation takes it over instead of
    // falling back to its own start. The closed piece keeps it as well, although it lies after its
    // end.
    QTest::newRow("heartbeat after midnight is carried")
        << "2025-03-04 22:00:00"
        << "2025-03-05 00:00:05"
        << "2025-03-05 08:00:00"
        << QList<Piece>{{"2025-03-04", "2025-03-04 22:00:00", "2025-03-05 00:00:00"},
                        {"2025-03-05", "2025-03-05 00:00:00", std::nullopt}}
        << QList<QString>{"2025-03-05 00:00:05", "2025-03-05 00:00:05"};
}

void TestDayClock::midnightSplit()
{
    QFETCH(QString, start);
    QFETCH(QString, heartbeat);
    QFETCH(QString, today);
    QFETCH(QList<Piece>, expected);
    QFETCH(QList<QString>, heartbeats);

    // The store opens with the clock at the entry's start, and a single tick then jumps to
    // `today`. That one tick has to split at all midnights in between.
    StoreFixture f(local(start));
    f.addTask(taskA, texte("Kunde", "Projekt", "Aufgabe", QStringLiteral("P12345678")), 1);
    f.addEntry(taskA, local(start), std::nullopt, false, local(heartbeat));
    DayStore &store = f.open();
    f.clock = local(today);
    store.tick();

    const QList<Piece> actual = pieces(f);
    QVERIFY2(actual == expected, qPrintable(describe(actual)));
    QStringList actualHeartbeats;
    for (const TimeEntry &e : f.entries()) {
        actualHeartbeats << localText(*e.heartbeat);
        // The pieces carry the texts of the original entry and do not become manual entries
        // through the split.
        QCOMPARE(e.texte(), texte("Kunde", "Projekt", "Aufgabe", QStringLiteral("P12345678")));
        QVERIFY(!e.manuell);
    }
    QCOMPARE(actualHeartbeats, QStringList(heartbeats));
    QCOMPARE(store.day(), today.left(10));
    QVERIFY(store.runningRow());
    // The task's total is exactly the time from its start to today's midnight.
    const qint64 sinceStart = duration_cast<seconds>(local(today.left(10) + " 00:00:00") - local(start)).count();
    // A first piece under 15 seconds was deleted, so in the ten second row the total is 0 and not
    // 10.
    QCOMPARE(store.rows().first().doneSeconds, sinceStart < 15 ? 0 : sinceStart);
}

void TestDayClock::tickAtMidnightMovesDay()
{
    StoreFixture f(local("2025-03-04 23:59:59"));
    f.addTask(taskA, texte("Kunde"), 1);
    f.addEntry(taskA, local("2025-03-03 10:00:00"), local("2025-03-03 11:00:00"));
    // Open across the coming midnight, so the first tick has both a new day to report and an entry
    // to split.
    f.addEntry(taskA, local("2025-03-04 22:00:00"), std::nullopt, false, local("2025-03-04 23:59:50"));
    DayStore &store = f.open();

    QSignalSpy days(&store, &DayStore::dayChanged);
    f.clock = local("2025-03-05 00:00:01");
    store.tick();
    QCOMPARE(days.count(), 1);
    QCOMPARE(store.day(), QStringLiteral("2025-03-05"));
    // Only the continuation from midnight belongs to the new day; the piece before it and the
    // entry of the 3rd stay with their own days.
    QCOMPARE(store.todayLines().size(), 1);

    f.clock = local("2025-03-06 00:00:01");
    store.tick();
    QCOMPARE(days.count(), 2);
    QCOMPARE(store.day(), QStringLiteral("2025-03-06"));
    // Two day changes and two splits later, the closed entry of the 3rd still has its full hour.
    const QList<DayStore::Row> earlier = store.dayLines(QStringLiteral("2025-03-03"));
    QCOMPARE(earlier.size(), 1);
    QCOMPARE(earlier.first().doneSeconds, 3600);
}

// The day follows the clock in both directions, so a tick that finds an earlier date goes back to
// it and reloads.
void TestDayClock::clockSetBackMovesDayBack()
{
    StoreFixture f(local("2025-03-05 10:00:00"));
    DayStore &store = f.open();
    QSignalSpy reloads(&store, &DayStore::reloaded);
    f.clock = local("2025-03-04 10:00:00");
    store.tick();
    QCOMPARE(store.day(), QStringLiteral("2025-03-04"));
    QCOMPARE(reloads.count(), 1);
}

// The limit is 15 seconds, inclusive, and is compared in milliseconds: 14.999 seconds are not
// rounded up to 15.
void TestDayClock::stoppingRule_data()
{
    QTest::addColumn<qint64>("stopAfterMs");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<qint64>("length");
    QTest::newRow("14.9 s is deleted") << qint64(14900) << false << qint64(0);
    QTest::newRow("14.999 s is deleted") << qint64(14999) << false << qint64(0);
    QTest::newRow("15.0 s stays") << qint64(15000) << true << qint64(15);
    QTest::newRow("an hour stays") << qint64(3600000) << true << qint64(3600);
    // A stop before the start counts as zero length and not as negative time, so the entry falls
    // under the limit and is deleted.
    QTest::newRow("before the start: zero, deleted") << qint64(-5000) << false << qint64(0);
}

void TestDayClock::stoppingRule()
{
    QFETCH(qint64, stopAfterMs);
    QFETCH(bool, kept);
    QFETCH(qint64, length);

    const Instant start = local("2025-03-05 09:00:00");
    StoreFixture f(start);
    f.addTask(taskA, texte("Kunde"), 1);
    DayStore &store = f.open();
    store.start(taskA);
    QVERIFY(store.runningRow());
    // The moment of the stop is passed in while the fixture's clock stays at the start, so the
    // entry's length depends on the argument alone.
    store.stop(start + milliseconds(stopAfterMs));
    const QList<TimeEntry> entries = f.entries();
    QCOMPARE(entries.size(), kept ? 1 : 0);
    if (kept) {
        // The end keeps its milliseconds; only the length is counted in whole seconds.
        QCOMPARE(entries.first().ende, start + milliseconds(stopAfterMs));
        QCOMPARE(entries.first().seconds(*entries.first().ende), length);
    }
    QVERIFY(!store.runningRow());
    // For a deleted entry the expected length is 0, so no trace of it may remain in the task's
    // total.
    QCOMPARE(store.rows().first().doneSeconds, length);
}

void TestDayClock::startClosesEveryOpenEntry()
{
    StoreFixture f(local("2025-03-05 10:00:00"));
    f.addTask(taskA, texte("A"), 1);
    f.addTask(taskB, texte("B"), 2);
    f.addEntry(taskA, local("2025-03-05 08:00:00"), std::nullopt);
    f.addEntry(taskB, local("2025-03-05 09:00:00"), std::nullopt);
    // A manual entry is kept whatever its length.
    f.addEntry(taskB, local("2025-03-05 09:59:59"), std::nullopt, true);
    DayStore &store = f.open();
    QCOMPARE(store.runningRow()->taskId, taskA); // the first running row in order

    // Closes all three open entries at the current time and then opens a new one, which makes
    // four. Task B gets a new entry although it was running already.
    store.start(taskB);
    const QList<TimeEntry> entries = f.entries();
    QCOMPARE(entries.size(), 4);
    QCOMPARE(entries[0].ende, local("2025-03-05 10:00:00"));
    QCOMPARE(entries[1].ende, local("2025-03-05 10:00:00"));
    // One second long and still there, because the 15 second limit does not apply to manual
    // entries.
    QCOMPARE(entries[2].ende, local("2025-03-05 10:00:00"));
    QCOMPARE(entries[3].taskId, taskB);
    QVERIFY(!entries[3].ende);
    // A new entry starts with a heartbeat at its own start, so there is a sign of life before the
    // first writeHeartbeat() call.
    QCOMPARE(entries[3].heartbeat, local("2025-03-05 10:00:00"));
    QCOMPARE(store.now(), local("2025-03-05 10:00:00"));
    QCOMPARE(store.runningRow()->taskId, taskB);
}

// Neither a closed task nor an unknown id may get an entry. The refusal is silent, but the store
// still takes over the current time.
void TestDayClock::startRefusesClosedOrMissingTask()
{
    StoreFixture f(local("2025-03-05 10:00:00"));
    f.addTask(taskA, texte("A"), 1, true);
    DayStore &store = f.open();
    QSignalSpy reloads(&store, &DayStore::reloaded);
    f.clock = local("2025-03-05 10:05:00");
    store.start(taskA);
    store.start(QStringLiteral("missing"));
    QVERIFY(f.entries().isEmpty());
    QCOMPARE(store.now(), f.clock);
    // One reload for each refused call.
    QCOMPARE(reloads.count(), 2);
}

void TestDayClock::toggle()
{
    StoreFixture f(local("2025-03-05 10:00:00"));
    f.addTask(taskA, texte("A", {}, {}, QStringLiteral("P00000001")), 1);
    f.addTask(taskB, texte("B"), 2);
    // The project has the same order number as task A, which is how starting the task finds it and
    // sets its last use. The row is written before open() so that the store has it when it loads.
    Sql::execute(f.db(), "INSERT INTO project (auftragsNr, bezeichnung, kunde, imExport) VALUES (?, ?, ?, 1)",
                 QStringLiteral("P00000001"), QStringLiteral("Projekt"), QStringLiteral("A"));
    DayStore &store = f.open();

    store.toggle(taskA); // nothing runs: starts
    QCOMPARE(store.runningRow()->taskId, taskA);
    QCOMPARE(store.projects().first().zuletztGenutzt, local("2025-03-05 10:00:00"));
    f.clock = local("2025-03-05 10:30:00");
    store.toggle(taskB); // another runs: switches
    QCOMPARE(store.runningRow()->taskId, taskB);
    // Switching closed task A at 10:30, so its half hour is booked without a separate stop.
    QCOMPARE(store.rows()[0].doneSeconds, 1800);
    f.clock = local("2025-03-05 11:00:00");
    store.toggle(taskB); // it runs: stops
    QVERIFY(!store.runningRow());
    QCOMPARE(store.rows()[1].doneSeconds, 1800);
    QCOMPARE(store.todayLines().size(), 2);
}

// A heartbeat touches open entries only and must not cause a reload, since nothing that is shown
// changes.
void TestDayClock::heartbeatWritesOpenEntriesOnly()
{
    StoreFixture f(local("2025-03-05 10:00:00"));
    f.addTask(taskA, texte("A"), 1);
    f.addEntry(taskA, local("2025-03-05 08:00:00"), local("2025-03-05 09:00:00"));
    f.addEntry(taskA, local("2025-03-05 09:30:00"), std::nullopt, false, local("2025-03-05 09:30:00"));
    DayStore &store = f.open();
    QSignalSpy reloads(&store, &DayStore::reloaded);
    store.writeHeartbeat(local("2025-03-05 10:15:00"));
    const QList<TimeEntry> entries = f.entries();
    QVERIFY(!entries[0].heartbeat);
    QCOMPARE(entries[1].heartbeat, local("2025-03-05 10:15:00"));
    QCOMPARE(reloads.count(), 0);
}

void TestDayClock::heartbeatNeverMovesBack_data()
{
    QTest::addColumn<std::optional<QString>>("before");
    QTest::addColumn<QString>("at");
    QTest::addColumn<std::optional<QString>>("after");

    // Qt Test checks the type of a value against its column, so the optional columns need real
    // optionals. A bare literal is accepted only where the column is a QString.
    const auto none = std::optional<QString>();
    QTest::newRow("later: written") << std::optional<QString>("2025-03-05 10:00:00") << "2025-03-05 10:15:00"
                                    << std::optional<QString>("2025-03-05 10:15:00");
    QTest::newRow("before the last one: kept") << std::optional<QString>("2025-03-05 10:00:00") << "2025-03-05 09:45:00"
                                               << std::optional<QString>("2025-03-05 10:00:00");
    QTest::newRow("none yet: written") << none << "2025-03-05 09:45:00"
                                       << std::optional<QString>("2025-03-05 09:45:00");
    QTest::newRow("none yet, before the start: none") << none << "2025-03-05 09:15:00" << none;
}

// A clock set back must not move the last sign of life back, nor before the start (09:30).
void TestDayClock::heartbeatNeverMovesBack()
{
    QFETCH(std::optional<QString>, before);
    QFETCH(QString, at);
    QFETCH(std::optional<QString>, after);

    StoreFixture f(local("2025-03-05 10:00:00"));
    f.addTask(taskA, texte("A"), 1);
    f.addEntry(taskA, local("2025-03-05 09:30:00"), std::nullopt, false,
               before ? std::optional(local(*before)) : std::nullopt);
    DayStore &store = f.open();
    // The moment is passed in and the fixture's clock stays at 10:00. The stored value becomes the
    // later of the old heartbeat and the new moment; without an old one, a moment before 09:30 is
    // dropped.
    store.writeHeartbeat(local(at));
    QCOMPARE(f.entries().first().heartbeat, after ? std::optional(local(*after)) : std::nullopt);
}

void TestDayClock::closeAfterAbsence_data()
{
    QTest::addColumn<std::optional<QString>>("heartbeat");
    QTest::addColumn<qint64>("gapMs");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("kept");

    // The limit is inclusive: 900000 ms are exactly the 900 seconds given to closeAfterAbsence(),
    // while one millisecond less leaves the entry running.
    QTest::newRow("gap equal to the limit closes")
        << std::optional<QString>("2025-03-05 09:00:00") << qint64(900000) << true << true;
    QTest::newRow("a millisecond short stays open")
        << std::optional<QString>("2025-03-05 09:00:00") << qint64(899999) << false << true;
    // Without a heartbeat the start counts as the last sign of life. The entry is closed with zero
    // length and therefore deleted, yet the absence is still reported.
    QTest::newRow("no heartbeat: closed at its start and deleted")
        << std::optional<QString>() << qint64(900000) << true << false;
}

void TestDayClock::closeAfterAbsence()
{
    QFETCH(std::optional<QString>, heartbeat);
    QFETCH(qint64, gapMs);
    QFETCH(bool, closed);
    QFETCH(bool, kept);

    const Instant start = local("2025-03-05 08:00:00");
    const Instant lastSign = heartbeat ? local(*heartbeat) : start;
    // Places the clock exactly one gap after the last sign of life, whether that is the heartbeat
    // or the start.
    StoreFixture f(lastSign + milliseconds(gapMs));
    f.addTask(taskA, texte("A"), 1);
    f.addEntry(taskA, start, std::nullopt, false, heartbeat ? std::optional(local(*heartbeat)) : std::nullopt);
    DayStore &store = f.open();
    QSignalSpy reloads(&store, &DayStore::reloaded);

    const auto result = store.closeAfterAbsence(900);
    // The store reloads once even if the gap is too short and nothing is closed.
    QCOMPARE(reloads.count(), 1);
    QCOMPARE(result.has_value(), closed);
    // The result names the moment at which the absence began and the task that was running. It is
    // empty if the entry stays open.
    if (closed) {
        QCOMPARE(result->first, lastSign);
        QCOMPARE(result->second, taskA);
    }
    const QList<TimeEntry> entries = f.entries();
    QCOMPARE(entries.size(), kept ? 1 : 0);
    if (kept)
        QCOMPARE(entries.first().ende, closed ? std::optional(lastSign) : std::nullopt);
}

void TestDayClock::stopAtAbsenceBeginRemovesMidnightPieces_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("absenceFrom");
    QTest::addColumn<QString>("wake");
    QTest::addColumn<QList<Piece>>("expected");

    // The tick on waking first splits at midnight. Stopping at 23:00 must then delete the piece of
    // the 4th and pull the end of the first piece back from midnight to 23:00.
    QTest::newRow("asleep across one midnight")
        << "2025-03-03 22:00:00"
        << "2025-03-03 23:00:00"
        << "2025-03-04 07:00:00" << QList<Piece>{{"2025-03-03", "2025-03-03 22:00:00", "2025-03-03 23:00:00"}};
    QTest::newRow("asleep across two midnights")
        << "2025-03-03 22:00:00"
        << "2025-03-03 23:00:00"
        << "2025-03-05 07:00:00" << QList<Piece>{{"2025-03-03", "2025-03-03 22:00:00", "2025-03-03 23:00:00"}};
    // The tick leaves pieces on the 3rd, 4th, 5th and 6th. Those of the 5th and 6th begin after
    // the absence and go, the one of the 4th is cut at 13:00, and the one of the 3rd stays whole.
    QTest::newRow("asleep from the middle of a split day")
        << "2025-03-03 22:00:00"
        << "2025-03-04 13:00:00"
        << "2025-03-06 07:00:00"
        << QList<Piece>{{"2025-03-03", "2025-03-03 22:00:00", "2025-03-04 00:00:00"},
                        {"2025-03-04", "2025-03-04 00:00:00", "2025-03-04 13:00:00"}};
    // Cutting the piece of the 4th at 00:00:10 leaves 10 seconds, which is under the 15 second
    // limit. The piece before midnight must not be touched by that.
    QTest::newRow("absence 10 s after midnight: the short remainder goes")
        << "2025-03-03 22:00:00"
        << "2025-03-04 00:00:10"
        << "2025-03-04 07:00:00" << QList<Piece>{{"2025-03-03", "2025-03-03 22:00:00", "2025-03-04 00:00:00"}};
    QTest::newRow("into summer time") << "2025-03-29 21:00:00"
                                      << "2025-03-29 22:00:00"
                                      << "2025-03-31 07:00:00"
                                      << QList<Piece>{{"2025-03-29", "2025-03-29 21:00:00", "2025-03-29 22:00:00"}};
}

void TestDayClock::stopAtAbsenceBeginRemovesMidnightPieces()
{
    QFETCH(QString, start);
    QFETCH(QString, absenceFrom);
    QFETCH(QString, wake);
    QFETCH(QList<Piece>, expected);

    StoreFixture f(local(start));
    f.addTask(taskA, texte("A"), 1);
    DayStore &store = f.open();
    // Ticks once before the start, so the later tick is not the first one of this store.
    store.tick();
    store.start(taskA);
    // The machine wakes: the clock step splits at every midnight, then the absence stops at its beginning.
    f.clock = local(wake);
    store.tick();
    // The stop lies before the start of the open piece. It therefore has to reach back into pieces
    // that the tick has already closed.
    store.stop(local(absenceFrom));

    const QList<Piece> actual = pieces(f);
    QVERIFY2(actual == expected, qPrintable(describe(actual)));
    QVERIFY(!store.runningRow());
    // Today may have no line or a line without done time; the size is tested first because first()
    // needs a non-empty list.
    QVERIFY(store.todayLines().isEmpty() || store.todayLines().first().doneSeconds == 0);
}

void TestDayClock::staleCloseLooksPastMidnightPieces()
{
    // The program ran across the night while the machine slept; a tick split the entry, then it ended
    // before the absence was handled. At the next launch the stale close must not count the night.
    StoreFixture f(local("2025-03-03 22:00:00"));
    f.addTask(taskA, texte("A"), 1);
    DayStore &store = f.open();
    store.tick();
    store.start(taskA);
    f.clock = local("2025-03-03 22:55:00");
    // This is the last real sign of life. The split later gives the continuations their midnights
    // as heartbeats, which say nothing about whether anyone was there.
    store.writeHeartbeat(f.clock);
    f.clock = local("2025-03-05 07:00:00");
    store.tick();
    // One piece up to midnight, one for the whole of the 4th and the open one of the 5th.
    QCOMPARE(f.entries().size(), 3);

    // Starting from the open piece alone, the absence would seem to begin at midnight of the 5th
    // and 26 hours would stay booked. The close has to go back through the pieces to the heartbeat
    // of 22:55.
    const auto result = store.closeAfterAbsence(15 * 60);
    QVERIFY(result);
    QCOMPARE(result->first, local("2025-03-03 22:55:00"));
    QCOMPARE(result->second, taskA);
    const QList<Piece> actual = pieces(f);
    const QList<Piece> expected{{"2025-03-03", "2025-03-03 22:00:00", "2025-03-03 22:55:00"}};
    QVERIFY2(actual == expected, qPrintable(describe(actual)));
    // 22:00 to 22:55 is all that remains, 3300 seconds.
    QCOMPARE(store.rows().first().doneSeconds, 55 * 60);
}

void TestDayClock::stopInsideTodayKeepsEarlierDays()
{
    // An absence that began after the midnight leaves the pieces before it alone.
    StoreFixture f(local("2025-03-03 22:00:00"));
    f.addTask(taskA, texte("A"), 1);
    DayStore &store = f.open();
    store.start(taskA);
    f.clock = local("2025-03-04 09:00:00");
    store.tick();
    // 08:30 lies inside the piece that began at midnight, so only that piece gets a new end. The
    // clock already shows 09:00, and the half hour after the stop is not booked.
    store.stop(local("2025-03-04 08:30:00"));
    const QList<Piece> expected{{"2025-03-03", "2025-03-03 22:00:00", "2025-03-04 00:00:00"},
                                {"2025-03-04", "2025-03-04 00:00:00", "2025-03-04 08:30:00"}};
    QVERIFY2(pieces(f) == expected, qPrintable(describe(pieces(f))));
}

// Written out instead of using a Qt Test macro so that the time zone is set before the application
// object and the tests exist. The midnights and clock changes expected above hold for Berlin time.
int main(int argc, char **argv)
{
    useBerlinTime();
    QCoreApplication app(argc, argv);
    TestDayClock test;
    // The return value is 0 only if no test failed, so it serves as the exit code of the process.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dayclock.moc"
