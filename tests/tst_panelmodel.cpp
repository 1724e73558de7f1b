/*
 * Drives PanelModel through Qt Test and checks what it shows, what it writes to the day store and
 * what it says when a write fails. Each test builds its own fixture, usually Scenario with one
 * worked day behind it and three open tasks, so no test relies on what another left behind. A test
 * sets a query, selection, mode, form or key press, moves the fixture's clock where time matters,
 * and then reads the result back from the model and the store. The _data methods fill the tables
 * for the tests they are named after.
 */
#include "bookedtime.h"
#include "keypresses.h"
#include "panelfixture.h"

#include "store/dayformatter.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Mode = PanelModel::Mode;
using Item = PanelModel::Item;
using Field = TaskForm::Field;

// Needed for the table of shiftViewDay: addColumn and QFETCH carry an Instant through Qt's meta
// type system.
Q_DECLARE_METATYPE(Instant)

namespace {

// Yesterday (Tuesday, 4 March): B worked 9:00–10:00, the free line F 10:00–10:30, then F closed.
// Today (Wednesday, 5 March, 9:00): open tasks A, B, C; no task runs.
struct Scenario : PanelFixture
{
    // Task ids, filled in by the constructor. They stay usable after a task is closed, which is
    // why f can still name yesterday's line and the closed task.
    QString a, b, c, f;

    Scenario() : PanelFixture(berlin(2025, 3, 4, 9, 0))
    {
        // P00000001 is later used by task B, while P00000003 belongs to no task. A search for
        // "dach" can therefore find the second one as a project and never as a row.
        importProjects({{u"P00000001"_s, u"Umbau"_s, u"Straße GmbH"_s}, {u"P00000003"_s, u"Dach"_s, u"Huber KG"_s}});
        a = addTask(u"Müller"_s, u"Meeting"_s);
        b = addTask(u"Straße GmbH"_s, u"Planung"_s, u"P00000001"_s, u"Umbau"_s);
        c = addTask(u"Zeta"_s, u"Code review"_s);
        // F has no order number, so its history is that of a free line and a search suggests it as
        // a PastItem, not as a project.
        f = addTask(u"Intern"_s, u"Mails"_s, std::nullopt, u"Orga"_s);
        // These two calls make the two time entries that confirmDelete counts. B's 60 and F's 30
        // minutes give yesterday a total of 90 minutes.
        work(b, 60);
        work(f, 30);
        // F is closed before the clock moves on, so today's list holds A, B and C. F's half hour
        // remains as a line of yesterday and as a source of suggestions.
        store->completeTask(f, Texte{std::nullopt, u"Intern"_s, u"Orga"_s, u"Mails"_s}, std::nullopt, std::nullopt);
        moveTo(berlin(2025, 3, 5, 9, 0));
    }

    // Turns a task id into the letter used in the expected lists. A task added by a test itself
    // has no letter and becomes "?", as in "row-?#4".
    QString name(const QString &taskId) const
    {
        return taskId == a ? u"A"_s : taskId == b ? u"B"_s : taskId == c ? u"C"_s : taskId == f ? u"F"_s : u"?"_s;
    }

    // "row-B#2", "project-P00000001", "past-Intern", "free:text".
    QStringList describe(const QList<Item> &items) const
    {
        // Rows are written with their letter and number so that the tables can name them before a
        // fixture exists. The free item is written with its text, because its itemId is just
        // "free" and would not show whether the query was trimmed.
        QStringList out;
        for (const Item &item : items) {
            if (const auto *row = std::get_if<PanelModel::RowItem>(&item))
                out << u"row-%1#%2"_s.arg(name(row->row.taskId)).arg(row->number);
            else if (std::holds_alternative<PanelModel::ProjectItem>(item))
                out << PanelModel::itemId(item);
            else if (const auto *past = std::get_if<PanelModel::PastItem>(&item))
                out << u"past-"_s + past->history.kunde;
            else if (const auto *freeLine = std::get_if<PanelModel::FreeItem>(&item))
                out << u"free:"_s + freeLine->text;
        }
        return out;
    }

    // Finds a line by its task, not by its own id, since the two differ on a past day. The result
    // is a copy and is empty when the task has no line, so callers that dereference it at once
    // rely on the scenario having one.
    std::optional<DayStore::Row> line(const QList<DayStore::Row> &lines, const QString &taskId) const
    {
        for (const DayStore::Row &row : lines) {
            if (row.taskId == taskId)
                return row;
        }
        return std::nullopt;
    }

    // Searches the items of the current query, so the query must be set before this is called.
    Item itemNamed(const QString &id) const
    {
        for (const Item &item : model->items()) {
            if (PanelModel::itemId(item) == id)
                return item;
        }
        return PanelModel::FreeItem{}; // activates nothing
    }
};

} // namespace

// Qt Test runs the private slots and pairs a slot with the _data slot of the same name, so
// renaming one means renaming the other. As the class is declared in a .cpp file, its moc output
// has to be included at the end.
class TestPanelModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void items_data();
    void items();
    void itemIds();
    void queryRule();
    void viewedDayStartsOnToday();
    void shiftViewDay_data();
    void shiftViewDay();
    void goToTodayOnTodayDoesNothing();
    void viewedDayAtMidnight();
    void pastRowsFollowChanges();
    void pastDayThatCannotBeReadShowsNoOtherDay();
    void prepareForShow();
    void showAway();
    void knownProjects();
    void suggestionsFollowTheHistory_data();
    void suggestionsFollowTheHistory();
    void rowLookupsFollowTheViewedDay();
    void activate();
    void rowsOutOfRangeAreIgnored();
    void commitAdd_data();
    void commitAdd();
    void commitAddCompletesAKnownNumber();
    void cancelKeepsSearch();
    void beginCloseIgnoresDayLines();
    void commitCloseUntouched();
    void commitCloseRunningTaskWhoseMinutePassed();
    void commitCloseVanishedRow();
    void commitCorrectTaskRow();
    void commitCorrectPastLine();
    void commitCorrectStoresBothOrNothing_data();
    void commitCorrectStoresBothOrNothing();
    void confirmDelete_data();
    void confirmDelete();
    void negativeTotalsAreNotFlipped_data();
    void negativeTotalsAreNotFlipped();
    void replacedDatabaseIsSaid();
};

