// Times a typed character of the entries window's search over years of history: the model's reading of the
// list and the window's update and repaint, offscreen unless QT_QPA_PLATFORM says otherwise. Prints the
// median, minimum and maximum per query; the very first key after launch (the days read apart as at launch, the
// loop left idle for a moment) and the first two keys after each open; on X11 also what an open of the window
// uploads to the X server.
#include "bench/followingclock.h"
#include "bench/historygenerator.h"
#include "bench/uploadsperopen.h"
#include "entries/entriesmodel.h"
#include "entries/entrieswindowcontroller.h"
#include "store/appdatabase.h"
#include "store/dayformatter.h"
#include "store/daystore.h"
#include "store/settings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono;

namespace {

struct Figures
{
    double median = 0, min = 0, max = 0;
};

Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front(), ms.back()};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Times a typed character in the entries window over a generated history."_s);
    parser.addHelpOption();
    const QCommandLineOption yearsOption(u"years"_s, u"Years of history (default 5)."_s, u"N"_s, u"5"_s);
    const QCommandLineOption runsOption(u"runs"_s, u"Timed runs of each query (default 21)."_s, u"N"_s, u"21"_s);
    parser.addOption(yearsOption);
    parser.addOption(runsOption);
    parser.process(app);
    const int years = std::clamp(parser.value(yearsOption).toInt(), 1, 50);
    const int runs = std::max(1, parser.value(runsOption).toInt());

    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", (dir.path() + u"/config").toUtf8());
    qputenv("ZEITFALTER_DATA_DIR", dir.path().toUtf8());
    const Instant now = dayFormatter::startOfDay(QDate(2025, 6, 4)) + hours(10) + minutes(30);
    HistoryGenerator::Summary summary;
    {
        AppDatabase db(dir.path());
        summary = HistoryGenerator(7, years, 400, now).fill(dir.path(), db);
    }
    Settings settings(dir.filePath(u"Zeitfalter.conf"_s));
    // As at launch: today at once, every day read apart, then a moment of idle loop before the user acts.
    DayStore store(std::make_unique<AppDatabase>(dir.path()), settings, [now] { return now; }, following(now),
                   DayStore::Reading::today);
    store.readEverything();
    if (!QTest::qWaitFor([&store] { return !store.history().isEmpty(); }, 600000))
        return 1;
    QTest::qWait(500);
    EntriesModel model(store, settings);
    EntriesWindowController controller(model, settings);
    controller.show();
    const QWidgetList windows = QApplication::topLevelWidgets();
    const auto shown = std::find_if(windows.begin(), windows.end(),
                                    [](const QWidget *w) { return w->objectName() == u"entriesWindow"_s; });
    QWidget *window = shown == windows.end() ? nullptr : *shown;
    if (!window || !QTest::qWaitForWindowExposed(window))
        return 1;
    QTest::qWait(200);
    auto *search = window->findChild<QLineEdit *>(u"search"_s);

    std::printf("Entries window over %d years: %lld time entries, %lld working days\n", years, summary.entries,
                summary.workingDays);
    const auto typeTimed = [&](const QString &text) {
        QElapsedTimer timer;
        timer.start();
        search->setText(text);
        window->repaint();
        return timer.nsecsElapsed() / 1e6;
    };
    std::printf("  first key after launch: %.2f ms\n", typeTimed(u"b"_s));
    search->clear();
    QCoreApplication::processEvents();

    // Each open types the first two letters of another word, as a user starting a search does.
    const QStringList words{u"müller"_s, u"dach"_s, u"holz"_s, u"bau"_s, u"technik"_s, u"plan"_s, u"werk"_s,
                            u"stra"_s,   u"haus"_s, u"zept"_s, u"nik"_s, u"ler"_s};
    std::vector<double> afterOpen;
    for (int open = 0; open < runs; ++open) {
        window->close();
        QCoreApplication::processEvents();
        controller.show();
        QTest::qWait(100);
        const QString &word = words[open % words.size()];
        afterOpen.push_back(typeTimed(word.first(1)));
        QCoreApplication::processEvents();
        afterOpen.push_back(typeTimed(word.first(2)));
        QCoreApplication::processEvents();
        search->clear();
        QCoreApplication::processEvents();
    }
    const Figures first = figures(afterOpen);
    std::printf("  first two keys after open: median %.2f ms, min %.2f, max %.2f\n", first.median, first.min,
                first.max);
    std::printf("  %-12s %8s %10s %10s %10s\n", "query", "lines", "median ms", "min ms", "max ms");
    // Each run types the query's last character onto the rest, as a keystroke does: the model reads the
    // list, the window updates its rows and paints.
    for (const QString &query : {u"a"_s, u"ba"_s, u"bau"_s, u"dach"_s, u"xq"_s}) {
        std::vector<double> ms;
        for (int run = 0; run < runs; ++run) {
            search->setText(query.chopped(1));
            QCoreApplication::processEvents();
            QElapsedTimer timer;
            timer.start();
            search->setText(query);
            window->repaint();
            ms.push_back(timer.nsecsElapsed() / 1e6);
        }
        const Figures f = figures(ms);
        std::printf("  %-12s %8lld %10.2f %10.2f %10.2f\n", qPrintable(u'"' + query + u'"'),
                    qint64(model.rows().size()), f.median, f.min, f.max);
    }
    search->clear();
    const WindowOpening opening{window, [&controller] { controller.show(); }, [window] { window->close(); }};
    std::printf("  X uploads, Ctrl+L -> window shown: %s\n", qPrintable(uploadsPerOpen(opening)));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("Peak resident memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
    return 0;
}
