// Prints how long the panel's views take to follow the models: a clock tick, a keystroke in the search
// field, opening and closing a card, with many open tasks, thousands of projects and years of history; with
// --years N the paths of the latency table over a generated history of N years, with the very first key after
// launch and the first two keys after each open.
#include "bench/followingclock.h"
#include "bench/historygenerator.h"
#include "bench/uploadsperopen.h"
#include "panel/daylistscreen.h"
#include "panel/panelcontroller.h"
#include "panel/panelmodel.h"
#include "panel/panelroot.h"
#include "store/appdatabase.h"
#include "store/dayformatter.h"
#include "store/daystore.h"
#include "store/projectimport.h"
#include "store/settings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <SQLiteCpp/Statement.h>

#include <sys/resource.h>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QString word(QRandomGenerator &random, int parts)
{
    // Static, so the list is built on the first call and not again for each of the many thousand
    // words.
    static const QStringList syllables{u"bau"_s,  u"mül"_s,  u"ler"_s, u"stra"_s, u"dach"_s, u"werk"_s,
                                       u"holz"_s, u"tech"_s, u"nik"_s, u"haus"_s, u"plan"_s, u"zept"_s};
    QString text;
    for (int i = 0; i < parts; ++i)
        text += syllables[random.bounded(int(syllables.size()))];
    text[0] = text[0].toUpper();
    return text;
}

// Stores the projects, then one task and one past entry per line, without order numbers. The first
// openTasks lines stay open, so lines has to be at least openTasks for that many to exist.
void fill(AppDatabase &db, int projects, int lines, int openTasks)
{
    // Each call starts again from the same seed, and no draw depends on openTasks. The databases
    // main makes for 10, 60 and 250 open tasks therefore hold the same names and days and differ
    // only in which tasks are done.
    QRandomGenerator random(7);
    QList<ParsedProject> list;
    for (int i = 0; i < projects; ++i)
        list.append({u"P%1"_s.arg(10000000 + i), word(random, 3), word(random, 2) + u" GmbH"_s});
    db.write([&](SQLite::Database &sql) { ProjectCSVParser::storeImportedProjects(sql, list); });
    const Instant today = dayFormatter::startOfDay(QDate(2025, 3, 5));
    db.write([&](SQLite::Database &sql) {
        SQLite::Statement task(sql, "INSERT INTO task (id, auftragsNr, kunde, projekt, aufgabe, planMinuten, "
                                    "position, erledigt, angelegt) VALUES (?, NULL, ?, ?, ?, 60, ?, ?, ?)");
        SQLite::Statement entry(sql, "INSERT INTO timeEntry (taskId, datum, start, ende, manuell, auftragsNr, "
                                     "kunde, projekt, aufgabe) VALUES (?, ?, ?, ?, 0, NULL, ?, ?, ?)");
        for (int line = 0; line < lines; ++line) {
            const QString id = u"T%1"_s.arg(line);
            const QString kunde = word(random, 2), projekt = word(random, 2), aufgabe = word(random, 4);
            task.bind(1, id.toStdString());
            task.bind(2, kunde.toStdString());
            task.bind(3, projekt.toStdString());
            task.bind(4, aufgabe.toStdString());
            task.bind(5, line + 1);
            task.bind(6, line < openTasks ? 0 : 1);
            task.bind(7, storedInstant(today).toStdString());
            task.exec();
            // A statement that has run must be reset before SQLite takes new values for it. The
            // old bindings survive the reset, but every one is bound anew for the next line.
            task.reset();
            // The draw goes 1 to 900 days back, so the day the clock shows starts without entries.
            const Instant start = today - std::chrono::days(1 + random.bounded(900)) + std::chrono::hours(9);
            entry.bind(1, id.toStdString());
            entry.bind(2, dayFormatter::format(start).toStdString());
            entry.bind(3, storedInstant(start).toStdString());
            entry.bind(4, storedInstant(start + std::chrono::minutes(45)).toStdString());
            entry.bind(5, kunde.toStdString());
            entry.bind(6, projekt.toStdString());
            entry.bind(7, aufgabe.toStdString());
            entry.exec();
            entry.reset();
        }
    });
}