void TestPanelModel::items_data()
{
    QTest::addColumn<bool>("pastDay");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("today, no query") << false << "" << QStringList{"row-A#1", "row-B#2", "row-C#3"};
    QTest::newRow("today, blanks only") << false << " \t " << QStringList{"row-A#1", "row-B#2", "row-C#3"};
    // The number belongs to the row's place in the unfiltered list: Zeta is the single hit and
    // still has number 3.
    QTest::newRow("today, one row keeps its number") << false << "zeta" << QStringList{"row-C#3", "free:zeta"};
    QTest::newRow("today, umlaut folded") << false << "MULLER" << QStringList{"row-A#1", "free:MULLER"};
    QTest::newRow("today, ß read as ss") << false << "strasse"
                                         << QStringList{"row-B#2", "project-P00000001", "free:strasse"};
    // This and the next two rows fix the letter match against "Meeting". "mtg" starts with its
    // first letter and the rest follow in order. "mt" does so too, but two letters must stand side
    // by side. "tng" follows in order as well, but starts inside the word.
    QTest::newRow("today, in-order letters of a word") << false << "mtg" << QStringList{"row-A#1", "free:mtg"};
    QTest::newRow("today, two letters must be a piece") << false << "mt" << QStringList{"free:mt"};
    QTest::newRow("today, first letter must match") << false << "tng" << QStringList{"free:tng"};
    // "müller" fits A and "zeta" fits C, but no row has both words, so just the free line is left.
    QTest::newRow("today, every word must match") << false << "müller zeta" << QStringList{"free:müller zeta"};
    // The separator filters nothing out, so the three rows stay. It is still not a blank query,
    // which is why the free line is offered.
    QTest::newRow("today, separator only") << false << "·" << QStringList{"row-A#1", "row-B#2", "row-C#3", "free:·"};
    QTest::newRow("today, past free line suggested") << false << "orga" << QStringList{"past-Intern", "free:orga"};
    QTest::newRow("today, free item trimmed") << false << " dach " << QStringList{"project-P00000003", "free:dach"};
    // A past day lists rows and nothing else: the rows below expect no project, suggestion or free
    // line, even where the same query finds one on today.
    QTest::newRow("past day, no query") << true << "" << QStringList{"row-B#1", "row-F#2"};
    QTest::newRow("past day, filtered line keeps its number") << true << "orga" << QStringList{"row-F#2"};
    QTest::newRow("past day, nothing matches") << true << "dach" << QStringList{};
}

void TestPanelModel::items()
{
    QFETCH(bool, pastDay);
    QFETCH(QString, query);
    Scenario s;
    if (pastDay)
        s.model->shiftViewDay(-1);
    s.model->setQuery(query);
    QTEST(s.describe(s.model->items()), "expected");
    // A query of blanks counts as none, in line with the "blanks only" row that expects no free
    // line.
    QCOMPARE(s.model->hasQuery(), !query.trimmed().isEmpty());
}

void TestPanelModel::itemIds()
{
    Scenario s;
    s.model->setQuery(u"orga"_s);
    const QList<Item> items = s.model->items();
    QCOMPARE(items.size(), 2);
    // The suggestion stands before the free line, and its id is built from the history key, not
    // from the text typed.
    QVERIFY(std::holds_alternative<PanelModel::PastItem>(items[0]));
    QCOMPARE(PanelModel::itemId(items[0]), u"past-"_s + std::get<PanelModel::PastItem>(items[0]).history.key);
    QCOMPARE(PanelModel::itemId(items[1]), u"free"_s);
    // On today a row's id is the task id. The row number is no part of the id, so it takes the
    // comparison below to tell two numbers apart.
    QCOMPARE(PanelModel::itemId(PanelModel::RowItem{*s.taskRow(s.a), 1}), u"row-"_s + s.a);
    QCOMPARE(PanelModel::itemId(PanelModel::ProjectItem{s.store->projects().first(), {}}),
             u"project-"_s + s.store->projects().first().auftragsNr);
    // Rows are equal only with equal numbers.
    QVERIFY(!(Item(PanelModel::RowItem{*s.taskRow(s.a), 1}) == Item(PanelModel::RowItem{*s.taskRow(s.a), 2})));

    // The items follow every reload of the day model, also when the query stays.
    s.model->setQuery(u"neu"_s);
    QCOMPARE(s.describe(s.model->items()), QStringList{u"free:neu"_s});
    s.addTask(u"Neukunde"_s, u"Angebot"_s);
    // The query was not set again after the task was added. The new task comes after A, B and C
    // and so gets number 4.
    QCOMPARE(s.describe(s.model->items()), (QStringList{u"row-?#4"_s, u"free:neu"_s}));
    QCOMPARE(s.model->matchingProjectCount(), 0);
    s.importProjects({{u"P00000007"_s, u"Neubau"_s, u"Huber KG"_s}});
    // An import reaches the items in the same way, and the project takes its place between the
    // rows and the free line.
    QCOMPARE(s.describe(s.model->items()), (QStringList{u"row-?#4"_s, u"project-P00000007"_s, u"free:neu"_s}));
    QCOMPARE(s.model->matchingProjectCount(), 1);
}

void TestPanelModel::queryRule()
{
    Scenario s;
    QSignalSpy selections(s.model.get(), &PanelModel::selectionChanged);
    QSignalSpy queries(s.model.get(), &PanelModel::queryChanged);
    s.model->setSelection(2);
    // The query is already empty, so setting it to empty must neither send a signal nor move the
    // selection back to 0.
    s.model->setQuery(QString());
    QCOMPARE(s.model->selection(), 2);
    QCOMPARE(queries.count(), 0);
    s.model->setQuery(u"z"_s);
    QCOMPARE(s.model->selection(), 0);
    s.model->setSelection(1);
    s.model->setQuery(u"z"_s);
    QCOMPARE(s.model->selection(), 1);
    QCOMPARE(queries.count(), 1);
    // The three changes are 0 to 2, back to 0 through the new query, and 0 to 1. Setting "z" a
    // second time adds none.
    QCOMPARE(selections.count(), 3);

    // Another normal form of the same text is stored, and the selection stays.
    s.model->setQuery(u"M\u00FCller"_s);
    // The selection is moved off 0 first, otherwise a reset by the next query could not be seen.
    s.model->setSelection(1);
    s.model->setQuery(u"Mu\u0308ller"_s);
    QCOMPARE(s.model->query(), u"Mu\u0308ller"_s);
    QCOMPARE(s.model->selection(), 1);
    // The search itself folds ü to u, yet this counts as a new query. What keeps the selection is
    // equality of the normalised text, not equality of the folded search.
    s.model->setQuery(u"Muller"_s);
    QCOMPARE(s.model->selection(), 0);
}

void TestPanelModel::viewedDayStartsOnToday()
{
    Scenario s;
    s.work(s.a, 20);
    QVERIFY(s.model->isTodayShown());
    QCOMPARE(s.model->viewDay(), u"2025-03-05"_s);
    QCOMPARE(s.model->visibleRows(), s.store->rows());
    QCOMPARE(s.model->viewSeconds(), 20 * 60);
    // Worked and billed time are separate totals: 20 minutes of work are billed as 30.
    QCOMPARE(s.model->viewBilledSeconds(), 30 * 60);
}

