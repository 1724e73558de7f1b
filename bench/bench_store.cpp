// Times what the user waits for over years of history: opening the database, the launch (today's lists, then every
// day read apart, and the longest step of the UI thread meanwhile), the day model's re-read, a key press in the panel,
// a typed character of the panel's search, the entries window's search, typing, quick ranges and saves in the entries
// model, and the CSV export of a year. Prints medians, minimum and maximum over repeated runs, and the peak memory.
#include "bench/followingclock.h"
#include "bench/historygenerator.h"
#include "entries/entriesmodel.h"
#include "panel/panelmodel.h"
#include "store/appdatabase.h"
#include "store/csvexport.h"
#include "store/dayformatter.h"
#include "store/daystore.h"
#include "store/durationtext.h"
#include "store/entryquery.h"
#include "store/fuzzysearch.h"
#include "store/settings.h"
#include "store/sqlvalues.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace std::chrono;
using namespace Qt::StringLiterals;

namespace {

constexpr quint32 seed = 20250604;
constexpr int projectCount = 2000;
constexpr double keystroke = 16.0; // one frame at 60 Hz
constexpr double exportGoal = 100.0;
constexpr double launchStepGoal = 50.0;

struct Figures
{
    double median = 0;
    double min = 0;
    double max = 0;
};

// One untimed warm-up run, then `runs` timed ones; `prepare` runs before each, untimed.
template <class Prepare, class Work> Figures measure(int runs, Prepare &&prepare, Work &&work)
{
    prepare();
    work();
    std::vector<qint64> times;
    times.reserve(runs);
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        prepare();
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed());
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2] / 1e6, times.front() / 1e6, times.back() / 1e6};
}

Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front(), ms.back()};
}

struct LoadFigures
{
    double total = 0;
    double longestStep = 0;
};

// Reads every day apart and runs the event loop until the history is published: how long that takes, and the
// longest the loop was kept from answering meanwhile (the start of the read and its taking over included).
LoadFigures loadInBackground(DayStore &store)
{
    LoadFigures result;
    QElapsedTimer total;
    total.start();
    QElapsedTimer step;
    step.start();
    store.readEverything();
    result.longestStep = step.nsecsElapsed() / 1e6;
    while (store.history().isEmpty() && total.elapsed() < 60000) {
        QThread::usleep(200);
        step.start();
        QCoreApplication::processEvents();
        result.longestStep = std::max(result.longestStep, step.nsecsElapsed() / 1e6);
    }
    result.total = total.nsecsElapsed() / 1e6;
    return result;
}

template <class Work> Figures measure(int runs, Work &&work)
{
    return measure(
        runs, [] {}, std::forward<Work>(work));
}

class Table
{
public:
    void section(const char *title) { std::printf("\n%s\n", title); }

    void row(const QString &what, const Figures &f, double goal = 0)
    {
        const bool missed = goal > 0 && f.median >= goal;
        m_missed += missed;
        const QByteArray goalText = goal > 0 ? QByteArray("< ") + QByteArray::number(goal) + " ms" : QByteArray();
        // Padded by characters, not bytes, so umlauts keep the columns.
        std::printf("  %s %9.2f %9.2f %9.2f   %-9s %s\n", what.leftJustified(56).toUtf8().constData(), f.median, f.min,
                    f.max, goalText.constData(), missed ? "MISSED" : "");
        std::fflush(stdout);
    }

    void header(int runs)
    {
        std::printf("\n  %-56s %9s %9s %9s   %s\n",
                    QByteArray("milliseconds, " + QByteArray::number(runs) + " runs").constData(), "median", "min",
                    "max", "goal");
    }

    int missed() const { return m_missed; }

private:
    int m_missed = 0;
};

KeyPress digitKey(int digit)
{
    KeyPress key;
    key.characters = QString::number(digit);
    return key;
}

} // namespace

