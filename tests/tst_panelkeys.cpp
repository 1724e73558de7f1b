/*
 * Drives the panel model with single key presses and checks both whether the press was consumed
 * and what it changed. A scenario builds a small working day, a short setup text brings the model
 * into one of its modes, and a snapshot of the visible state is taken before and after the key.
 * The difference of the two snapshots is compared as text, so an unexpected side effect fails a
 * row just as a missing effect does. The away screen gets tests of its own with more open tasks
 * than it lists, and with none.
 */
#include "panelfixture.h"

#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Key = KeyPress::Key;
using Mode = PanelModel::Mode;

Q_DECLARE_METATYPE(KeyPress)

namespace {

// Yesterday (Tuesday, 4 March): A and B worked an hour each. Today (Wednesday, 5 March, 9:00): open tasks
// A, B and C (plus T4 … T12 when asked for), nothing runs; the project list holds P00000003 "Dach".
struct KeysScenario : PanelFixture
{
    // Parallel lists: names[i] is the short name for the task with ids[i], so index 0 is A and
    // index 3 is T4.
    QStringList names;
    QStringList ids;

    explicit KeysScenario(int openTasks = 3) : PanelFixture(berlin(2025, 3, 4, 9, 0))
    {
        // No task mentions "Dach", so a search for it lists this project as a suggestion at
        // position 0 and the free item at position 1.
        importProjects({{u"P00000003"_s, u"Dach"_s, u"Huber KG"_s}});
        const QStringList kunden{u"Müller"_s, u"Bau AG"_s, u"Zeta"_s};
        for (int i = 0; i < openTasks; ++i) {
            names << (i < 3 ? QString(QChar(u'A' + i)) : u"T"_s + QString::number(i + 1));
            ids << addTask(i < 3 ? kunden[i] : names[i], u"Aufgabe "_s + names[i]);
        }
        // The hour worked here is the 1:00 that the cards for A and B start from. The minimum
        // keeps the loop inside the list when a scenario has no tasks.
        for (int i = 0; i < std::min(openTasks, 2); ++i)
            work(ids[i], 60);
        // The work has to be recorded before the clock moves on, otherwise it would fall on today
        // and the past day would have no lines.
        moveTo(berlin(2025, 3, 5, 9, 0));
    }

    // Turns a row id into a name the tables can spell out, since the real ids are not known in
    // advance. An id that is no task is looked up among the visible rows and named after its task,
    // so a past line of A becomes "A-line". This works only while the day holding that line is
    // shown.
    QString nameOf(const QString &id) const
    {
        const qsizetype i = ids.indexOf(id);
        if (i >= 0)
            return names[i];
        for (const DayStore::Row &row : model->visibleRows()) {
            if (row.id == id)
                return nameOf(row.taskId) + u"-line"_s;
        }
        // An id that cannot be resolved still shows up in the compared text instead of vanishing.
        return u"?"_s;
    }

    // Modes that act on a row carry its name, so a card opened for the wrong task fails the
    // comparison. A mode not handled here gives an empty text.
    QString modeText() const
    {
        const Mode &mode = model->mode();
        if (std::holds_alternative<PanelModel::ListMode>(mode))
            return u"list"_s;
        if (std::holds_alternative<PanelModel::AddMode>(mode))
            return u"add"_s;
        if (std::holds_alternative<PanelModel::AwayMode>(mode))
            return u"away"_s;
        if (const auto *close = std::get_if<PanelModel::CloseMode>(&mode))
            return u"close:"_s + nameOf(close->rowId);
        if (const auto *correct = std::get_if<PanelModel::CorrectMode>(&mode))
            return u"correct:"_s + nameOf(correct->rowId);
        if (const auto *remove = std::get_if<PanelModel::DeleteMode>(&mode))
            return u"remove:"_s + nameOf(remove->rowId);
        return {};
    }