void TestPanelModel::shiftViewDay_data()
{
    QTest::addColumn<Instant>("today");
    QTest::addColumn<QList<int>>("shifts");
    QTest::addColumn<QString>("viewDay");
    const Instant wednesday = berlin(2025, 3, 5, 9, 0);
    QTest::newRow("forward from today stays today") << wednesday << QList<int>{1} << u"2025-03-05"_s;
    QTest::newRow("back one day") << wednesday << QList<int>{-1} << u"2025-03-04"_s;
    // 30 March 2025 has 23 hours in Berlin. Two steps of 24 hours back from 31 March 0:30 would
    // end on 28 March at 23:30, so the shift has to count calendar days to reach the 29th.
    QTest::newRow("back past the change to summer time")
        << berlin(2025, 3, 31, 0, 30) << QList<int>{-1, -1} << u"2025-03-29"_s;
    QTest::newRow("back past the change to winter time")
        << berlin(2025, 10, 27, 0, 30) << QList<int>{-1, -1} << u"2025-10-25"_s;
    // Three days back is 2 March, and five forward from there would be 7 March. The view stops at
    // today, 5 March.
    QTest::newRow("forward past today is cut") << wednesday << QList<int>{-3, 5} << u"2025-03-05"_s;
}

// Every move tells the views, also one that stays on today; a past day shows its lines and their totals.
void TestPanelModel::shiftViewDay()
{
    QFETCH(Instant, today);
    QFETCH(QList<int>, shifts);
    QFETCH(QString, viewDay);

    const QDate day = QDate::fromString(viewDay, Qt::ISODate);
    // The hour is booked on the day the view is expected to end on, so landing on a neighbouring
    // day would show no line and fail.
    PanelFixture f(berlin(day.year(), day.month(), day.day(), 10, 0));
    f.work(f.addTask(u"A"_s, u"Arbeit"_s), 60);
    f.moveTo(today);
    QSignalSpy views(f.model.get(), &PanelModel::viewDayChanged);
    for (int days : shifts)
        f.model->shiftViewDay(days);
    // One signal for each call, so the row that shifts forward from today expects one although the
    // day stays the same.
    QCOMPARE(views.count(), shifts.size());
    QCOMPARE(f.model->viewDay(), viewDay);
    QCOMPARE(f.model->isTodayShown(), viewDay == f.store->day());
    if (f.model->isTodayShown()) {
        QCOMPARE(f.model->visibleRows(), f.store->rows());
    } else {
        QCOMPARE(f.model->visibleRows().size(), 1);
        // The past lines must be those the store reads for that day. One hour of work makes both
        // totals 3600 seconds.
        QCOMPARE(f.model->visibleRows(), f.store->dayLines(viewDay));
        QCOMPARE(f.model->viewSeconds(), 3600);
        QCOMPARE(f.model->viewBilledSeconds(), 3600);
    }
}

void TestPanelModel::goToTodayOnTodayDoesNothing()
{
    Scenario s;
    QSignalSpy views(s.model.get(), &PanelModel::viewDayChanged);
    QSignalSpy lines(s.model.get(), &PanelModel::pastRowsChanged);
    // Unlike a shift that stays on today, this call sends nothing when today is already shown.
    s.model->goToToday();
    QCOMPARE(views.count(), 0);
    QCOMPARE(lines.count(), 0);
    s.model->shiftViewDay(-1);
    QCOMPARE(s.model->visibleRows().size(), 2);
    s.model->goToToday();
    QCOMPARE(s.model->viewDay(), s.store->day());
    QCOMPARE(s.model->visibleRows(), s.store->rows());
    // The shift back and the return give one signal each, for the day as well as for the lines. A
    // count of three would mean that the first goToToday had sent one.
    QCOMPARE(views.count(), 2);
    QCOMPARE(lines.count(), 2);
}

// On today the list follows the new day at midnight; on a past day it stays there with its lines.
void TestPanelModel::viewedDayAtMidnight()
{
    PanelFixture f(berlin(2025, 3, 3, 10, 0));
    const QString task = f.addTask(u"Kunde"_s, u"Arbeit"_s);
    f.work(task, 60);
    f.moveTo(berlin(2025, 3, 4, 23, 59, 59));
    QCOMPARE(f.model->viewDay(), u"2025-03-04"_s);
    // Two seconds later the date has changed, and the view follows without any call to the model.
    f.moveTo(berlin(2025, 3, 5, 0, 0, 1));
    QCOMPARE(f.model->viewDay(), u"2025-03-05"_s);
    QVERIFY(f.model->isTodayShown());

    // Two days back from 5 March is 3 March, the day that holds the hour booked at the start.
    f.model->shiftViewDay(-2);
    QCOMPARE(f.model->viewDay(), u"2025-03-03"_s);
    f.moveTo(berlin(2025, 3, 6, 0, 0, 1));
    QCOMPARE(f.model->viewDay(), u"2025-03-03"_s);
    QCOMPARE(f.model->visibleRows().size(), 1);
    QCOMPARE(f.model->visibleRows().first().doneSeconds, 3600);
}

// A change of the day model reaches the shown past day's lines.
void TestPanelModel::pastRowsFollowChanges()
{
    Scenario s;
    s.model->shiftViewDay(-1);
    QSignalSpy lines(s.model.get(), &PanelModel::pastRowsChanged);
    // The line is written through the store and not through the model, so the model has to learn
    // of it from the store's change. One write must cause one reload of the lines.
    QVERIFY(saveSeconds(*s.store, *s.line(s.model->visibleRows(), s.b), 30 * 60));
    QCOMPARE(lines.count(), 1);
    QCOMPARE(s.line(s.model->visibleRows(), s.b)->seconds(s.clock), 30 * 60);
    // B's line is now 30 minutes and F's is still 30, together one hour.
    QCOMPARE(s.model->viewSeconds(), 60 * 60);

    // Today's list takes no part in it.
    s.model->goToToday();
    lines.clear();
    s.store->start(s.a);
    // Starting a task changes today's rows, but these come from the store directly, so the signal
    // for past lines must stay silent.
    QCOMPARE(lines.count(), 0);
}

