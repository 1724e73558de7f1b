/*
 * Runs one key press per data row through EntriesModel::handleKey and checks what the model makes
 * of it. For each row, keys() builds a fresh scenario, brings the model into the list, an edit
 * card or a delete card, sends the key once and then compares the return value, mode, selection,
 * search focus token and one optional effect. The rows share no model, so a token of 1 means that
 * this row's key asked for the search focus. The expected dates and positions rest on the three
 * lines that the scenario writes before it opens the model.
 */
#include "entriesfixture.h"
#include "keypresses.h"

#include <QTest>

using Key = KeyPress::Key;

// QTest keeps column values as QVariant, so KeyPress has to be a known metatype before addColumn
// and QFETCH use it. The macro must stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(KeyPress)

namespace {

// Three lines, one a day (12, 11 and 10 March), of tasks T1, T2 and T3; an hour each.
struct KeysScenario : EntriesFixture
{
    explicit KeysScenario(bool empty)
    {
        // With empty set, the model is still opened, just with no lines written, so such rows may
        // only start in the list: the edit and delete starts read the line at index 1.
        if (!empty) {
            f(1, u"2025-03-12"_s);
            f(2, u"2025-03-11"_s);
            f(3, u"2025-03-10"_s);
        }
        // Comes after the lines are written, so the model finds them when it opens.
        openModel();
    }

    // The 3600 seconds are the "1:00" that the time effects start from. As T2 has the middle date,
    // it sits at index 1 whichever way the days are sorted.
    void f(int n, const QString &day) { line(task(n), day, 3600); }

    // "list", "edit:T2", "delete:T2" ("gone" for a line not listed).
    QString modeText() const
    {
        // A mode holds the id of a line, while the expectations name its task. The id is looked up
        // in the current rows; indexOf gives -1 for one that isn't there, and at() must not be
        // called with that.
        const auto name = [&](const QString &id) {
            const qsizetype place = model->rows().indexOf(id);
            return place >= 0 ? model->rows().at(place).taskId : u"gone"_s;
        };
        if (const auto *edit = std::get_if<EntriesModel::Edit>(&model->mode()))
            return u"edit:"_s + name(edit->id);
        if (const auto *deleting = std::get_if<EntriesModel::Delete>(&model->mode()))
            return u"delete:"_s + name(deleting->id);
        // Reached by any mode that is neither Edit nor Delete.
        return u"list"_s;
    }
};

} // namespace

class TestEntriesKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this once, ahead of all data rows, so the zone is set before any scenario is
    // built.
    void initTestCase() { useBerlinTime(); }
    void keys_data();
    void keys();
};