    // Takes a snapshot as text under fixed keys. QMap sorts by key, which is why the expected
    // effects list their changes alphabetically, as in "focus=1 mode=list open=2".
    QMap<QString, QString> state() const
    {
        QStringList invalid;
        for (const TaskForm::Field field : model->form().invalid)
            invalid << QString::number(int(field));
        // Sorting makes the text independent of the order in which the form hands out its invalid
        // fields.
        invalid.sort();
        const auto running = store->runningRow();
        return {
            {u"mode"_s, modeText()},
            {u"sel"_s, QString::number(model->selection())},
            {u"q"_s, model->query()},
            {u"run"_s, running ? nameOf(running->id) : u"-"_s},
            {u"hide"_s, QString::number(hidden)},
            {u"entries"_s, QString::number(entriesOpened)},
            {u"day"_s, model->isTodayShown() ? u"today"_s : model->viewDay()},
            {u"time"_s, model->form().time},
            {u"invalid"_s, invalid.join(u',')},
            {u"focus"_s, QString::number(model->focusToken())},
            {u"open"_s, QString::number(store->rows().size())},
        };
    }

    // Reads a setup such as "search dach 1": the first word picks the scene, the second may refine
    // it, and a last word that is a number becomes the selection. In "close time" the last word is
    // no number, so the selection stays as the scene left it.
    void prepare(const QString &setup)
    {
        const QStringList parts = setup.split(u' ');
        const QString what = parts.first();
        if (what == u"list") {
            // "list [selection]"
        } else if (what == u"search") {
            // Words are split at spaces, so an underscore stands for one: "__" becomes a query of
            // two spaces.
            model->setQuery(parts.value(1).replace(u'_', u' '));
        } else if (what == u"past") {
            // One day back is Tuesday with its two lines. Two days back is Monday 3 March, before
            // the first work, so the list is empty.
            model->shiftViewDay(parts.value(1) == u"empty"_s ? -2 : -1);
        } else if (what == u"add") {
            model->beginAdd(PanelModel::FreeTarget{u"x"_s});
        } else if (what == u"close") {
            model->beginClose(*taskRow(ids[0]));
            // The time field has the focus only when asked for here, whereas the edit card below
            // has it unless the setup says "field".
            model->setTimeFocused(parts.value(1) == u"time"_s);
        } else if (what == u"correct") {
            model->beginCorrect(*taskRow(ids[0]));
            model->setTimeFocused(parts.value(1) != u"field"_s);
        } else if (what == u"delete") {
            model->setMode(PanelModel::DeleteMode{ids[0]});
        } else if (what == u"away") {
            // An absence of twenty minutes that ends now, with B as the paused task; it therefore
            // needs a scenario with at least two tasks.
            model->showAway(Away{clock - 20min, clock, ids[1]});
        }
        const QString selection = parts.size() > 1 ? parts.last() : QString();
        bool ok = false;
        const int index = selection.toInt(&ok);
        // The selection is set last because a scene can choose its own, as the away screen does
        // with the paused task. The flag tells a written 0 from a word that is no number.
        if (ok)
            model->setSelection(index);
    }
};

// Both snapshots have the same keys, so walking through the later one finds each change. An
// emptied value appears as "q=", and an empty result means that nothing changed.
QString difference(const QMap<QString, QString> &before, const QMap<QString, QString> &after)
{
    QStringList changes;
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (before.value(it.key()) != it.value())
            changes << it.key() + u'=' + it.value();
    }
    return changes.join(u' ');
}

} // namespace

class TestPanelKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keys_data();
    void keys();
    void awayKeysStayOnTheListedTasks_data();
    void awayKeysStayOnTheListedTasks();
    void awayContinuesThePausedTask_data();
    void awayContinuesThePausedTask();
    void awayWithoutOpenTasks();
};