// Another program holds the file while the arrow moves to another past day: that day shows no lines and why,
// never the lines of the day shown before; the next tick reads it again.
void TestPanelModel::pastDayThatCannotBeReadShowsNoOtherDay()
{
    PanelFixture f(berlin(2025, 3, 3, 10, 0));
    const QString task = f.addTask(u"Kunde"_s, u"Arbeit"_s);
    f.work(task, 60);
    f.moveTo(berlin(2025, 3, 4, 10, 0));
    f.work(task, 30);
    f.moveTo(berlin(2025, 3, 5, 9, 0));
    // Reading 4 March succeeds first, so there are old lines that a failed read could wrongly
    // leave on show.
    f.model->shiftViewDay(-1);
    QCOMPARE(f.model->visibleRows().size(), 1);
    QCOMPARE(f.model->pastReadError(), std::nullopt);

    SQLite::Database other(f.store->filePath().toStdString(), SQLite::OPEN_READWRITE);
    // The exclusive lock keeps the store's own connection from reading as long as the database is
    // not in WAL mode, where readers would pass and this test would lose its point.
    other.exec("BEGIN EXCLUSIVE");
    QSignalSpy lines(f.model.get(), &PanelModel::pastRowsChanged);
    f.model->shiftViewDay(-1);
    // The view moves even though the read fails. The day and the error belong together, and the
    // lines and the total are emptied.
    QCOMPARE(f.model->viewDay(), u"2025-03-03"_s);
    QVERIFY(f.model->visibleRows().isEmpty());
    QCOMPARE(f.model->viewSeconds(), 0);
    QCOMPARE(f.model->pastReadError(),
             std::optional(u"Nicht gelesen: Die Datenbank ist gerade von einem anderen Programm gesperrt"_s));
    QCOMPARE(lines.count(), 1);
    // This tick tries again under the same lock and fails in the same way. As nothing shown has
    // changed, no second signal is sent.
    f.advance(1s);
    QCOMPARE(lines.count(), 1);

    other.exec("ROLLBACK");
    // With the lock gone the next tick reads the day, clears the error and sends the second
    // signal.
    f.advance(1s);
    QCOMPARE(lines.count(), 2);
    QCOMPARE(f.model->pastReadError(), std::nullopt);
    QCOMPARE(f.model->visibleRows().size(), 1);
    QCOMPARE(f.model->viewSeconds(), 60 * 60);
}

void TestPanelModel::prepareForShow()
{
    Scenario s;
    s.model->shiftViewDay(-1);
    s.model->setQuery(u"abc"_s);
    s.model->setSelection(1);
    // Day, query, selection and mode are all moved away from their defaults, so that each check
    // below proves a reset.
    s.model->setMode(PanelModel::CorrectMode{s.a});
    TaskForm form;
    form.kunde = u"bleibt"_s;
    s.model->setForm(form);
    s.model->prepareForShow();
    QCOMPARE(s.model->viewDay(), s.store->day());
    QCOMPARE(s.model->mode(), Mode(PanelModel::ListMode{}));
    QCOMPARE(s.model->query(), QString());
    QCOMPARE(s.model->selection(), 0);
    // The counter stood at 0, so setting query, mode and form did not ask for the focus; preparing
    // the panel does so once per call.
    QCOMPARE(s.model->focusToken(), 1);
    // The form is the one thing left alone; it is filled anew when a card is opened.
    QCOMPARE(s.model->form().kunde, u"bleibt"_s);

    s.store->start(s.c);
    s.model->prepareForShow();
    // With a task running the selection starts on its row. It counts from 0, so C, which has row
    // number 3, is at 2.
    QCOMPARE(s.model->selection(), 2);
    QCOMPARE(s.model->focusToken(), 2);
}

void TestPanelModel::showAway()
{
    Scenario s;
    s.model->shiftViewDay(-1);
    s.model->setQuery(u"abc"_s);
    const Away away{s.clock - 20min, s.clock, s.b};
    s.model->showAway(away);
    QCOMPARE(s.model->mode(), Mode(PanelModel::AwayMode{away}));
    QCOMPARE(std::get<PanelModel::AwayMode>(s.model->mode()).absence.entryId, s.b);
    QCOMPARE(s.model->query(), QString());
    // The index is taken from today's rows A, B and C, where B is at 1, although yesterday is
    // still the viewed day and lists B at 0.
    QCOMPARE(s.model->selection(), 1);
    // Showing the absence asks for no focus, unlike prepareForShow.
    QCOMPARE(s.model->focusToken(), 0);
    QVERIFY(s.model->viewDay() != s.store->day());

    // F is closed and so not among today's rows. The selection falls back to 0, even though F has
    // a line on the viewed day.
    s.model->showAway(Away{away.from, away.to, s.f});
    QCOMPARE(s.model->selection(), 0);
}

void TestPanelModel::knownProjects()
{
    Scenario s;
    const QList<Project> known = s.model->knownProjects();
    // Two projects come from the import and one from yesterday's booking, so P00000001 stands in
    // the list twice, told apart by imExport.
    QCOMPARE(known.size(), 3);
    QCOMPARE(known[0].auftragsNr, u"P00000001"_s); // used yesterday, so first
    QVERIFY(known[0].imExport);
    QCOMPARE(known[1].auftragsNr, u"P00000003"_s);
    QCOMPARE(known[2],
             (Project{u"P00000001"_s, u"Umbau"_s, u"Straße GmbH"_s, dayFormatter::read(u"2025-03-04"), false}));
    // P00000003 was imported but never booked, and F has no number, so one number remains.
    QCOMPARE(s.model->bookedOrderNumbers(), QSet<QString>{u"P00000001"_s});
    s.model->setQuery(u"dach"_s);
    QCOMPARE(s.model->matchingProjectCount(), 1);
    s.model->setQuery(u"  "_s);
    // Blanks would be contained in any text; they count as no search and match no project.
    QCOMPARE(s.model->matchingProjectCount(), 0);
}

void TestPanelModel::suggestionsFollowTheHistory_data()
{
    QTest::addColumn<bool>("idleBetween");
    QTest::newRow("prepared in idle time") << true;
    QTest::newRow("typed before the idle time") << false;
}

void TestPanelModel::suggestionsFollowTheHistory()
{
    // The search folded ahead of the first key is folded again after the history changes, and a key typed before
    // that finds the new entry all the same.
    QFETCH(bool, idleBetween);
    PanelFixture f;
    f.importProjects({{u"P00000001"_s, u"Umbau Halle 3"_s, u"Straße GmbH"_s}});
    // Lets the work prepared for idle time run now, while the history does not yet know Zander.
    // The search text folded here is out of date once the task is closed.
    QCoreApplication::processEvents();
    f.model->setQuery(u"zander"_s);
    QCOMPARE(f.model->items().size(), 1); // the free line only
    f.model->setQuery(QString());

    const QString task = f.addTask(u"Zander AG"_s, u"Aufmaß"_s, std::nullopt, u"Fassade"_s);
    f.store->start(task);
    f.advance(std::chrono::minutes(20));
    // Closing the task takes it out of the open rows, so the name can now be found through the
    // history alone.
    f.store->completeTask(task, Texte{std::nullopt, u"Zander AG"_s, u"Fassade"_s, u"Aufmaß"_s}, std::nullopt,
                          std::nullopt);
    // With events processed the folding is renewed before the key. Without them the query arrives
    // first and must notice the change by itself.
    if (idleBetween)
        QCoreApplication::processEvents();
    f.model->setQuery(u"zander"_s);
    QStringList ids;
    for (const PanelModel::Item &item : f.model->items())
        ids << PanelModel::itemId(item);
    QCOMPARE(ids,
             QStringList({u"past-"_s + EntryQuery::historyKey(std::nullopt, u"Zander AG"_s, u"Fassade"_s), u"free"_s}));
}

