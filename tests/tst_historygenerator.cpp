// The history the benchmarks generate, also kept for a run of the program by hand: it ends at the instant it is
// made for, at any time of day.
#include "bench/historygenerator.h"
#include "store/sqlvalues.h"
#include "storefixture.h"

#include <QTemporaryDir>
#include <QTest>

class TestHistoryGenerator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endsNow_data();
    void endsNow();
};

void TestHistoryGenerator::endsNow_data()
{
    QTest::addColumn<QString>("now");
    QTest::addColumn<QList<quint32>>("seeds");
    QTest::addColumn<bool>("pastMidnight");
    // Several seeds per time of day, so that the checks do not rest on a single random history.
    const QList<quint32> seeds{1, 2, 3};
    QTest::newRow("just after midnight") << "2025-06-04 00:05:00" << seeds << false;
    QTest::newRow("early morning") << "2025-06-04 06:00:00" << seeds << false;
    QTest::newRow("as work begins") << "2025-06-04 07:50:00" << seeds << false;
    QTest::newRow("morning") << "2025-06-04 10:30:00" << seeds << false;
    QTest::newRow("late evening") << "2025-06-04 23:55:00" << seeds << false;
    // With this seed the evening before runs on past midnight.
    QTest::newRow("at night, the evening before not over") << "2025-06-04 00:30:00" << QList<quint32>{18} << true;
}

void TestHistoryGenerator::endsNow()
{
    QFETCH(QString, now);
    QFETCH(QList<quint32>, seeds);
    QFETCH(bool, pastMidnight);
    const Instant at = local(now);
    for (const quint32 seed : seeds) {
        // A new folder and database for each seed, so the counts below concern one generated
        // history only.
        QTemporaryDir dir;
        AppDatabase db(dir.path());
        HistoryGenerator(seed, 1, 40, at).fill(dir.path(), db);
        SQLite::Database &c = db.connection();
        // Binds the instant to ?1, which a statement may use several times. Without a result it
        // gives -1, so a comparison with 0 fails instead of passing by accident.
        const auto count = [&](const char *sql) { return Sql::fetchInt(c, sql, at).value_or(-1); };
        // A running entry has NULL in ende; the comparison with NULL is not true, so only its
        // start and heartbeat can count here.
        QCOMPARE(count("SELECT COUNT(*) FROM timeEntry WHERE start > ?1 OR ende > ?1 OR heartbeat > ?1"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM task WHERE angelegt > ?1 OR erledigtAm > ?1"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM project WHERE zuletztGenutzt > ?1"), 0);
        // Timed entries take time forward; one runs at most.
        QCOMPARE(Sql::fetchInt(
                     c, "SELECT COUNT(*) FROM timeEntry WHERE manuell = 0 AND (ende < start OR heartbeat < start)"),
                 std::optional<qint64>(0));
        // The fallback of 2 makes a query without a result fail the limit of 1.
        QVERIFY(Sql::fetchInt(c, "SELECT COUNT(*) FROM timeEntry WHERE ende IS NULL").value_or(2) <= 1);
        if (pastMidnight) {
            // An evening that runs past midnight has to continue as one entry starting exactly at
            // 00:00 of the new day, here 2025-06-04.
            QCOMPARE(Sql::fetchInt(c, "SELECT COUNT(*) FROM timeEntry WHERE manuell = 0 AND start = ?",
                                   dayFormatter::startOfDay(dayFormatter::date(at))),
                     std::optional<qint64>(1));
        }
    }
}

int main(int argc, char **argv)
{
    // Set before the test rows are turned into instants, so that "00:05" means the same moment on
    // any machine.
    useBerlinTime();
    QCoreApplication app(argc, argv);
    TestHistoryGenerator test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_historygenerator.moc"