void TestPanelKeys::keys_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<KeyPress>("press");
    QTest::addColumn<bool>("consumed");
    QTest::addColumn<QString>("effect");

    // The fourth argument is whether the model consumed the key; false leaves it to whoever
    // called, such as a text field. The fifth is the complete list of changes, so an empty text
    // asserts that nothing else happened.
    const auto row = [](const char *name, const char *setup, const KeyPress &press, bool consumed, const char *effect) {
        QTest::newRow(name) << QString::fromUtf8(setup) << press << consumed << QString::fromUtf8(effect);
    };

    // List mode: moving the selection, whatever the modifiers.
    row("up on the first row", "list", key(Key::Up), true, "");
    row("down", "list", key(Key::Down), true, "sel=1");
    row("ctrl-down moves like down", "list", key(Key::Down, u"ctrl"_s), true, "sel=1");
    row("down on the last row", "list 2", key(Key::Down), true, "");
    row("up", "list 2", key(Key::Up), true, "sel=1");
    // With no rows the arrows are still consumed and the selection must not move to a position
    // that does not exist.
    row("up without items", "past empty", key(Key::Up), true, "");
    row("down without items", "past empty", key(Key::Down), true, "");

    // Return.
    row("return starts the selected task", "list", key(Key::Return), true, "run=A");
    row("keypad enter starts the selected task", "list 2", key(Key::Enter), true, "run=C");
    row("ctrl-return activates too", "list 1", key(Key::Return, u"ctrl"_s), true, "run=B");
    row("shift-return closes a task row", "list 1", key(Key::Return, u"shift"_s), true, "mode=close:B time=1:00");
    row("shift-return on a suggestion does nothing", "search dach", key(Key::Return, u"shift"_s), true, "");
    row("shift-return on the free item does nothing", "search dach 1", key(Key::Return, u"shift"_s), true, "");
    row("shift-return on a past line does nothing", "past", key(Key::Return, u"shift"_s), true, "");
    row("return on a past line does nothing", "past", key(Key::Return), true, "");
    row("return on a suggestion opens the add card", "search dach", key(Key::Return), true, "mode=add");
    row("return without a valid selection", "past empty", key(Key::Return), true, "");

    // Escape.
    row("escape empties the search", "search dach 1", key(Key::Escape), true, "q= sel=0");
    // The query counts as filled by its raw text, not its trimmed text: two spaces are emptied
    // first, and the panel is not hidden yet. The blank search further down blocks the left arrow
    // for the same reason.
    row("escape empties a blank search", "search __", key(Key::Escape), true, "q=");
    row("escape on an empty search hides", "list", key(Key::Escape), true, "hide=1");

    // Command-L.
    row("ctrl-l opens the entries", "list", typed(u"l"_s, u"ctrl"_s), true, "entries=1");
    row("ctrl-l while searching", "search dach", typed(u"l"_s, u"ctrl"_s), true, "entries=1");
    row("ctrl-shift-l passes", "list", typed(u"l"_s, u"ctrl+shift"_s), false, "");
    row("alt-l passes", "list", typed(u"l"_s, u"alt"_s), false, "");

    // Command-Delete.
    row("ctrl-delete asks to delete a row", "list", key(Key::Delete, u"ctrl"_s), true, "mode=remove:A");
    row("ctrl-alt-delete too", "list 1", key(Key::Delete, u"ctrl+alt"_s), true, "mode=remove:B");
    row("ctrl-shift-delete on a past line", "past", key(Key::Delete, u"ctrl+shift"_s), true, "mode=remove:A-line");
    row("ctrl-delete on a suggestion passes", "search dach", key(Key::Delete, u"ctrl"_s), false, "");
    row("ctrl-delete without a selection passes", "past empty", key(Key::Delete, u"ctrl"_s), false, "");
    row("delete alone passes", "list", key(Key::Delete), false, "");

    // Left and right change the day while the search is empty.
    row("left goes back a day", "list 2", key(Key::Left), true, "day=2025-03-04 sel=0");
    row("shift-left too", "list", key(Key::Left, u"shift"_s), true, "day=2025-03-04");
    // The day stays, but the selection still falls from 1 to 0.
    row("right never passes today", "list 1", key(Key::Right), true, "sel=0");
    row("right comes back to today", "past", key(Key::Right, u"shift"_s), true, "day=today");
    row("meta-left passes", "list", key(Key::Left, u"meta"_s), false, "");
    row("ctrl-left passes", "list", key(Key::Left, u"ctrl"_s), false, "");
    row("left while searching passes", "search dach", key(Key::Left), false, "");
    row("left with a blank search passes", "search __", key(Key::Left), false, "");

    // "t" opens the edit card.
    row("t corrects the selected task", "list", typed(u"t"_s), true, "mode=correct:A time=1:00");
    row("t corrects a past line", "past 1", typed(u"t"_s), true, "mode=correct:B-line time=1:00");
    // Consumed although there is nothing to correct, so the letter does not end up in the search
    // field.
    row("t without a selection", "past empty", typed(u"t"_s), true, "");
    row("t on a suggestion would search", "search dach", typed(u"t"_s), false, "");
    row("shift-t types a capital", "list", typed(u"t"_s, u"shift"_s), false, "");

    // Digits toggle the open tasks of today.
    row("2 starts the second task", "list", typed(u"2"_s), true, "run=B sel=1");
    // A digit beyond the three tasks is swallowed, while 0 names no task and passes as text.
    row("5 beyond the tasks does nothing", "list", typed(u"5"_s), true, "");
    row("0 starts a search", "list", typed(u"0"_s), false, "");
    row("2 on a past day starts a search", "past", typed(u"2"_s), false, "");
    row("2 while searching", "search dach", typed(u"2"_s), false, "");
    row("ctrl-2 passes", "list", typed(u"2"_s, u"ctrl"_s), false, "");
    row("a letter passes", "list", typed(u"a"_s), false, "");
    row("tab passes", "list", key(Key::Tab), false, "");

    // Add card: the task text takes Shift-Return; "x" alone lacks a customer.
    row("add: return commits", "add", key(Key::Return), true, "invalid=3");
    row("add: ctrl-return commits", "add", key(Key::Return, u"ctrl"_s), true, "invalid=3");
    row("add: shift-return is a line break", "add", key(Key::Return, u"shift"_s), false, "");
    row("add: escape cancels", "add", key(Key::Escape), true, "focus=1 mode=list");
    row("add: up passes", "add", key(Key::Up), false, "");
    row("add: letters pass", "add", typed(u"t"_s), false, "");

    // Close card.
    row("close: return closes", "close", key(Key::Return), true, "focus=1 mode=list open=2");
    row("close: shift-return passes", "close", key(Key::Return, u"shift"_s), false, "");
    row("close: escape cancels", "close", key(Key::Escape), true, "focus=1 mode=list");
    row("close: up outside the time field passes", "close", key(Key::Up), false, "");
    // One step is a quarter of an hour, from 1:00 to 1:15 here and to 0:45 in the next row.
    row("close: up steps the time", "close time", key(Key::Up), true, "time=1:15");
    row("close: down steps the time", "close time", key(Key::Down), true, "time=0:45");

    // Edit card.
    row("correct: up steps the time", "correct", key(Key::Up), true, "time=1:15");
    row("correct: down steps the time", "correct", key(Key::Down, u"ctrl"_s), true, "time=0:45");
    row("correct: up in the customer field passes", "correct field", key(Key::Up), false, "");
    row("correct: down in the customer field passes", "correct field", key(Key::Down), false, "");
    // The time was not edited, so committing changes nothing but the mode and the focus.
    row("correct: return commits", "correct", key(Key::Return), true, "focus=1 mode=list");
    row("correct: shift-return passes", "correct", key(Key::Return, u"shift"_s), false, "");
    row("correct: escape cancels", "correct", key(Key::Escape), true, "focus=1 mode=list");
    row("correct: letters pass", "correct", typed(u"1"_s), false, "");

    // Delete confirmation swallows every key.
    row("delete: return deletes", "delete", key(Key::Return), true, "focus=1 mode=list open=2");
    // Modifiers make no difference to the answer, unlike in the cards, where Shift-Return passes.
    row("delete: enter deletes", "delete", key(Key::Enter, u"shift"_s), true, "focus=1 mode=list open=2");
    row("delete: escape cancels", "delete", key(Key::Escape), true, "focus=1 mode=list");
    row("delete: letters are swallowed", "delete", typed(u"a"_s), true, "");
    row("delete: arrows are swallowed", "delete", key(Key::Down), true, "");

    // Welcome-back screen: three open tasks, B paused and selected; position 3 starts nothing.
    row("away: up", "away", key(Key::Up), true, "sel=0");
    row("away: down", "away", key(Key::Down), true, "sel=2");
    // The entry for starting nothing comes one position after the last listed task, at 3 for three
    // tasks, and it is the lower end of the list.
    row("away: down to start nothing", "away 2", key(Key::Down), true, "sel=3");
    row("away: down stays on start nothing", "away 3", key(Key::Down), true, "");
    row("away: return resumes the selection", "away", key(Key::Return), true, "hide=1 mode=list run=B");
    // No "run" among the changes means that nothing was started, though the screen is left and the
    // panel hidden as usual.
    row("away: return on start nothing", "away 3", key(Key::Return), true, "hide=1 mode=list");
    row("away: escape", "away", key(Key::Escape, u"ctrl"_s), true, "hide=1 mode=list");
    row("away: 0 starts nothing", "away", typed(u"0"_s), true, "hide=1 mode=list");
    row("away: 3 starts the third", "away", typed(u"3"_s, u"shift"_s), true, "hide=1 mode=list run=C");
    // An unused digit is swallowed without leaving the screen.
    row("away: 4 beyond the tasks", "away", typed(u"4"_s), true, "");
    row("away: letters are swallowed", "away", typed(u"t"_s), true, "");
}