void TestPanelModel::rowLookupsFollowTheViewedDay()
{
    Scenario s;
    s.model->setMode(PanelModel::CloseMode{s.a});
    QCOMPARE(s.model->closingRow()->id, s.a);
    s.model->setMode(PanelModel::CloseMode{s.f}); // closed: not an open task
    // The mode is kept as set, but the row is looked up among the open tasks, so a closed or
    // removed task gives an empty result.
    QVERIFY(!s.model->closingRow());
    s.model->setMode(PanelModel::CorrectMode{s.a});
    QCOMPARE(s.model->correctingRow()->id, s.a);
    // Each lookup answers for its own mode: the id is valid here, but the mode is correcting, not
    // deleting.
    QVERIFY(!s.model->deletingRow());
    s.model->setMode(PanelModel::DeleteMode{s.a});
    QCOMPARE(s.model->deletingRow()->id, s.a);
    s.model->shiftViewDay(-1);
    // A is an open task but has no line yesterday. For correcting and deleting, the id is looked
    // up in the rows of the viewed day.
    QVERIFY(!s.model->deletingRow());
    s.model->setMode(PanelModel::CorrectMode{s.a});
    QVERIFY(!s.model->correctingRow());
    // On a past day the mode takes the id of the line, not that of the task.
    const QString lineF = s.line(s.model->visibleRows(), s.f)->id;
    s.model->setMode(PanelModel::DeleteMode{lineF});
    QCOMPARE(s.model->deletingRow()->id, lineF);
}

void TestPanelModel::activate()
{
    Scenario s;
    s.model->setSelection(1);
    s.model->activate(PanelModel::RowItem{*s.taskRow(s.b), 2});
    QCOMPARE(s.runningTask(), s.b);
    // Activating the running row again stops it, so the same item serves as start and stop.
    s.model->activate(PanelModel::RowItem{*s.taskRow(s.b), 2});
    QCOMPARE(s.runningTask(), QString());
    QCOMPARE(s.model->selection(), 1);
    QCOMPARE(s.model->mode(), Mode(PanelModel::ListMode{}));

    // An empty text must open no card; itemNamed relies on this when it finds no item.
    s.model->activate(PanelModel::FreeItem{QString()});
    QCOMPARE(s.model->mode(), Mode(PanelModel::ListMode{}));

    s.model->setQuery(u"  neue Zeile "_s);
    s.model->activate(s.itemNamed(u"free"_s));
    // The target and the task field get the trimmed text, while the query keeps its blanks so that
    // cancelling returns to just what was typed.
    QCOMPARE(s.model->mode(), Mode(PanelModel::AddMode{PanelModel::FreeTarget{u"neue Zeile"_s}}));
    QCOMPARE(s.model->form().aufgabe, u"neue Zeile"_s);
    QVERIFY(s.model->form().kunde.isEmpty() && s.model->form().nr.isEmpty() && s.model->form().projekt.isEmpty());
    // The focus goes to the first field the user still has to fill. Free text fills the task, so
    // it is the client here; a project fills the client, so below it is the task.
    QCOMPARE(s.model->initialAddFocus(), Field::kunde);
    QCOMPARE(s.model->query(), u"  neue Zeile "_s);

    s.model->setQuery(u"dach"_s);
    s.model->activate(s.itemNamed(u"project-P00000003"_s));
    QCOMPARE(s.model->form().nr, u"P00000003"_s);
    QCOMPARE(s.model->form().kunde, u"Huber KG"_s);
    QCOMPARE(s.model->form().projekt, u"Dach"_s);
    QVERIFY(s.model->form().aufgabe.isEmpty());
    QCOMPARE(s.model->initialAddFocus(), Field::aufgabe);

    s.model->setQuery(u"orga"_s);
    s.model->activate(s.model->items().first());
    // The pointer looks into the mode held by the model and is good until the mode changes, so it
    // is checked before the next setMode.
    const auto *add = std::get_if<PanelModel::AddMode>(&s.model->mode());
    QVERIFY(add);
    QVERIFY(std::holds_alternative<PanelModel::PastFreeTarget>(add->target));
    QCOMPARE(s.model->form().kunde, u"Intern"_s);
    QCOMPARE(s.model->form().projekt, u"Orga"_s);
    QVERIFY(s.model->form().nr.isEmpty());

    // A row of a past day starts nothing.
    s.model->setMode(PanelModel::ListMode{});
    s.model->shiftViewDay(-1);
    s.model->activate(PanelModel::RowItem{s.model->visibleRows().first(), 1});
    QCOMPARE(s.runningTask(), QString());
}

void TestPanelModel::rowsOutOfRangeAreIgnored()
{
    // A click may arrive for a row that a reload has just removed.
    Scenario s;
    s.model->setSelection(1);
    const qint64 count = s.model->visibleRows().size();
    // One before the first row and one past the last: with three rows the indexes are -1 and 3.
    for (const qint64 index : {qint64(-1), count}) {
        s.model->pressRow(index);
        s.model->editRow(index);
    }
    QCOMPARE(s.model->selection(), 1);
    QCOMPARE(s.model->mode(), Mode(PanelModel::ListMode{}));
    QCOMPARE(s.runningTask(), QString());
}

void TestPanelModel::commitAdd_data()
{
    QTest::addColumn<QString>("kunde");
    QTest::addColumn<QString>("aufgabe");
    QTest::addColumn<QString>("plan");
    QTest::addColumn<QList<Field>>("invalid");

    QTest::newRow("empty task text") << "Kunde"
                                     << ""
                                     << "" << QList<Field>{Field::aufgabe};
    // The plan is optional, but text that cannot be read as a time is an error and is not dropped
    // silently.
    QTest::newRow("unreadable plan") << "Kunde"
                                     << "Text"
                                     << "zwei Stunden" << QList<Field>{Field::plan};
    QTest::newRow("valid with plan") << "Kunde"
                                     << "Text"
                                     << "1:30" << QList<Field>{};
}