void TestEntriesKeys::keys_data()
{
    // Each row below must stream its values in this column order and with these exact types, hence
    // the qint64(...) around plain numbers. QFETCH finds a column by its name, so renaming one
    // here means renaming the variable in keys() too.
    QTest::addColumn<QString>("start");    // "list", "edit", "delete", "edit-gone"; on the line of T2
    QTest::addColumn<bool>("empty");       // no lines at all
    QTest::addColumn<QString>("text");     // the search text before the key
    QTest::addColumn<bool>("timeFocus");   // the edit card's time field has the focus
    QTest::addColumn<qint64>("selection"); // before the key, in the list
    QTest::addColumn<KeyPress>("press");
    QTest::addColumn<bool>("consumed");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<qint64>("selectionAfter");
    QTest::addColumn<qint64>("token");
    // An empty effect checks nothing more, whereas "text=" does check, namely that the search text
    // is empty.
    QTest::addColumn<QString>("effect"); // "text=…", "from=…/…", "time=…", "lines=N" or empty

    const KeyPress ret = key(Key::Return);
    // In these rows Key::Delete plays the part of the Backspace key, with and without modifiers.
    const KeyPress backspace = key(Key::Delete);
    const KeyPress up = key(Key::Up);
    const KeyPress down = key(Key::Down);
    const KeyPress escape = key(Key::Escape);

    // List.
    QTest::newRow("list: Escape clears the search, first line, focus")
        << "list" << false << "kunde" << false << qint64(2) << escape << true << "list" << qint64(0) << qint64(1)
        << "text=";
    QTest::newRow("list: Escape without search only focuses")
        << "list" << false << "" << false << qint64(2) << escape << true << "list" << qint64(2) << qint64(1) << "";
    QTest::newRow("list: Return edits the selected line") << "list" << false << "" << false << qint64(1) << ret << true
                                                          << "edit:T2" << qint64(1) << qint64(0) << "time=1:00";
    QTest::newRow("list: keypad Enter edits too") << "list" << false << "" << false << qint64(1) << key(Key::Enter)
                                                  << true << "edit:T2" << qint64(1) << qint64(0) << "";
    QTest::newRow("list: Return in an empty list")
        << "list" << true << "" << false << qint64(0) << ret << true << "list" << qint64(0) << qint64(0) << "";
    // Modifiers count: the same key that opens the card when pressed alone is left to others here,
    // so nothing changes and handleKey returns false.
    QTest::newRow("list: Ctrl+Return passes on")
        << "list" << false << "" << false << qint64(1) << key(Key::Return, u"ctrl"_s) << false << "list" << qint64(1)
        << qint64(0) << "";
    QTest::newRow("list: Ctrl+Backspace asks to delete")
        << "list" << false << "" << false << qint64(1) << key(Key::Delete, u"ctrl"_s) << true << "delete:T2"
        << qint64(1) << qint64(0) << "";
    // The key is consumed although there is nothing to delete, so it doesn't go on to edit the
    // search text.
    QTest::newRow("list: Ctrl+Backspace in an empty list opens nothing")
        << "list" << true << "" << false << qint64(0) << key(Key::Delete, u"ctrl"_s) << true << "list" << qint64(0)
        << qint64(0) << "";
    QTest::newRow("list: Backspace edits the field")
        << "list" << false << "" << false << qint64(1) << backspace << false << "list" << qint64(1) << qint64(0) << "";
    QTest::newRow("list: Ctrl+Shift+Backspace passes on")
        << "list" << false << "" << false << qint64(1) << key(Key::Delete, u"ctrl+shift"_s) << false << "list"
        << qint64(1) << qint64(0) << "";
    QTest::newRow("list: Up") << "list" << false << "" << false << qint64(1) << up << true << "list" << qint64(0)
                              << qint64(0) << "";
    QTest::newRow("list: Up on the first line stays")
        << "list" << false << "" << false << qint64(0) << up << true << "list" << qint64(0) << qint64(0) << "";
    QTest::newRow("list: Down") << "list" << false << "" << false << qint64(1) << down << true << "list" << qint64(2)
                                << qint64(0) << "";
    QTest::newRow("list: Down on the last line stays")
        << "list" << false << "" << false << qint64(2) << down << true << "list" << qint64(2) << qint64(0) << "";
    QTest::newRow("list: Down in an empty list")
        << "list" << true << "" << false << qint64(0) << down << true << "list" << qint64(0) << qint64(0) << "";
    QTest::newRow("list: Ctrl+Up passes on") << "list" << false << "" << false << qint64(1) << key(Key::Up, u"ctrl"_s)
                                             << false << "list" << qint64(1) << qint64(0) << "";
    QTest::newRow("list: Shift+Down passes on")
        << "list" << false << "" << false << qint64(1) << key(Key::Down, u"shift"_s) << false << "list" << qint64(1)
        << qint64(0) << "";
    QTest::newRow("list: Ctrl+F focuses the search")
        << "list" << false << "" << false << qint64(1) << typed(u"f"_s, u"ctrl"_s) << true << "list" << qint64(1)
        << qint64(1) << "";
    QTest::newRow("list: Ctrl+Shift+F passes on")
        << "list" << false << "" << false << qint64(1) << typed(u"f"_s, u"ctrl+shift"_s) << false << "list" << qint64(1)
        << qint64(0) << "";
    // Today is 12 March 2025 in these tests, so the range starts and ends on that day. Choosing a
    // period also moves the selection from 1 to 0.
    QTest::newRow("list: Ctrl+1 today") << "list" << false << "" << false << qint64(1) << typed(u"1"_s, u"ctrl"_s)
                                        << true << "list" << qint64(0) << qint64(0) << "from=12.03.2025/12.03.2025";
    // 12 March 2025 is a Wednesday; its week runs from Monday the 10th to Sunday the 16th.
    QTest::newRow("list: Ctrl+3 this week") << "list" << false << "" << false << qint64(1) << typed(u"3"_s, u"ctrl"_s)
                                            << true << "list" << qint64(0) << qint64(0) << "from=10.03.2025/16.03.2025";
    QTest::newRow("list: Ctrl+6 last month")
        << "list" << false << "" << false << qint64(1) << typed(u"6"_s, u"ctrl"_s) << true << "list" << qint64(0)
        << qint64(0) << "from=01.02.2025/28.02.2025";
    // "from=/" means that both dates are still empty, as keys() joins them with a slash. 7 and 0
    // lie just outside the digits that choose a period.
    QTest::newRow("list: Ctrl+7 passes on") << "list" << false << "" << false << qint64(1) << typed(u"7"_s, u"ctrl"_s)
                                            << false << "list" << qint64(1) << qint64(0) << "from=/";
    QTest::newRow("list: Ctrl+0 passes on") << "list" << false << "" << false << qint64(1) << typed(u"0"_s, u"ctrl"_s)
                                            << false << "list" << qint64(1) << qint64(0) << "from=/";
    QTest::newRow("list: Alt+1 passes on") << "list" << false << "" << false << qint64(1) << typed(u"1"_s, u"alt"_s)
                                           << false << "list" << qint64(1) << qint64(0) << "from=/";
    QTest::newRow("list: a letter reaches the field") << "list" << false << "" << false << qint64(1) << typed(u"a"_s)
                                                      << false << "list" << qint64(1) << qint64(0) << "";

    // Edit card.
    QTest::newRow("edit: Return saves") << "edit" << false << "" << false << qint64(0) << ret << true << "list"
                                        << qint64(1) << qint64(1) << "";
    QTest::newRow("edit: Ctrl+Return saves")
        << "edit" << false << "" << false << qint64(0) << key(Key::Return, u"ctrl"_s) << true << "list" << qint64(1)
        << qint64(1) << "";
    QTest::newRow("edit: Alt+Enter saves") << "edit" << false << "" << false << qint64(0) << key(Key::Enter, u"alt"_s)
                                           << true << "list" << qint64(1) << qint64(1) << "";
    // Shift is the exception among the Return variants here: the key is left to the text field and
    // the card stays open.
    QTest::newRow("edit: Shift+Return is a new line")
        << "edit" << false << "" << false << qint64(0) << key(Key::Return, u"shift"_s) << false << "edit:T2"
        << qint64(1) << qint64(0) << "";
    QTest::newRow("edit: Ctrl+Backspace asks to delete")
        << "edit" << false << "" << false << qint64(0) << key(Key::Delete, u"ctrl"_s) << true << "delete:T2"
        << qint64(1) << qint64(0) << "";
    // The card's id matches no row, so no delete card opens. The key is consumed all the same and
    // the edit card stays.
    QTest::newRow("edit: Ctrl+Backspace without the line")
        << "edit-gone" << false << "" << false << qint64(0) << key(Key::Delete, u"ctrl"_s) << true << "edit:gone"
        << qint64(1) << qint64(0) << "";
    QTest::newRow("edit: Backspace deletes a character") << "edit" << false << "" << false << qint64(0) << backspace
                                                         << false << "edit:T2" << qint64(1) << qint64(0) << "";
    QTest::newRow("edit: Escape saves nothing") << "edit" << false << "" << true << qint64(0) << escape << true
                                                << "list" << qint64(1) << qint64(1) << "time=1:00";
    // One step is a quarter of an hour: 1:00 becomes 1:15 with Up and 0:45 with Down.
    QTest::newRow("edit: Up steps the focused time") << "edit" << false << "" << true << qint64(0) << up << true
                                                     << "edit:T2" << qint64(1) << qint64(0) << "time=1:15";
    QTest::newRow("edit: Down steps the focused time") << "edit" << false << "" << true << qint64(0) << down << true
                                                       << "edit:T2" << qint64(1) << qint64(0) << "time=0:45";
    QTest::newRow("edit: Up in another field passes on") << "edit" << false << "" << false << qint64(0) << up << false
                                                         << "edit:T2" << qint64(1) << qint64(0) << "time=1:00";
    QTest::newRow("edit: Shift+Up in the time passes on")
        << "edit" << false << "" << true << qint64(0) << key(Key::Up, u"shift"_s) << false << "edit:T2" << qint64(1)
        << qint64(0) << "time=1:00";
    QTest::newRow("edit: a letter reaches the field") << "edit" << false << "" << true << qint64(0) << typed(u"a"_s)
                                                      << false << "edit:T2" << qint64(1) << qint64(0) << "";

    // Delete card: every key consumed.
    QTest::newRow("delete: Return deletes") << "delete" << false << "" << false << qint64(1) << ret << true << "list"
                                            << qint64(1) << qint64(1) << "lines=2";
    QTest::newRow("delete: keypad Enter deletes") << "delete" << false << "" << false << qint64(1) << key(Key::Enter)
                                                  << true << "list" << qint64(1) << qint64(1) << "lines=2";
    QTest::newRow("delete: Escape keeps the line") << "delete" << false << "" << false << qint64(1) << escape << true
                                                   << "list" << qint64(1) << qint64(1) << "lines=3";
    // Nothing changes, yet the key counts as consumed, so it can't type into a field while the
    // question is open.
    QTest::newRow("delete: a letter does nothing") << "delete" << false << "" << false << qint64(1) << typed(u"a"_s)
                                                   << true << "delete:T2" << qint64(1) << qint64(0) << "lines=3";
    QTest::newRow("delete: Ctrl+F does nothing")
        << "delete" << false << "" << false << qint64(1) << typed(u"f"_s, u"ctrl"_s) << true << "delete:T2" << qint64(1)
        << qint64(0) << "lines=3";
}