void TestPanelKeys::keys()
{
    QFETCH(QString, setup);
    QFETCH(KeyPress, press);
    KeysScenario s;
    s.prepare(setup);
    // Taken after the setup, so only what the key itself changes is compared. Each table row
    // builds a new scenario and inherits nothing from the one before.
    const QMap<QString, QString> before = s.state();
    // The call has to come before the second snapshot, as it is what performs the key's action.
    QTEST(s.model->handleKeyDown(press), "consumed");
    QTEST(difference(before, s.state()), "effect");
}

void TestPanelKeys::awayKeysStayOnTheListedTasks_data()
{
    QTest::addColumn<int>("selection");
    QTest::addColumn<KeyPress>("press");
    QTest::addColumn<QString>("effect");

    // Position 8 is the ninth task, T9, and position 9 starts nothing, although T10 to T12 are
    // open as well.
    QTest::newRow("down from the ninth reaches start nothing") << 8 << key(Key::Down) << "sel=9";
    QTest::newRow("down stays on start nothing") << 9 << key(Key::Down) << "";
    QTest::newRow("up from start nothing reaches the ninth") << 9 << key(Key::Up) << "sel=8";
    QTest::newRow("return on start nothing starts nothing") << 9 << key(Key::Return) << "hide=1 mode=list";
    QTest::newRow("return on the ninth") << 8 << key(Key::Return) << "hide=1 mode=list run=T9";
    QTest::newRow("9 starts the ninth") << 0 << typed(u"9"_s) << "hide=1 mode=list run=T9";
}

