// Prints how long the CSV export of one year takes on five years of recorded time.
#include "store/appdatabase.h"
#include "store/csvexport.h"
#include "store/entryquery.h"
#include "store/rowmapping.h"

#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

// Fills a database in a temporary folder, then times three stages 20 times over: reading the day
// rows, building the export lines, and turning those lines into bytes. The fastest run of each
// stage is kept, which leaves out runs slowed by cold caches or other processes.
int main()
{
    QTemporaryDir dir;
    AppDatabase db(dir.path());
    const Instant created = *parseStoredInstant(u"2021-01-01 08:00:00");
    db.write([&](SQLite::Database &c) {
        for (int t = 0; t < 150; ++t) {
            Aufgabe task;
            task.id = QString::number(t);
            task.angelegt = created;
            Sql::insert(c, task);
        }
        // 1826 days with 20 entries each make 36520 entries, of which the leap year 2024 exported
        // below holds 7320.
        for (QDate day(2021, 1, 1); day.year() < 2026; day = day.addDays(1)) {
            const QString datum = day.toString(Qt::ISODate);
            for (int i = 0; i < 20; ++i) {
                // Twenty consecutive task numbers a day, wrapping at 150: 1 January uses 7 to 26,
                // 21 January 147 to 149 and then 0 to 16. No task comes twice in a day.
                const int t = (day.dayOfYear() * 7 + i) % 150;
                TimeEntry e;
                e.taskId = QString::number(t);
                e.datum = datum;
                // One start every half hour: i = 0 gives 06:00, i = 1 gives 06:30 and i = 19 gives
                // 15:30.
                e.start = *parseStoredInstant(QStringLiteral("%1 %2:%3:00")
                                                  .arg(datum)
                                                  .arg(6 + i / 2, 2, 10, QChar(u'0'))
                                                  .arg(i % 2 ? 30 : 0, 2, 10, QChar(u'0')));
                // At 25 minutes and 17 seconds an entry ends before the next one starts, so none
                // overlap.
                e.ende = e.start + std::chrono::seconds(25 * 60 + 17);
                e.auftragsNr = QStringLiteral("P%1").arg(10000000 + t);
                e.kunde = QStringLiteral("Kunde %1").arg(t % 23);
                e.projekt = QStringLiteral("Projekt %1").arg(t);
                e.aufgabe = QStringLiteral("Aufgabe %1").arg(i % 4);
                Sql::insert(c, e);
            }
        }
    });

    // A fixed time instead of the clock keeps the input the same for every run.
    const Instant now = *parseStoredInstant(u"2025-01-01 00:00:00");
    const std::optional<QString> from = QStringLiteral("2024-01-01");
    const std::optional<QString> to = QStringLiteral("2024-12-31");
    qint64 best[3] = {INT64_MAX, INT64_MAX, INT64_MAX};
    for (int run = 0; run < 20; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QList<DayRow> rows = db.read([&](SQLite::Database &c) { return EntryQuery::rows(c, from, to, now); });
        const qint64 rowsTime = timer.nsecsElapsed();
        timer.restart();
        const QList<CSVExport::Line> lines =
            db.read([&](SQLite::Database &c) { return CSVExport::lines(c, from, to, now, 15); });
        const qint64 linesTime = timer.nsecsElapsed();
        timer.restart();
        // Works on the lines already in memory, so this figure holds no database time.
        const QByteArray bytes = CSVExport::csv(lines);
        const qint64 csvTime = timer.nsecsElapsed();
        best[0] = std::min(best[0], rowsTime);
        best[1] = std::min(best[1], linesTime);
        best[2] = std::min(best[2], csvTime);
        Q_UNUSED(rows);
        Q_UNUSED(bytes);
    }
    // Integer division drops the fraction: 1999 ns prints as 1 us.
    QTextStream(stdout) << "best of 20: day lines " << best[0] / 1000 << " us, export lines " << best[1] / 1000
                        << " us, file text " << best[2] / 1000 << " us\n";
}