void TestPanelModel::commitAdd()
{
    QFETCH(QString, kunde);
    QFETCH(QString, aufgabe);
    QFETCH(QString, plan);
    QFETCH(QList<Field>, invalid);
    Scenario s;
    s.model->setQuery(u"Text"_s);
    s.model->setSelection(3);
    s.model->activate(s.itemNamed(u"free"_s));
    TaskForm form = s.model->form();
    form.kunde = kunde;
    form.aufgabe = aufgabe;
    form.plan = plan;
    s.model->setForm(form);
    s.model->commitAdd();

    // Compared as a set, so a field marked in addition to the expected one fails as well.
    QCOMPARE(s.model->form().invalid, QSet<Field>(invalid.begin(), invalid.end()));
    if (!invalid.isEmpty()) {
        // A refused card stays open and nothing around it moves: no row is added, the search is
        // kept and the focus is not asked for again.
        QVERIFY(std::holds_alternative<PanelModel::AddMode>(s.model->mode()));
        QCOMPARE(s.store->rows().size(), 3);
        QCOMPARE(s.model->query(), u"Text"_s);
        QCOMPARE(s.model->focusToken(), 0);
        return;
    }
    QCOMPARE(s.model->mode(), Mode(PanelModel::ListMode{}));
    QCOMPARE(s.model->query(), QString());
    QCOMPARE(s.model->focusToken(), 1);
    QCOMPARE(s.store->rows().size(), 4);
    // After a successful add the selection points at the new row, wherever the store has placed
    // it.
    const DayStore::Row added = s.store->rows().at(s.model->selection());
    QCOMPARE(added.texte, (Texte{std::nullopt, u"Kunde"_s, QString(), u"Text"_s}));
    // The plan is stored in minutes: 1:30 is 90.
    QCOMPARE(added.planMinuten, 90);
    QVERIFY(!added.isRunning());

    s.model->commitAdd(); // not in add mode: nothing
    QCOMPARE(s.store->rows().size(), 4);
}

void TestPanelModel::commitAddCompletesAKnownNumber()
{
    Scenario s;
    s.model->beginAdd(PanelModel::FreeTarget{u"Statik"_s});
    TaskForm form = s.model->form();
    // The number is typed in lower case and without client or project. The commit has to find the
    // imported project, take its spelling and fill in both, while the task text stays as given.
    form.nr = u"p00000003"_s;
    s.model->setForm(form);
    s.model->commitAdd();
    QCOMPARE(s.model->mode(), Mode(PanelModel::ListMode{}));
    const DayStore::Row added = s.store->rows().at(s.model->selection());
    QCOMPARE(added.texte, (Texte{u"P00000003"_s, u"Huber KG"_s, u"Dach"_s, u"Statik"_s}));
}

void TestPanelModel::cancelKeepsSearch()
{
    Scenario s;
    s.model->setQuery(u"dach"_s);
    s.model->setSelection(1);
    // For "dach" the project is at 0 and the free line at 1, so this opens the add card for the
    // free text.
    s.model->activate(s.model->items().at(1));
    s.model->cancel();
    QCOMPARE(s.model->mode(), Mode(PanelModel::ListMode{}));
    QCOMPARE(s.model->query(), u"dach"_s);
    QCOMPARE(s.model->selection(), 1);
    // Going back to the list asks for the focus again, so that typing can go on in the search.
    QCOMPARE(s.model->focusToken(), 1);
}

void TestPanelModel::beginCloseIgnoresDayLines()
{
    Scenario s;
    s.model->shiftViewDay(-1);
    // A past line cannot be closed, so the call leaves the list mode as it is.
    s.model->beginClose(s.model->visibleRows().first());
    QCOMPARE(s.model->mode(), Mode(PanelModel::ListMode{}));
    s.model->goToToday();
    s.model->beginCorrect(*s.taskRow(s.a));
    // The correct card starts in its time field: Up steps the time.
    const QString corrected = s.model->form().time;
    QVERIFY(s.model->handleKeyDown(key(KeyPress::Key::Up)));
    QVERIFY(s.model->form().time != corrected);
    // The close card is opened straight from the correct card, so it must set its own starting
    // field and not take over the time field.
    s.model->beginClose(*s.taskRow(s.b));
    QCOMPARE(s.model->mode(), Mode(PanelModel::CloseMode{s.b}));
    // The close card starts in the task text: Up passes on and leaves the time alone.
    QVERIFY(!s.model->handleKeyDown(key(KeyPress::Key::Up)));
    // B has done nothing today, so the hour is yesterday's: the card shows the total of the whole
    // task, not the time of the day.
    QCOMPARE(s.model->form().time, u"1:00"_s);
    QCOMPARE(s.model->form().nr, u"P00000001"_s);
}

void TestPanelModel::commitCloseUntouched()
{
    Scenario s;
    s.model->setSelection(2);
    const qint64 entries = s.entryCount();
    s.model->beginClose(*s.taskRow(s.c));
    s.model->commitClose();
    QCOMPARE(s.model->mode(), Mode(PanelModel::ListMode{}));
    // C has no time and the card was left as it was, so there is no difference to book and no
    // entry is written.
    QCOMPARE(s.entryCount(), entries);
    QVERIFY(!s.taskRow(s.c));
    QCOMPARE(s.store->rows().size(), 2);
    QCOMPARE(s.model->selection(), 1); // moved to the new last row
    QCOMPARE(s.model->focusToken(), 1);

    // After a search the selection starts again at the top.
    s.model->setQuery(u"müller"_s);
    s.model->beginClose(*s.taskRow(s.a));
    s.model->commitClose();
    // The row was found by searching, and the search ends with the close. An old index into the
    // filtered list would mean nothing in the full one.
    QCOMPARE(s.model->query(), QString());
    QCOMPARE(s.model->selection(), 0);
}

void TestPanelModel::commitCloseRunningTaskWhoseMinutePassed()
{
    Scenario s;
    s.work(s.a, 10);
    s.store->start(s.a);
    s.advance(30s);
    s.model->beginClose(*s.taskRow(s.a));
    // 10:30 minutes are shown as 0:10, as seconds are cut off. After the next 60 seconds the total
    // is 11:30, which would show as 0:11.
    QCOMPARE(s.model->form().time, u"0:10"_s);
    s.advance(60s);
    s.model->commitClose();
    QVERIFY(!s.taskRow(s.a));
    QCOMPARE(s.runningTask(), QString());
    // The time shown when the card was opened is what counts: 0:10 is 600 seconds, and the 90
    // seconds that ran on are not kept. The line is read from todayLines because a closed task is
    // no longer in the rows.
    QCOMPARE(s.line(s.store->todayLines(), s.a)->seconds(s.clock), 600);
}

void TestPanelModel::commitCloseVanishedRow()
{
    Scenario s;
    s.model->beginClose(*s.taskRow(s.a));
    // The task goes away while its card is open. The commit must find no row, leave the card and
    // write nothing.
    s.store->remove(*s.taskRow(s.a));
    const qint64 entries = s.entryCount();
    s.model->commitClose();
    QCOMPARE(s.model->mode(), Mode(PanelModel::ListMode{}));
    QCOMPARE(s.entryCount(), entries);
    QCOMPARE(s.model->focusToken(), 0);
}