// With twelve open tasks the screen lists nine; the keys never reach a task it does not show.
void TestPanelKeys::awayKeysStayOnTheListedTasks()
{
    QFETCH(int, selection);
    QFETCH(KeyPress, press);
    KeysScenario s(12);
    // The number replaces the selection of B that the screen made when it opened.
    s.prepare(u"away "_s + QString::number(selection));
    QCOMPARE(s.model->awayRows().size(), 9);
    QCOMPARE(s.model->awayRows().last().id, s.ids[8]);
    const QMap<QString, QString> before = s.state();
    QVERIFY(s.model->handleKeyDown(press));
    QTEST(difference(before, s.state()), "effect");
}

void TestPanelKeys::awayContinuesThePausedTask_data()
{
    QTest::addColumn<int>("paused"); // its place among sixteen open tasks, from 0
    QTest::addColumn<int>("selection");
    QTest::addColumn<KeyPress>("press");
    QTest::addColumn<QString>("effect");

    // Index 12 is T13. It is listed tenth, at position 9, which moves the entry for starting
    // nothing to position 10. A selection of -1 keeps the one the screen chose.
    QTest::newRow("return continues the thirteenth") << 12 << -1 << key(Key::Return) << "hide=1 mode=list run=T13";
    QTest::newRow("return continues the last") << 15 << -1 << key(Key::Return) << "hide=1 mode=list run=T16";
    // T9 is among the first nine already, so no tenth row is added.
    QTest::newRow("return continues the ninth") << 8 << -1 << key(Key::Return) << "hide=1 mode=list run=T9";
    QTest::newRow("down from the paused one to start nothing") << 12 << -1 << key(Key::Down) << "sel=10";
    QTest::newRow("up from start nothing to the paused one") << 12 << 10 << key(Key::Up) << "sel=9";
    QTest::newRow("up from the paused one to the ninth") << 12 << -1 << key(Key::Up) << "sel=8";
    QTest::newRow("return on start nothing") << 12 << 10 << key(Key::Return) << "hide=1 mode=list";
    // The digit goes by the place in the list, not by the selection, which is on T13 at this
    // point.
    QTest::newRow("9 still starts the ninth") << 12 << -1 << typed(u"9"_s) << "hide=1 mode=list run=T9";
    QTest::newRow("1 starts the first") << 12 << -1 << typed(u"1"_s) << "hide=1 mode=list run=A";
}

