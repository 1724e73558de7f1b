// Prints how long the panel takes to recompute its lines for one keystroke, over thousands of projects
// and years of history.
#include "panel/panelmodel.h"
#include "store/appdatabase.h"
#include "store/dayformatter.h"
#include "store/daystore.h"
#include "store/fuzzysearch.h"
#include "store/projectimport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <SQLiteCpp/Statement.h>

using namespace Qt::StringLiterals;

namespace {

// The queries typed in main are put together from the same syllables as the stored names: "mül"
// and "ler" give "müller", "dach" and "werk" give "dachwerk". No syllable has an x or a q, so "xq"
// stands for the search that fits no word.
const QStringList syllables{u"bau"_s,  u"mül"_s, u"ler"_s, u"stra"_s, u"ße"_s,   u"dach"_s, u"werk"_s, u"holz"_s,
                            u"tech"_s, u"nik"_s, u"ser"_s, u"vice"_s, u"haus"_s, u"plan"_s, u"kon"_s,  u"zept"_s};

// Needs parts of at least 1, as the first character is capitalised without looking for an empty
// text. Syllables may repeat; drawing "mül" and then "ler" gives "Müller".
QString word(QRandomGenerator &random, int parts)
{
    QString text;
    for (int i = 0; i < parts; ++i)
        text += syllables[random.bounded(int(syllables.size()))];
    text[0] = text[0].toUpper();
    return text;
}

void fill(AppDatabase &db, int projects, int historyLines, int days, int openTasks)
{
    // The fixed seed gives the same names, numbers and days in every run, so that runs can be
    // compared. An extra draw anywhere shifts everything drawn after it.
    QRandomGenerator random(42);
    QList<ParsedProject> list;
    for (int i = 0; i < projects; ++i) {
        // With 5000 projects the numbers run from P10000000 to P10004999, so the query "p1000" in
        // main is the beginning of every one of them.
        list.append(
            {u"P%1"_s.arg(10000000 + i), word(random, 3) + u' ' + word(random, 2), word(random, 2) + u" GmbH"_s});
    }
    db.write([&](SQLite::Database &sql) { ProjectCSVParser::storeImportedProjects(sql, list); });

    const Instant today = dayFormatter::startOfDay(QDate(2025, 3, 5));
    db.write([&](SQLite::Database &sql) {
        // Both statements are prepared once and run again for each line, which spares SQLite
        // parsing the same SQL thousands of times.
        SQLite::Statement task(sql, "INSERT INTO task (id, auftragsNr, kunde, projekt, aufgabe, planMinuten, "
                                    "position, erledigt, angelegt) VALUES (?, ?, ?, ?, ?, NULL, ?, ?, ?)");
        SQLite::Statement entry(sql, "INSERT INTO timeEntry (taskId, datum, start, ende, manuell, auftragsNr, "
                                     "kunde, projekt, aufgabe) VALUES (?, ?, ?, ?, 0, ?, ?, ?, ?)");
        for (int line = 0; line < historyLines; ++line) {
            const QString id = u"T%1"_s.arg(line);
            const bool numbered = line % 2 == 0;
            // Drawn for the lines without a number too, so the texts that follow do not depend on
            // which lines are numbered. Needs at least one project.
            const QString nr = list[random.bounded(projects)].auftragsNr;
            const QString kunde = word(random, 2), projekt = word(random, 2), aufgabe = word(random, 4);
            // With 40 open tasks, T0 to T39 stay open and the other 3960 lines are stored as done.
            const bool open = line < openTasks;
            task.bind(1, id.toStdString());
            // Binding an index without a value stores NULL. Odd lines need this, because reset
            // keeps the bindings and the number of the line before would otherwise stay.
            numbered ? task.bind(2, nr.toStdString()) : task.bind(2);
            task.bind(3, kunde.toStdString());
            task.bind(4, projekt.toStdString());
            task.bind(5, aufgabe.toStdString());
            task.bind(6, line + 1);
            task.bind(7, open ? 0 : 1);
            task.bind(8, storedInstant(today).toStdString());
            task.exec();
            task.reset();
            // Each line is booked on a few days spread over the years.
            for (int k = 0; k < 6; ++k) {
                // The draw goes 1 to 1095 days back, so today itself gets no entry; 1 gives 4
                // March 2025 at 9:00. Two of a line's six draws may fall on the same day.
                const Instant start = today - std::chrono::days(1 + random.bounded(days)) + std::chrono::hours(9);
                entry.bind(1, id.toStdString());
                entry.bind(2, dayFormatter::format(start).toStdString());
                entry.bind(3, storedInstant(start).toStdString());
                entry.bind(4, storedInstant(start + std::chrono::minutes(30)).toStdString());
                numbered ? entry.bind(5, nr.toStdString()) : entry.bind(5);
                entry.bind(6, kunde.toStdString());
                entry.bind(7, projekt.toStdString());
                entry.bind(8, aufgabe.toStdString());
                entry.exec();
                entry.reset();
            }
        }
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    qputenv("ZEITFALTER_DATA_DIR", dir.path().toUtf8());

    const int projects = 5000, historyLines = 4000, days = 3 * 365, openTasks = 40;
    {
        // The block closes this database before the store opens its own on the same folder.
        AppDatabase db(dir.path());
        fill(db, projects, historyLines, days, openTasks);
    }
    const Instant now = dayFormatter::startOfDay(QDate(2025, 3, 5)) + std::chrono::hours(10);
    // The clock stands still at 10:00, so passing time changes nothing between two queries.
    DayStore store(std::make_unique<AppDatabase>(dir.path()), [now] { return now; });
    QElapsedTimer timer;
    timer.start();
    store.reload();
    out << "reload of the day model: " << timer.nsecsElapsed() / 1e6 << " ms; " << store.projects().size()
        << " projects, " << store.history().size() << " history entries, " << store.rows().size() << " open tasks\n";

    PanelModel model(store);
    const QStringList typing{u"m"_s,      u"mü"_s,       u"mül"_s,      u"müll"_s,      u"mülle"_s,
                             u"müller"_s, u"müller "_s,  u"müller b"_s, u"müller ba"_s, u"müller bau"_s,
                             u"xq"_s,     u"dachwerk"_s, u"dchwrk"_s,   u"p1000"_s,     u"stra ße"_s};
    double first = 0, worst = 0, total = 0, cached = 0;
    for (const QString &query : typing) {
        // Setting the query stays outside the timing; the figure covers the two reads after it.
        model.setQuery(query);
        timer.restart();
        const auto items = model.items();
        model.matchingProjectCount();
        const double ms = timer.nsecsElapsed() / 1e6;
        // The query has not changed since the reads above, so this is the price of asking again
        // for the same answer.
        timer.restart();
        model.items();
        model.matchingProjectCount();
        cached += timer.nsecsElapsed() / 1e6;
        if (query == typing.first())
            first = ms;
        worst = std::max(worst, ms);
        total += ms;
        out << "  \"" << query << "\": " << ms << " ms, " << items.size() << " items\n";
    }
    out << "per keystroke: first after a reload " << first << " ms, mean " << total / typing.size() << " ms, worst "
        << worst << " ms; repeated read " << cached / typing.size() << " ms\n";

    // Where the time goes: the two searches over the projects and the history, without the panel.
    double suggest = 0, count = 0;
    // The same queries as above, so these means can be set against the mean per keystroke.
    for (const QString &query : typing) {
        timer.restart();
        FuzzySearch::suggestions(query, store.projects(), store.history(), {}, {}, 8);
        suggest += timer.nsecsElapsed() / 1e6;
        timer.restart();
        FuzzySearch::projectMatches(query, store.projects());
        count += timer.nsecsElapsed() / 1e6;
    }
    out << "of which FuzzySearch::suggestions " << suggest / typing.size() << " ms, FuzzySearch::projectMatches "
        << count / typing.size() << " ms\n";
    return 0;
}