void TestPanelModel::commitCorrectTaskRow()
{
    Scenario s;
    saveTaskTotal(*s.store, s.a, 90 * 60);
    // Sets a plan of 120 minutes and passes the current texts along unchanged.
    s.store->saveTask(s.a, std::nullopt, s.taskRow(s.a)->texte, 120);
    s.model->setQuery(u"mül"_s);
    s.model->beginCorrect(*s.taskRow(s.a));
    QCOMPARE(s.model->form().time, u"1:30"_s);
    QCOMPARE(s.model->form().plan, u"2:00"_s);
    TaskForm form = s.model->form();
    form.time = u"2:00"_s;
    // An emptied plan field means no plan, so the stored 120 minutes are removed and not kept.
    form.plan = QString();
    form.aufgabe = u"Meeting neu"_s;
    s.model->setForm(form);
    const qint64 entries = s.entryCount();
    s.model->commitCorrect();
    QCOMPARE(s.model->mode(), Mode(PanelModel::ListMode{}));
    QCOMPARE(s.model->query(), u"mül"_s);
    // The new total is reached by one further entry for the missing 30 minutes, from 1:30 to 2:00;
    // the number of earlier entries stays as it was.
    QCOMPARE(s.entryCount(), entries + 1);
    QCOMPARE(s.taskSeconds(s.a), 120 * 60);
    QCOMPARE(s.taskRow(s.a)->planMinuten, std::nullopt);
    QCOMPARE(s.taskRow(s.a)->texte.aufgabe, u"Meeting neu"_s);

    // An unreadable plan keeps the card open and writes nothing.
    s.model->beginCorrect(*s.taskRow(s.a));
    form = s.model->form();
    form.plan = u"x"_s;
    s.model->setForm(form);
    s.model->commitCorrect();
    QCOMPARE(s.model->mode(), Mode(PanelModel::CorrectMode{s.a}));
    QCOMPARE(s.model->form().invalid, QSet<Field>{Field::plan});
}

void TestPanelModel::commitCorrectPastLine()
{
    Scenario s;
    s.model->shiftViewDay(-1);
    const DayStore::Row lineB = *s.line(s.model->visibleRows(), s.b);
    s.model->beginCorrect(lineB);
    TaskForm form = s.model->form();
    QCOMPARE(form.time, u"1:00"_s);
    form.time = u"0:45"_s;
    // The same kind of text keeps the card of a task row open. A line of a past day has no plan to
    // store, so here it must not block the commit.
    form.plan = u"unlesbar"_s;
    form.aufgabe = u"Planung Teil 1"_s;
    s.model->setForm(form);
    s.model->commitCorrect();
    QCOMPARE(s.model->mode(), Mode(PanelModel::ListMode{}));
    // The line is looked up again by its task, because the row copied before the commit still
    // holds the old texts and time.
    const auto moved = s.line(s.model->visibleRows(), s.b);
    QVERIFY(moved);
    QCOMPARE(moved->datum, u"2025-03-04"_s);
    QCOMPARE(moved->texte.aufgabe, u"Planung Teil 1"_s);
    QCOMPARE(moved->seconds(s.clock), 45 * 60);
    // The task itself keeps its texts; its total follows the line.
    QCOMPARE(s.taskRow(s.b)->texte.aufgabe, u"Planung"_s);
    // The hour was the task's sole entry, so lowering the line to 45 minutes lowers the total to
    // the same value.
    QCOMPARE(s.taskSeconds(s.b), 45 * 60);
}

void TestPanelModel::commitCorrectStoresBothOrNothing_data()
{
    QTest::addColumn<bool>("pastLine");
    QTest::newRow("task row") << false;
    QTest::newRow("past day line") << true;
}

// A correction whose time cannot be stored keeps the old texts as well, and says so.
void TestPanelModel::commitCorrectStoresBothOrNothing()
{
    QFETCH(bool, pastLine);
    Scenario s;
    if (pastLine)
        s.model->shiftViewDay(-1);
    const DayStore::Row row = pastLine ? *s.line(s.model->visibleRows(), s.b) : *s.taskRow(s.b);
    s.model->beginCorrect(row);
    TaskForm form = s.model->form();
    form.time = u"0:45"_s;
    form.aufgabe = u"Planung neu"_s;
    s.model->setForm(form);
    // The trigger refuses the manual entry that the new time needs, while a change of the texts
    // alone would pass. If both were not undone together, the new text would remain.
    s.database->connection().exec("CREATE TRIGGER refuse BEFORE INSERT ON timeEntry WHEN NEW.manuell = 1 "
                                  "BEGIN SELECT RAISE(ABORT, 'Platte voll'); END");
    const qint64 entries = s.entryCount();
    s.model->commitCorrect();
    // The message names the kind of failure in the panel's own words; the trigger's text is not
    // shown.
    QCOMPARE(s.model->writeError(), u"Nicht gespeichert: Eine Regel der Datenbank wurde verletzt"_s);
    QCOMPARE(s.entryCount(), entries);
    QCOMPARE(s.taskRow(s.b)->texte.aufgabe, u"Planung"_s);
    QCOMPARE(s.taskSeconds(s.b), 60 * 60);
    if (pastLine)
        QCOMPARE(s.line(s.model->visibleRows(), s.b)->texte.aufgabe, u"Planung"_s);
}

void TestPanelModel::confirmDelete_data()
{
    QTest::addColumn<bool>("pastDay");
    QTest::addColumn<QString>("task");
    QTest::addColumn<qint64>("selection");
    QTest::addColumn<qint64>("expectedSelection");
    QTest::addColumn<int>("tasksLeft");
    QTest::addColumn<int>("entriesLeft");

    // Yesterday holds two entries: B's hour and F's half hour.
    QTest::newRow("last task row: selection moves up") << false << "C" << qint64(2) << qint64(1) << 3 << 2;
    // B's hour is deleted with the task, which leaves F's entry. The selection stays at 1, where C
    // has moved up.
    QTest::newRow("task with entries: all of them go") << false << "B" << qint64(1) << qint64(1) << 3 << 1;
    // Deleting a past line removes its time but not the task, so four tasks remain, the closed F
    // among them. One line is left, so the selection moves from 1 to 0.
    QTest::newRow("last line of a past day") << true << "F" << qint64(1) << qint64(0) << 4 << 1;
}

void TestPanelModel::confirmDelete()
{
    QFETCH(bool, pastDay);
    QFETCH(QString, task);
    QFETCH(qint64, selection);
    Scenario s;
    QCOMPARE(s.entryCount(), 2);
    const QString taskId = task == u"B"_s ? s.b : task == u"C"_s ? s.c : s.f;
    if (pastDay)
        s.model->shiftViewDay(-1);
    const QList<DayStore::Row> rows = s.model->visibleRows();
    const DayStore::Row row = pastDay ? *s.line(rows, taskId) : *s.taskRow(taskId);
    s.model->setSelection(selection);
    // The id must come from the viewed day's row: on today it is the task's, on a past day the
    // line's.
    s.model->setMode(PanelModel::DeleteMode{row.id});
    s.model->confirmDelete();
    QCOMPARE(s.model->mode(), Mode(PanelModel::ListMode{}));
    QTEST(s.model->selection(), "expectedSelection");
    QTEST(int(s.taskCount()), "tasksLeft");
    QTEST(int(s.entryCount()), "entriesLeft");
    QCOMPARE(s.model->focusToken(), 1);
    for (const DayStore::Row &left : s.model->visibleRows())
        QVERIFY(left.id != row.id);
}