// Wherever the paused task stands among the open tasks, the screen lists it (after the nine the digits reach),
// selects it, and Return continues it.
void TestPanelKeys::awayContinuesThePausedTask()
{
    QFETCH(int, paused);
    QFETCH(int, selection);
    QFETCH(KeyPress, press);
    KeysScenario s(16);
    // Called directly because the "away" setup pauses B in every case.
    s.model->showAway(Away{s.clock - 20min, s.clock, s.ids[paused]});
    const QList<DayStore::Row> listed = s.model->awayRows();
    QCOMPARE(listed.size(), paused < 9 ? 9 : 10);
    // A paused task at index 12 is selected at position 9, one at index 8 at position 8.
    QCOMPARE(s.model->selection(), std::min(paused, 9));
    QCOMPARE(listed[s.model->selection()].id, s.ids[paused]);
    // The added row comes after the first nine and pushes none of them out, so the digits keep
    // their tasks.
    for (int i = 0; i < 9; ++i)
        QCOMPARE(listed[i].id, s.ids[i]);
    if (selection >= 0)
        s.model->setSelection(selection);
    const QMap<QString, QString> before = s.state();
    QVERIFY(s.model->handleKeyDown(press));
    QTEST(difference(before, s.state()), "effect");
    // Back in the list, the first nine are what the away keys would address.
    if (std::holds_alternative<PanelModel::ListMode>(s.model->mode()))
        QCOMPARE(s.model->awayRows().size(), 9);
}

// With no rows, starting nothing is the only entry and sits at position 0. Down has nowhere to go,
// and Return still hides the panel without starting a task.
void TestPanelKeys::awayWithoutOpenTasks()
{
    KeysScenario none(0);
    none.model->showAway(Away{none.clock - 20min, none.clock, QString()});
    QVERIFY(none.model->awayRows().isEmpty());
    QCOMPARE(none.model->selection(), 0);
    QVERIFY(none.model->handleKeyDown(key(Key::Down)));
    QCOMPARE(none.model->selection(), 0);
    QVERIFY(none.model->handleKeyDown(key(Key::Return)));
    QCOMPARE(none.hidden, 1);
    QCOMPARE(none.runningTask(), QString());
}

int main(int argc, char **argv)
{
    // The time zone is set before a scenario computes its first date, since days and times in the
    // tables are meant in Berlin time. This call is why the test has its own main function instead
    // of a QTest macro.
    useBerlinTime();
    QCoreApplication app(argc, argv);
    TestPanelKeys test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_panelkeys.moc"