// Notes that a window has been painted.
class PaintWatch final : public QObject
{
public:
    // The filter sits on the window alone, so a paint event sent to a child widget does not count.
    // Qt drops the filter by itself when this object is destroyed first.
    explicit PaintWatch(QWidget *window) { window->installEventFilter(this); }

    // Only ever set here; whoever waits for a paint clears it before showing the window, or an
    // earlier paint would end the wait at once.
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The filter runs before the window handles the event, so the flag is up slightly before
        // the painting is done.
        if (event->type() == QEvent::Paint)
            painted = true;
        // Returning true would swallow the event and the window would not paint.
        return false;
    }
};

// Reads the timer without restarting it, so the caller decides where a measurement begins.
double ms(QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// Median and 90th percentile, in milliseconds.
QString spread(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    // Picks by index without interpolating: 21 times give entries 10 and 18 of the sorted list, 50
    // give 25 and 45. The list must not be empty.
    return QString::asprintf("%.2f / %.2f", times[times.size() / 2], times[times.size() * 9 / 10]);
}

KeyPress digit(int n)
{
    KeyPress key;
    key.characters = QString::number(n);
    return key;
}

// The paths of the latency table over a generated history: the hot key (today's list shown, sized and
// painted), a typed search key and a digit key (start or pause: write, reload, repaint), each until the
// event loop has nothing left to do; on X11 also what an open of the panel uploads to the X server.
int generatedHistory(int years, QTextStream &out)
{
    QTemporaryDir dir;
    qputenv("ZEITFALTER_DATA_DIR", dir.path().toUtf8());
    // The store reads this variable through a reference, so moving it on further down moves the
    // store's time.
    Instant clock = dayFormatter::startOfDay(QDate(2025, 6, 4)) + std::chrono::hours(10) + std::chrono::minutes(30);
    // The database lives only inside the try block and is closed at its end, before the store
    // opens the same folder.
    try {
        AppDatabase db(dir.path());
        HistoryGenerator(20250604, years, 2000, clock).fill(dir.path(), db);
    } catch (const std::exception &error) {
        out << "could not make the history: " << error.what() << "\n";
        return 1;
    }
    Settings settings(dir.filePath(u"Zeitfalter.conf"_s));
    // As at launch: today at once, every day read apart while the panel is set up, then a moment of idle loop
    // before the hot key.
    DayStore store(std::make_unique<AppDatabase>(dir.path()), settings, [&clock] { return clock; }, following(clock),
                   DayStore::Reading::today);
    store.readEverything();
    PanelModel model(store, settings);
    PanelController controller;
    controller.install(model, store);
    // The history arrives through the event loop, which this wait keeps running, for ten minutes
    // at most. Measuring earlier would time a search over an empty history.
    if (!QTest::qWaitFor([&store] { return !store.history().isEmpty(); }, 600000)) {
        out << "the history did not come in\n";
        return 1;
    }
    QTest::qWait(500);
    QElapsedTimer timer;
    const auto settle = [] { QCoreApplication::processEvents(); };
    FloatingPanel *panel = controller.panel();
    // The panel paints once it has become active, not in the turn that shows it.
    PaintWatch paints(panel);
    const auto settleOpen = [&paints, &settle] {
        // Ends the wait after a second if no paint comes, so a platform that does not paint the
        // window cannot hang the run; that second would then be part of the figure.
        const QDeadlineTimer deadline(1000);
        while (!paints.painted && !deadline.hasExpired())
            settle();
        // One more pass, since the flag goes up before the window has painted and other events may
        // still be queued.
        settle();
    };
    const auto openPanel = [&] {
        // Hiding and its events come before the timer starts, so each open begins with a hidden
        // panel and does not pay for closing it.
        panel->hide();
        settle();
        // Cleared only after the hide has settled, so that a paint left over from the last open
        // cannot end the next wait.
        paints.painted = false;
        timer.start();
        store.tick();
        model.prepareForShow();
        controller.fit(true);
        panel->present();
        settleOpen();
        return ms(timer);
    };
    // Found by type and object name, so the names here must match those the views set.
    QLineEdit *search = controller.panel()->findChild<PanelRoot *>(u"panelRoot"_s)->findChild<DayListScreen *>()->findChild<QLineEdit *>(u"search"_s);
    const auto typeTimed = [&](const QString &text) {
        timer.start();
        search->setText(text);
        settle();
        return ms(timer);
    };

    // These two must stay the first open and the first key of the run; after any other open or key
    // they would no longer show the state after launch.
    const double firstOpen = openPanel();
    QTest::qWait(100);
    const double firstKey = typeTimed(u"m"_s);
    // Each open types the first two letters of another word, as a user starting a search does.
    const QStringList words{u"müller"_s, u"dach"_s, u"holz"_s, u"bau"_s, u"technik"_s, u"plan"_s, u"werk"_s,
                            u"stra"_s,   u"haus"_s, u"zept"_s, u"nik"_s, u"ler"_s};
    std::vector<double> afterOpen;
    // Gives 42 times, two per open. With 12 words, the first nine come round a second time.
    for (int i = 0; i < 21; ++i) {
        openPanel();
        QTest::qWait(50);
        const QString &word = words[i % words.size()];
        afterOpen.push_back(typeTimed(word.first(1)));
        afterOpen.push_back(typeTimed(word.first(2)));
    }

    std::vector<double> open, typed, digits;
    for (int i = 0; i < 21; ++i)
        open.push_back(openPanel());
    const QString text = u"müller bau"_s;
    // Five rounds over the ten characters of the text give 50 times; the first of each round is
    // "m" typed into an empty field, as the untimed clear below leaves it.
    for (int round = 0; round < 5; ++round) {
        for (qsizetype i = 1; i <= text.size(); ++i) {
            timer.start();
            search->setText(text.first(i));
            settle();
            typed.push_back(ms(timer));
        }
        search->clear();
        settle();
    }
    for (int i = 0; i < 21; ++i) {
        // Moves the time on before the timer starts, so that each press comes a minute and a half
        // after the last and not at the same instant.
        clock += std::chrono::seconds(90);
        timer.start();
        model.handleKeyDown(digit(1));
        settle();
        digits.push_back(ms(timer));
    }
    out << years << " years (" << store.projects().size() << " projects, " << store.history().size()
        << " history entries), milliseconds, median / p90:\n"
        << "  first open after launch " << QString::number(firstOpen, 'f', 2) << ", first key after launch "
        << QString::number(firstKey, 'f', 2) << "\n"
        << "  first two keys after open           " << spread(afterOpen) << "\n"
        << "  hot key -> panel shown and painted  " << spread(open) << "\n"
        << "  typed search key -> painted         " << spread(typed) << "\n"
        << "  digit key (write + reload) -> painted " << spread(digits) << "\n";
    // Repeats the steps of the timed open without the timer and the wait for a paint. The lambdas
    // refer to locals of this function, so the object may not outlive it.
    const WindowOpening opening{panel,
                                [&] {
                                    store.tick();
                                    model.prepareForShow();
                                    controller.fit(true);
                                    panel->present();
                                },
                                [panel] { panel->hide(); }};
    out << "  X uploads, hot key -> panel shown: " << uploadsPerOpen(opening) << "\n";
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes, hence the division. It is the peak of the whole process,
    // so making the history counts too.
    out << "  peak resident memory " << QString::number(usage.ru_maxrss / 1024.0, 'f', 1) << " MB\n";
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QApplication, which picks its platform plugin when it is built. A value
    // set by the user wins, for instance to measure on X11.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Times the panel's views."_s);
    parser.addHelpOption();
    const QCommandLineOption yearsOption(u"years"_s, u"Over a generated history of N years instead."_s, u"N"_s);
    parser.addOption(yearsOption);
    parser.process(app);
    if (parser.isSet(yearsOption)) {
        bool ok = false;
        const int years = parser.value(yearsOption).toInt(&ok);
        // Text that is no number leaves ok false, and 0 or 51 fail the range. Exit code 2 marks a
        // wrong option, 1 a history that could not be made or read.
        if (!ok || years < 1 || years > 50) {
            out << "--years takes 1 to 50\n";
            return 2;
        }
        return generatedHistory(years, out);
    }
    // Each size gets its own folder, store and panel. They are destroyed in reverse order of
    // declaration: the controller before the model and the store, the store before the clock it
    // refers to, the folder last.
    for (const int openTasks : {10, 60, 250}) {
        QTemporaryDir dir;
        qputenv("ZEITFALTER_DATA_DIR", dir.path().toUtf8());
        {
            AppDatabase db(dir.path());
            fill(db, 5000, 3000, openTasks);
        }
        Instant clock = dayFormatter::startOfDay(QDate(2025, 3, 5)) + std::chrono::hours(10);
        Settings settings(dir.filePath(u"Zeitfalter.conf"_s));
        // Without the today reading, the store reads every day at once, so no wait for the history
        // is needed here.
        DayStore store(std::make_unique<AppDatabase>(dir.path()), settings, [&clock] { return clock; },
                       following(clock));
        PanelModel model(store, settings);
        QElapsedTimer timer;
        timer.start();
        PanelController controller;
        controller.install(model, store);
        const double install = ms(timer);
        // Gives the clock ticks below a running task to follow. Needs at least one open task.
        store.start(store.rows().constFirst().id);

        timer.restart();
        store.tick();
        model.prepareForShow();
        controller.fit(true);
        controller.panel()->present();
        // Taken when present returns; the events handled on the next line, painting among them,
        // are not part of it. The open in generatedHistory does include the paint.
        const double show = ms(timer);
        QCoreApplication::processEvents();

        double tick = 0;
        const int ticks = 20;
        for (int i = 0; i < ticks; ++i) {
            clock += std::chrono::seconds(1);
            timer.restart();
            store.tick();
            controller.panel()->findChild<PanelRoot *>(u"panelRoot"_s)->flush();
            controller.fit(false);
            tick += ms(timer);
            // Works off what the step left in the queue, so that it does not slow the next
            // measurement.
            QCoreApplication::processEvents();
        }

        QLineEdit *search = controller.panel()->findChild<PanelRoot *>(u"panelRoot"_s)->findChild<DayListScreen *>()->findChild<QLineEdit *>(u"search"_s);
        // Grows to "dachw" and shrinks again, then tries a letter no syllable has and an empty
        // field. Neighbouring texts must differ, as QLineEdit reports no change when the same text
        // is set again.
        const QStringList typing{u"d"_s, u"da"_s, u"dac"_s, u"dach"_s, u"dachw"_s, u"dach"_s, u"dac"_s, u"x"_s, u""_s};
        double typed = 0, worstTyped = 0;
        for (const QString &text : typing) {
            timer.restart();
            search->setText(text);
            controller.panel()->findChild<PanelRoot *>(u"panelRoot"_s)->flush();
            controller.fit(false);
            const double one = ms(timer);
            typed += one;
            worstTyped = std::max(worstTyped, one);
            QCoreApplication::processEvents();
        }

        timer.restart();
        model.beginCorrect(store.rows().constFirst());
        controller.panel()->findChild<PanelRoot *>(u"panelRoot"_s)->flush();
        controller.fit(false);
        const double open = ms(timer);
        QCoreApplication::processEvents();
        timer.restart();
        // Has to follow the beginCorrect above, as it times the way back from the card opened
        // there.
        model.cancel();
        controller.panel()->findChild<PanelRoot *>(u"panelRoot"_s)->flush();
        controller.fit(false);
        const double back = ms(timer);
        QCoreApplication::processEvents();

        out << openTasks << " open tasks: build " << install << " ms, show " << show << " ms, tick " << tick / ticks
            << " ms, keystroke mean " << typed / typing.size() << " ms (worst " << worstTyped << " ms), edit card "
            << open << " ms, back to the list " << back << " ms\n";
        // QTextStream buffers, so without this a finished size would not show until later output
        // or the end.
        out.flush();
    }
    return 0;
}
