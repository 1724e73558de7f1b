// Prints how long the day model's re-read and the entry queries take over five years of history.
#include "store/appdatabase.h"
#include "store/dayformatter.h"
#include "store/daystore.h"
#include "store/entryquery.h"
#include "store/rowmapping.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

using namespace std::chrono;

namespace {

// Times the whole loop once and returns the mean, so a slow first run counts too: 20 runs in
// 50,000,000 ns give 50 / 20 = 2.5 ms. `runs` must be above zero.
template <class Work> double millisecondsPerRun(int runs, Work &&work)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i)
        work();
    return double(timer.nsecsElapsed()) / 1e6 / runs;
}

// About 250 working days a year, 4 to 20 entries a day, 30 open tasks and a few thousand closed ones.
void fill(SQLite::Database &db, Instant today, int years)
{
    // The fixed seed repeats the same sequence of draws at each start.
    QRandomGenerator random(42);
    const QStringList customers{"Müller Bau", "Schmidt & Söhne", "Stadtwerke", "Bäckerei Groß", "", "Intern"};
    const QStringList projects{"Neubau Halle 3", "Wartung", "Umbau", "", "Beratung", "Straßenbau"};
    // One transaction around all the inserts; otherwise SQLite would commit each one separately,
    // which takes far longer.
    db.exec("BEGIN");
    QStringList taskIds;
    const int days = years * 365;
    // Runs from the oldest day to today, so the end of taskIds holds the newest tasks.
    for (int d = days; d >= 0; --d) {
        const Instant morning = today - hours(24 * d) - hours(3);
        if (dayFormatter::date(morning).dayOfWeek() > 5)
            continue;
        // The first working day always creates a task, because the entries below need at least one
        // to pick from. Each later day does so with a chance of one in three.
        if (taskIds.isEmpty() || random.bounded(3) == 0) {
            Aufgabe task;
            task.id = QStringLiteral("T%1").arg(taskIds.size(), 8, 10, QLatin1Char('0'));
            task.kunde = customers[random.bounded(customers.size())];
            task.projekt = projects[random.bounded(projects.size())];
            task.aufgabe = QStringLiteral("Aufgabe %1").arg(random.bounded(400));
            if (random.bounded(2))
                task.auftragsNr = QStringLiteral("P%1").arg(10000000 + random.bounded(300));
            task.position = taskIds.size() + 1;
            // Tasks older than 30 days are all closed; of the newer ones, about one in four is.
            task.erledigt = d > 30 || random.bounded(4) == 0;
            task.angelegt = morning;
            Sql::insert(db, task);
            taskIds << task.id;
        }
        // bounded(17) yields 0 to 16, hence 4 to 20 entries.
        const int count = 4 + random.bounded(17);
        Instant start = morning;
        for (int e = 0; e < count; ++e) {
            // Picks among the 40 newest tasks, or all of them while there are fewer: with 100
            // tasks the index lies between 60 and 99, with 5 between 0 and 4.
            const QString taskId =
                taskIds[taskIds.size() - 1 - random.bounded(std::min<qsizetype>(40, taskIds.size()))];
            const Aufgabe task = *Sql::fetchByKey<Aufgabe>(db, taskId);
            TimeEntry entry;
            entry.taskId = taskId;
            // Taken from the entry's own start, so one that begins after midnight belongs to the
            // next date.
            entry.datum = dayFormatter::format(start);
            entry.start = start;
            entry.ende = start + minutes(5 + random.bounded(60));
            entry.auftragsNr = task.auftragsNr;
            entry.kunde = task.kunde;
            entry.projekt = task.projekt;
            entry.aufgabe = task.aufgabe;
            Sql::insert(db, entry);
            // The next entry starts where this one ends. Even 20 entries of the longest 64 minutes
            // take 21 h 20 min, less than the 24 hours to the next day's first start.
            start = *entry.ende;
        }
    }
    db.exec("COMMIT");
}

} // namespace

int main(int argc, char **argv)
{
    // Set before anything converts a time, so that dates and weekdays do not depend on the
    // machine's own zone.
    qputenv("TZ", "Europe/Berlin");
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // A folder given on the command line keeps the generated database.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.path();
    // Read once and used as "now" throughout, so the data and all queries agree on the day however
    // long the run takes.
    const Instant today = floor<seconds>(systemNow());
    auto database = std::make_unique<AppDatabase>(folder);
    fill(database->connection(), today, 5);
    SQLite::Database &db = database->connection();
    std::printf("%lld entries, %lld tasks (%lld open)\n", *Sql::fetchInt(db, "SELECT COUNT(*) FROM timeEntry"),
                *Sql::fetchInt(db, "SELECT COUNT(*) FROM task"),
                *Sql::fetchInt(db, "SELECT COUNT(*) FROM task WHERE erledigt = 0"));

    // The store takes over the database here, after the last direct use of `db`. Its clock refers
    // to `today`, which is declared earlier and so outlives the store.
    DayStore store(std::move(database), [&] { return today; });
    std::printf("%lld history entries, %lld open tasks\n", qint64(store.history().size()), qint64(store.rows().size()));
    std::printf("reload:                  %8.2f ms\n", millisecondsPerRun(20, [&] { store.reload(); }));
    // Looked up outside the timing, so the next figure covers the toggles alone; the id is empty
    // when the store has no rows.
    const QString firstTask = store.rows().isEmpty() ? QString() : store.rows().first().taskId;
    std::printf("toggle (write, reload):  %8.2f ms\n", millisecondsPerRun(20, [&] { store.toggle(firstTask); }));
    std::printf("history:                 %8.2f ms\n",
                millisecondsPerRun(20, [&] { store.db().read([](auto &c) { return EntryQuery::history(c); }); }));
    // Five runs instead of 20 still compare with the other figures, as each is a mean per run.
    std::printf("day lines of all days:   %8.2f ms\n", millisecondsPerRun(5, [&] {
                    store.db().read([&](auto &c) { return EntryQuery::rows(c, {}, {}, today); });
                }));
    EntryQuery::Filter filter;
    std::printf("search, empty filter:    %8.2f ms\n", millisecondsPerRun(20, [&] {
                    store.db().read([&](auto &c) { return EntryQuery::search(c, filter, today); });
                }));
    // The lambdas hold the filter by reference, so the same object, now with a text, serves the
    // second search.
    filter.text = QStringLiteral("mül neu");
    std::printf("search \"mül neu\":        %8.2f ms\n", millisecondsPerRun(5, [&] {
                    store.db().read([&](auto &c) { return EntryQuery::search(c, filter, today); });
                }));
    return 0;
}