void TestEntriesKeys::keys()
{
    QFETCH(QString, start);
    QFETCH(bool, empty);
    QFETCH(QString, text);
    QFETCH(bool, timeFocus);
    QFETCH(qint64, selection);
    QFETCH(KeyPress, press);
    QFETCH(bool, consumed);
    QFETCH(QString, mode);
    QFETCH(qint64, selectionAfter);
    QFETCH(qint64, token);
    QFETCH(QString, effect);

    KeysScenario s(empty);
    EntriesModel &model = *s.model;
    model.setText(text);
    // Set after the search text, since a change of text can move the selection, as the first
    // Escape row expects.
    model.setSelection(selection);
    // Also true for "edit-gone", which first opens a real card on T2 and then has only its mode
    // replaced below.
    if (start.startsWith(u"edit"))
        model.beginEdit(model.rows().at(1));
    if (start == u"edit-gone")
        model.setMode(EntriesModel::Edit{u"gone"_s});
    if (start == u"delete")
        model.setMode(EntriesModel::Delete{model.rows().at(1).id});
    // A newly opened card has its focus in another field, so the time field must be chosen after
    // beginEdit.
    if (timeFocus)
        model.editFocus = TaskForm::Field::time;

    // The key is sent exactly once, here. A failing QCOMPARE leaves the function, so the later
    // checks only run if the earlier ones hold.
    QCOMPARE(model.handleKey(press), consumed);
    QCOMPARE(s.modeText(), mode);
    QCOMPARE(model.selection(), selectionAfter);
    QCOMPARE(model.searchFocusToken(), token);
    // The number given to mid() is the length of the prefix: 5 for "text=", "from=" and "time=",
    // but 6 for "lines=". A new kind of effect needs its own branch, otherwise its rows would pass
    // unchecked.
    if (effect.startsWith(u"text="))
        QCOMPARE(model.text(), effect.mid(5));
    else if (effect.startsWith(u"from="))
        QCOMPARE(model.fromText() + u'/' + model.toText(), effect.mid(5));
    else if (effect.startsWith(u"time="))
        QCOMPARE(model.form().time, effect.mid(5));
    else if (effect.startsWith(u"lines="))
        QCOMPARE(model.rows().size(), effect.mid(6).toLongLong());
}

// Keys are plain KeyPress values, not window events, so a QCoreApplication is enough and no
// display is needed.
QTEST_GUILESS_MAIN(TestEntriesKeys)
#include "tst_entrieskeys.moc"