void TestPanelModel::negativeTotalsAreNotFlipped_data()
{
    QTest::addColumn<QString>("card");
    QTest::newRow("correct a task row") << "correct task";
    QTest::newRow("close a task") << "close task";
    QTest::newRow("correct a past day line") << "correct line";
}

// A task whose total went below zero shows "-0:30"; committing the card untouched must not book an hour.
void TestPanelModel::negativeTotalsAreNotFlipped()
{
    QFETCH(QString, card);
    Scenario s;
    // Today B is set to 0 (a line of -1:00 today), then yesterday's hour is corrected away: B totals -1:00.
    saveTaskTotal(*s.store, s.b, 0);
    s.advance(1min);
    s.model->shiftViewDay(-1);
    // Yesterday's line goes from 1:00 to 0:30 while today's stays at -1:00, so B's total is -0:30.
    saveSeconds(*s.store, *s.line(s.model->visibleRows(), s.b), 30 * 60);
    s.model->goToToday();
    QCOMPARE(s.taskSeconds(s.b), -30 * 60);

    const qint64 entries = s.entryCount();
    if (card == u"correct line"_s) {
        // A day later 5 March is a past day, and its line of -1:00 can be opened as such.
        s.moveTo(berlin(2025, 3, 6, 9, 0));
        s.model->shiftViewDay(-1);
        const DayStore::Row line = *s.line(s.model->visibleRows(), s.b);
        QCOMPARE(line.seconds(s.clock), -60 * 60);
        s.model->beginCorrect(line);
        QCOMPARE(s.model->form().time, u"-1:00"_s);
        s.model->commitCorrect();
        QCOMPARE(s.model->mode(), Mode(PanelModel::ListMode{}));
        // Time and texts are those already stored, so committing must add no entry.
        QCOMPARE(s.entryCount(), entries);
        QCOMPARE(s.line(s.model->visibleRows(), s.b)->seconds(s.clock), -60 * 60);
        return;
    }
    if (card == u"close task"_s) {
        s.model->beginClose(*s.taskRow(s.b));
        // The sign has to survive the way into the field and back. Read as 0:30, the commit would
        // see a difference of one hour and book it.
        QCOMPARE(s.model->form().time, u"-0:30"_s);
        s.model->commitClose();
        QVERIFY(!s.taskRow(s.b));
    } else {
        s.model->beginCorrect(*s.taskRow(s.b));
        QCOMPARE(s.model->form().time, u"-0:30"_s);
        s.model->commitCorrect();
        QCOMPARE(s.taskSeconds(s.b), -30 * 60);
    }
    QCOMPARE(s.model->mode(), Mode(PanelModel::ListMode{}));
    QCOMPARE(s.entryCount(), entries);
}

// The database of another folder renamed over the path: the panel says once where the file it held was kept,
// and a digit on a row of a task that is no longer there says why nothing started.
void TestPanelModel::replacedDatabaseIsSaid()
{
    Scenario s;
    QTemporaryDir other;
    QString otherTask;
    {
        // A second store with the same clock, so that its task is open on the same day. It lives
        // in this block just long enough to be copied.
        PanelFixture elsewhere(s.clock);
        otherTask = elsewhere.addTask(u"Anderer Ordner"_s, u"Arbeit"_s);
        elsewhere.work(otherTask, 10);
        QVERIFY(QFile::copy(elsewhere.store->filePath(), other.filePath(u"zeitfalter.sqlite"_s)));
    }
    // Taken before the files are swapped, so these rows carry task ids that the new file does not
    // know.
    const QList<DayStore::Row> shown = s.store->rows();
    // The plain rename replaces an existing file in one step on POSIX systems, whereas
    // QFile::rename refuses when the target exists.
    QVERIFY(::rename(QFile::encodeName(other.filePath(u"zeitfalter.sqlite"_s)).constData(),
                     QFile::encodeName(s.store->filePath()).constData()) == 0);
    // A digit before the next tick still names a task of the file held before.
    QVERIFY(s.model->handleKeyDown(typed(u"1"_s)));
    const QString said = s.model->writeError();
    // The message has two parts: where the old file was kept and why the key did nothing. The
    // middle holds a changing file name, so only the start and the end are compared.
    QVERIFY2(said.startsWith(u"Die bisherige Datenbank ist als „zeitfalter-ersetzt-"_s) &&
                 said.endsWith(u" Ordner: "_s + s.dir.path() +
                               u" Nicht gespeichert: Die Aufgabe ist in der Datenbank nicht (mehr) offen"_s),
             qPrintable(said));
    QCOMPARE(s.store->rows().size(), 1);
    QCOMPARE(s.store->rows().first().taskId, otherTask);

    // The next key clears what answered the key before; where the file was kept stays until the panel has shown
    // it, and goes with the key after. The rows are those of the file in use.
    s.advance(1s);
    QVERIFY(s.model->handleKeyDown(key(KeyPress::Key::Down)));
    // Cuts the earlier message before its second part: the reason for the failed key is gone and
    // the place of the old file remains.
    QCOMPARE(s.model->writeError(), said.first(said.indexOf(u" Nicht gespeichert: "_s)));
    // Tells the model that the message has been on screen. Without this call the next key would
    // leave it standing.
    s.model->writeErrorShown();
    QVERIFY(s.model->handleKeyDown(key(KeyPress::Key::Down)));
    QVERIFY(s.model->writeError().isEmpty());
    // Goes to the store directly with a task of the old file, which is refused for the same reason
    // as the digit before.
    s.store->start(shown.first().taskId);
    QCOMPARE(s.store->lastWriteError(), std::optional(u"Die Aufgabe ist in der Datenbank nicht (mehr) offen"_s));
    // The digit now stands for the first row of the new file, so the same key that failed above
    // starts a task and leaves no message.
    QVERIFY(s.model->handleKeyDown(typed(u"1"_s)));
    QCOMPARE(s.model->writeError(), QString());
    QCOMPARE(s.runningTask(), otherTask);
}

int main(int argc, char **argv)
{
    // Set before any time is computed, since the expected days and the clock changes hold for
    // Berlin time and not for the zone of the machine.
    useBerlinTime();
    // The tests process events and need an application object for that, but no window, so the core
    // one is enough.
    QCoreApplication app(argc, argv);
    TestPanelModel test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_panelmodel.moc"