int main(int argc, char **argv)
{
    // Day keys and midnights in one fixed zone, so every run sees the same days.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QCoreApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Times the store and the panel over a generated history."_s);
    parser.addHelpOption();
    const QCommandLineOption yearsOption(u"years"_s, u"Years of history (default 5)."_s, u"N"_s, u"5"_s);
    const QCommandLineOption runsOption(u"runs"_s, u"Timed runs of each step (default 21)."_s, u"N"_s, u"21"_s);
    const QCommandLineOption keepOption(
        u"keep"_s, u"Write the history up to now into DIR (made if missing, must hold no database) and keep it."_s,
        u"DIR"_s);
    parser.addOption(yearsOption);
    parser.addOption(runsOption);
    parser.addOption(keepOption);
    parser.process(app);
    bool yearsOk = false, runsOk = false;
    const int years = parser.value(yearsOption).toInt(&yearsOk);
    const int runs = parser.value(runsOption).toInt(&runsOk);
    if (!yearsOk || !runsOk || years < 1 || years > 50 || runs < 1) {
        std::fprintf(stderr, "--years takes 1 to 50, --runs at least 1\n");
        return 2;
    }

    QTemporaryDir temporary;
    if (!temporary.isValid()) {
        std::fprintf(stderr, "no temporary folder: %s\n", qPrintable(temporary.errorString()));
        return 1;
    }
    const bool keep = parser.isSet(keepOption);
    const QDir kept(parser.value(keepOption));
    if (keep && (!QDir().mkpath(kept.path()) || kept.exists(u"zeitfalter.sqlite"_s))) {
        std::fprintf(stderr, "--keep needs a folder without a database: %s\n", qPrintable(kept.path()));
        return 2;
    }
    const QDir dir(temporary.path());
    // Never the user's settings or data.
    qputenv("XDG_CONFIG_HOME", (temporary.path() + u"/config").toUtf8());
    qputenv("ZEITFALTER_DATA_DIR", dir.path().toUtf8());
    Settings settings(temporary.path() + u"/Zeitfalter.conf"_s);

    // A Wednesday morning, with a task running since the last switch; a kept history ends now, so that the
    // program can be started on it.
    Instant now = keep ? systemNow() : dayFormatter::startOfDay(QDate(2025, 6, 4)) + hours(10) + minutes(30);
    QElapsedTimer timer;
    timer.start();
    HistoryGenerator::Summary summary;
    try {
        AppDatabase db(dir.path());
        summary = HistoryGenerator(seed, years, projectCount, now).fill(dir.path(), db);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "could not make the history: %s\n", error.what());
        return 1;
    }
    const double generated = timer.nsecsElapsed() / 1e6;
    // Copied before the benchmark's own writes, which move the clock on.
    for (const QString &name : {u"zeitfalter.sqlite"_s, u"Projekte.txt"_s}) {
        if (keep && !QFile::copy(dir.filePath(name), kept.filePath(name))) {
            std::fprintf(stderr, "could not keep %s in %s\n", qPrintable(name), qPrintable(kept.path()));
            return 1;
        }
    }

    Table table;
    std::printf("History of %d years (seed %u), written in %.0f ms, %.1f MB:\n", years, seed, generated,
                QFileInfo(dir.filePath(u"zeitfalter.sqlite"_s)).size() / 1048576.0);
    std::printf("  %lld projects listed, %lld working days, %lld tasks (%lld open), %lld time entries,\n"
                "  %lld corrections (%lld negative), %lld evenings split at midnight%s\n",
                summary.projects, summary.workingDays, summary.tasks, summary.openTasks, summary.entries,
                summary.corrections, summary.negativeCorrections, summary.midnightPieces,
                keep ? qPrintable(u"\n  kept in "_s + kept.path()) : "");

    const MonotonicClock monotonic = following(now);
    table.header(runs);
    table.section("Launch");
    std::unique_ptr<AppDatabase> opened;
    table.row(u"open the database (AppDatabase, migrations)"_s,
              measure(
                  runs, [&] { opened.reset(); }, [&] { opened = std::make_unique<AppDatabase>(dir.path()); }));
    std::unique_ptr<DayStore> loaded;
    // One open database per data folder at a time.
    const auto reopen = [&] {
        loaded.reset();
        opened.reset();
        opened = std::make_unique<AppDatabase>(dir.path());
    };
    table.row(u"every day read at once on the UI thread (DayStore)"_s, measure(runs, reopen, [&] {
                  loaded = std::make_unique<DayStore>(std::move(opened), settings, [&] { return now; }, monotonic);
              }));
    // As the program launches: today's lists at once, then every day read apart while the event loop runs.
    table.row(u"launch: today's lists (DayStore, today reading)"_s, measure(runs, reopen, [&] {
                  loaded = std::make_unique<DayStore>(
                      std::move(opened), settings, [&] { return now; }, monotonic, DayStore::Reading::today);
              }));
    std::vector<double> readApart, longestStep;
    for (int run = 0; run <= runs; ++run) {
        reopen();
        loaded = std::make_unique<DayStore>(
            std::move(opened), settings, [&] { return now; }, monotonic, DayStore::Reading::today);
        const LoadFigures load = loadInBackground(*loaded);
        if (run > 0) {
            readApart.push_back(load.total);
            longestStep.push_back(load.longestStep);
        }
    }
    table.row(u"launch: every day read apart, until the history is out"_s, figures(readApart));
    table.row(u"launch: longest step of the UI thread meanwhile"_s, figures(longestStep), launchStepGoal);
    loaded.reset();

    auto database = std::make_unique<AppDatabase>(dir.path());
    AppDatabase &db = *database;
    DayStore store(std::move(database), settings, [&] { return now; }, monotonic);
    PanelModel panel(store, settings);
    const qint64 lines = db.read([](SQLite::Database &db) {
        return *Sql::fetchInt(db, "SELECT COUNT(*) FROM (SELECT DISTINCT datum, taskId, auftragsNr, kunde, projekt, "
                                  "aufgabe FROM timeEntry)");
    });
    std::printf("\n  day model: %lld open tasks, %lld lines today, %lld projects, %lld history entries, %lld day "
                "lines in all\n",
                qint64(store.rows().size()), qint64(store.todayLines().size()), qint64(store.projects().size()),
                qint64(store.history().size()), lines);

    table.section("Day model");
    table.row(u"reload, nothing written since"_s, measure(runs, [&] { store.reload(); }));
    table.row(u"reload after the 15-s heartbeat write"_s,
              measure(
                  runs, [&] { store.writeHeartbeat(now); }, [&] { store.reload(); }));
    const QString third = store.rows().value(2).taskId;
    // A key press a minute and a half after the last one, so every stopped entry is kept.
    const auto nextPress = [&] { now += seconds(90); };
    table.row(u"key press: DayStore::toggle (write + reload)"_s, measure(runs, nextPress, [&] { store.toggle(third); }),
              keystroke);
    table.row(u"key press \"3\" in the panel (+ items)"_s,
              measure(runs, nextPress,
                      [&] {
                          panel.handleKeyDown(digitKey(3));
                          panel.items();
                      }),
              keystroke);

    table.section("Panel search (today shown)");
    table.row(u"FuzzySearch::Index of projects + history"_s,
              measure(runs, [&] { FuzzySearch::Index(store.projects(), store.history()); }));
    const FuzzySearch::Index index(store.projects(), store.history());
    const QStringList queries{u"m"_s, u"mü"_s, u"mül"_s, u"müller b"_s};
    for (const QString &query : queries) {
        table.row(u"suggestions \"%1\""_s.arg(query), measure(runs, [&] { index.rank(FuzzySearch::words(query), 8); }),
                  keystroke);
    }
    // The views read the items and the count after every change of the query, so the panel's caches hold
    // the query one character shorter when the next character comes.
    const auto typeQuery = [&](const QString &query) {
        panel.setQuery(query);
        panel.items();
        panel.matchingProjectCount();
    };
    for (const QString &query : queries) {
        table.row(u"typed \"%1\": setQuery + items + matchingProjectCount"_s.arg(query),
                  measure(
                      runs, [&] { typeQuery(query.chopped(1)); }, [&] { typeQuery(query); }),
                  keystroke);
    }
    table.row(u"typed \"m\" first after a key press (index rebuilt)"_s,
              measure(
                  runs,
                  [&] {
                      typeQuery(QString());
                      nextPress();
                      store.toggle(third);
                      panel.items();
                  },
                  [&] { typeQuery(u"m"_s); }),
              keystroke);
    panel.setQuery(QString());

    table.section("Entries window search");
    const QString today = store.day();
    const QString yearStart = today.first(4) + u"-01-01"_s;
    const QString lastYear = QString::number(today.first(4).toInt() - 1);
    struct Search
    {
        QString what;
        EntryQuery::Filter filter;
    };
    const QList<Search> searches{
        {u"unrestricted (newest 10 lines)"_s, {}},
        {u"text \"m\", all days"_s, {u"m"_s, {}, {}, 10}},
        {u"text \"müller bau\", all days"_s, {u"müller bau"_s, {}, {}, 10}},
        {u"text \"mül\", this year"_s, {u"mül"_s, yearStart, today, 10}},
        {u"this month, no text"_s, {QString(), today.first(8) + u"01"_s, today, 10}},
        {u"last year, no text"_s, {QString(), lastYear + u"-01-01"_s, lastYear + u"-12-31"_s, 10}},
    };
    for (const Search &search : searches) {
        table.row(u"EntryQuery::search: "_s + search.what, measure(runs, [&] { store.searchEntries(search.filter); }),
                  keystroke);
    }

    table.section("Entries model (what the window waits for)");
    EntriesModel entries(store, settings);
    // After each change the window reads the totals, the flags and the marked quick range.
    const auto readEntries = [&] {
        entries.totals();
        entries.fromInvalid();
        entries.toInvalid();
        entries.currentQuickRange();
    };
    for (const QString &query : {u"m"_s, u"mül"_s, u"müller b"_s}) {
        table.row(u"typed \"%1\": setText + totals"_s.arg(query),
                  measure(
                      runs, [&] { entries.setText(query.chopped(1)); },
                      [&] {
                          entries.setText(query);
                          readEntries();
                      }),
                  keystroke);
    }
    entries.setText(QString());
    for (const QuickRange range : {QuickRange::thisWeek, QuickRange::thisMonth, QuickRange::lastMonth}) {
        table.row(u"quick range \"%1\" from an empty bar"_s.arg(QuickRanges::title(range)),
                  measure(
                      runs,
                      [&] {
                          entries.setFromText(QString());
                          entries.setToText(QString());
                      },
                      [&] {
                          entries.applyQuickRange(range);
                          readEntries();
                      }),
                  keystroke);
    }
    entries.setFromText(QString());
    entries.setToText(QString());
    // A past line of the newest ten, saved with another task text and time each run; the queued reload that
    // the day model's publication schedules is part of it.
    int saves = 0;
    const auto editPastLine = [&](bool changeTime) {
        const QList<DayStore::Row> listed = entries.rows().toList();
        const auto line = std::find_if(listed.begin(), listed.end(), [&](const DayStore::Row &row) {
            return row.datum != store.day() && !row.isRunning();
        });
        entries.beginEdit(*line);
        TaskForm form = entries.form();
        form.aufgabe = u"Bench "_s + QString::number(++saves);
        if (changeTime)
            form.time = formatDuration(qint64(60 + saves % 2 * 15) * 60);
        entries.setForm(form);
    };
    const auto save = [&] {
        entries.saveForm();
        QCoreApplication::processEvents();
        readEntries();
    };
    table.row(u"save a line's text (saveForm + queued reload)"_s,
              measure(
                  runs, [&] { editPastLine(false); }, save),
              keystroke);
    table.row(u"save a line's time and text (saveForm + queued reload)"_s,
              measure(
                  runs, [&] { editPastLine(true); }, save),
              keystroke);

    table.section("CSV export of last year");
    const QString from = lastYear + u"-01-01"_s, to = lastYear + u"-12-31"_s;
    QList<CSVExport::Line> exported;
    const Figures linesTime = measure(runs, [&] { exported = store.exportLines(from, to, 15); });
    table.row(u"CSVExport::lines (%1 lines)"_s.arg(exported.size()), linesTime);
    table.row(u"CSVExport::csv"_s, measure(runs, [&] { CSVExport::csv(exported); }));
    table.row(u"lines + csv"_s, measure(runs, [&] { CSVExport::csv(store.exportLines(from, to, 15)); }), exportGoal);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("\nPeak resident memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
    if (table.missed())
        std::printf("%d goal(s) missed\n", table.missed());
    return 0;
}
