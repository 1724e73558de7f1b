/*
 * Tests the panel's screens through their widgets: day list, search results, add, edit and delete
 * cards, and the welcome-back screen. Most tests build a PanelViewFixture, change the model or
 * send keys and clicks, call settle() so that the pending refresh runs, and then read labels,
 * colours, sizes and focus back by object name. Tests that need focus or real geometry call
 * showPanel() first; the others ask isVisibleTo(), which also works in a window that is not shown.
 * Small widgets such as pills, buttons and rows are tested alone with hand-made data. Time moves
 * when a test calls advance().
 */
#include "appearanceswitch.h"
#include "panelviewfixture.h"

#include "panel/addcard.h"
#include "panel/dayrowwidget.h"
#include "panel/deletecard.h"
#include "panel/highlightedtitle.h"
#include "panel/searchresults.h"
#include "panel/suggestionrows.h"
#include "panel/taskeditcard.h"
#include "panel/welcomebackscreen.h"
#include "platform/appearance.h"
#include "store/durationtext.h"
#include "store/highlightmatches.h"
#include "store/preferences.h"
#include "store/searchfolding.h"
#include "ui/dialogbutton.h"
#include "ui/fieldbox.h"
#include "ui/growingtextedit.h"
#include "ui/keycap.h"
#include "ui/keyhint.h"
#include "ui/palette.h"
#include "ui/palettelabel.h"
#include "ui/selectablerow.h"
#include "ui/statuspill.h"
#include "ui/taskformfields.h"
#include "ui/tasktimefield.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace std::chrono_literals;
using Mode = PanelModel::Mode;

namespace {

// The task form of a card, by the name it has on screen.
TaskFormFields *fieldsOf(const QWidget *card)
{
    return card->findChild<TaskFormFields *>(u"taskFormFields"_s);
}

// Returns marker texts instead of failing, so that a comparison shows whether the parent widget or
// the label inside it was absent. Tests can chain it onto a lookup without checking for null
// first.
QString textOf(const QWidget *parent, const QString &name)
{
    if (!parent)
        return u"<none>"_s;
    if (auto *label = parent->findChild<QLabel *>(name))
        return label->text();
    return u"<missing>"_s;
}

// The caption a key hint shows beside its keys.
QString captionOf(const KeyHint *hint)
{
    return hint->findChild<PaletteLabel *>()->text();
}

// "↑ ↓ wählen" for each hint of a footer that is shown.
QStringList hintsOf(const QWidget *footer)
{
    QStringList out;
    for (KeyHint *hint : footer->findChildren<KeyHint *>()) {
        // isVisibleTo() asks whether the hint would show if the footer did. isVisible() would be
        // false for every hint in the tests that never show the panel.
        if (hint->isVisibleTo(footer))
            out << hint->keys().join(u' ') + u' ' + captionOf(hint);
    }
    return out;
}

// A form column as shown: its caption with the "Pflichtfeld" suffix when that shows, the caption's colour
// and the colour of the box's border.
QWidget *columnOf(const TaskFormFields *fields, TaskForm::Field field)
{
    // The input sits in its FieldBox, and that box sits in the column with the caption, hence two
    // steps up. Another widget level in between would break this and borderColorOf(), which counts
    // on the first step being the box.
    return fields->input(field)->parentWidget()->parentWidget();
}

QString captionOf(const TaskFormFields *fields, TaskForm::Field field)
{
    const QWidget *column = columnOf(fields, field);
    QString caption;
    // Direct children only, so that labels inside the field box are not taken for parts of the
    // caption. Caption and suffix are separate labels and are joined here, for example to "Kunde ·
    // Pflichtfeld".
    for (const PaletteLabel *label : column->findChildren<PaletteLabel *>(Qt::FindDirectChildrenOnly)) {
        if (label->isVisibleTo(column))
            caption += label->text();
    }
    return caption;
}

QColor captionColorOf(const TaskFormFields *fields, TaskForm::Field field)
{
    // Takes the first label of the column, which is the caption itself; the suffix is not looked
    // at.
    return columnOf(fields, field)->findChild<PaletteLabel *>()->palette().color(QPalette::WindowText);
}

QColor borderColorOf(const TaskFormFields *fields, TaskForm::Field field)
{
    return qobject_cast<FieldBox *>(fields->input(field)->parentWidget())->borderColor();
}

// The rows the search results show, top to bottom.
QList<QWidget *> shownRows(const QWidget *results)
{
    // The object names of the four kinds of row. A new kind must be added here, or the tests will
    // not see its rows.
    static const QStringList kinds{u"dayRow"_s, u"projectSuggestion"_s, u"freeLine"_s, u"pastFree"_s};
    QList<QWidget *> rows;
    // The search is recursive and returns children in the order of the widget tree. Reused rows
    // can stand elsewhere in the layout, so the position has to decide, which is what the sort
    // below is for.
    for (QWidget *child : results->findChildren<QWidget *>()) {
        if (kinds.contains(child->objectName()) && child->isVisibleTo(results))
            rows << child;
    }
    std::sort(rows.begin(), rows.end(), [results](const QWidget *a, const QWidget *b) {
        // The positions are mapped to the results widget because rows may have different parents,
        // whose own coordinates could not be compared.
        return a->mapTo(results, QPoint()).y() < b->mapTo(results, QPoint()).y();
    });
    return rows;
}

// Each shown row as the user reads it: its kind, its texts, and whether the clock and the return key cap show.
QStringList describeRows(const QWidget *results)
{
    QStringList out;
    for (const QWidget *row : shownRows(results)) {
        QStringList parts{row->objectName()};
        // This title is read through its accessible name; the plain labels of the row follow in
        // the loop below.
        if (const auto *title = row->findChild<HighlightedTitle *>())
            parts << title->accessibleName();
        for (const QLabel *label : row->findChildren<QLabel *>()) {
            if (label->isVisibleTo(row))
                parts << label->text();
        }
        // Writes each mark with "+" or "-", so that a mark that is hidden and one that was not
        // created read the same. What counts is what the user sees, not which widgets exist.
        for (const QString &mark : {u"bookedMark"_s, u"returnCap"_s}) {
            const QWidget *shown = row->findChild<QWidget *>(mark);
            parts << mark + (shown && shown->isVisibleTo(row) ? u"+"_s : u"-"_s);
        }
        out << parts.join(u'|');
    }
    return out;
}

DayStore::Row makeRow(qint64 doneSeconds, std::optional<qint64> plan, bool running, Instant now)
{
    DayStore::Row row;
    // A task's row has the same value as row id and task id. Rows of a single day have ids of
    // their own, as in billingToday().
    row.id = row.taskId = u"T"_s;
    row.texte = Texte{std::nullopt, u"Kunde"_s, u"Projekt"_s, u"Aufgabe"_s};
    row.planMinuten = plan;
    // A running row gets its whole time from the start moment and a paused one from the stored
    // seconds. The total at `now` is doneSeconds either way: 3725 running means started 3725
    // seconds ago with nothing stored.
    row.doneSeconds = running ? 0 : doneSeconds;
    if (running)
        row.runningSince = now - std::chrono::seconds(doneSeconds);
    return row;
}

void click(QWidget *widget, QPoint at = QPoint(5, 5))
{
    // The event goes straight to the widget passed in, and the point is in its coordinates. To hit
    // a child such as the pencil, pass the child itself.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace

class TestPanelViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this after each test function and after each data row. It takes back a light or
    // dark look forced by a test, even one that failed halfway, so the next one starts neutral.
    void cleanup() { useAppearance(std::nullopt); }

    void dayListToday();
    void dayListSearching();
    void dayListPastDay();
    void dayListEmpty_data();
    void dayListEmpty();
    void panelWidth_data();
    void panelWidth();
    void footerFits_data();
    void footerFits();
    void rowTexts_data();
    void rowTexts();
    void rowLook();
    void statusPill_data();
    void statusPill();
    void rowClicks();
    void searchResults();
    void preparedRowsStayHidden();
    void prepareKeepsTheShownRows_data();
    void prepareKeepsTheShownRows();
    void highlight_data();
    void highlight();
    void addCard_data();
    void addCard();
    void addCardButtons();
    void dialogButtons();
    void deleteCard_data();
    void deleteCard();
    void formFlags();
    void taskFieldGrows();
    void leavingTheNumberCompletes();
    void timeSteps_data();
    void timeSteps();
    void editCards();
    void billingToday_data();
    void billingToday();
    void welcomeBack();
    void welcomeBackListsThePausedTask();
    void unsavedChangeIsSaid();
    void keptDatabaseIsShown_data();
    void keptDatabaseIsShown();
    void typingWhileTheClockTicks();
    void rootGrowsWithTheWindow();
    void selectedRowInView_data();
    void selectedRowInView();
    void reloadKeepsFocusedFields();
    void focusFollowsTheToken();
    void appearanceRepaints();
    void screenshots();
};

// Reads the list without showing the panel, then moves the clock and reads the same row widgets
// again. The rows must therefore be updated in place and not be replaced on a tick.
void TestPanelViews::dayListToday()
{
    PanelViewFixture f;
    f.settle();
    QWidget *list = f.dayList();
    QVERIFY(f.find<QWidget>(u"columnHeaders"_s)->isVisibleTo(list));
    QStringList captions;
    for (QLabel *label : f.find<QWidget>(u"columnHeaders"_s)->findChildren<QLabel *>())
        captions << label->text();
    QCOMPARE(captions, (QStringList{u"Nr"_s, u"Aufgabe"_s, u"Ist / Plan"_s, u"Status"_s}));
    // The name belongs to the container. A label with the same name would be the wrong match for
    // lookups by name.
    QVERIFY(f.find<QLabel>(u"columnHeaders"_s) == nullptr);
    // The capitals come from the font, so the texts compared above stay in mixed case.
    QCOMPARE(f.find<QWidget>(u"columnHeaders"_s)->findChild<QLabel *>()->font().capitalization(), QFont::AllUppercase);
    QCOMPARE(textOf(list, u"headerText"_s), u"Mi, 5. Mär"_s);

    const QList<DayRowWidget *> rows = f.visible<DayRowWidget>();
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[0]->findChild<KeyCap *>(u"number"_s)->label(), u"1"_s);
    QCOMPARE(textOf(rows[0], u"title"_s), u"Müller & Söhne · P00000007"_s);
    QCOMPARE(textOf(rows[0], u"main"_s), u"Website Relaunch"_s);
    QCOMPARE(textOf(rows[0], u"detail"_s), u"Angebot schreiben"_s);
    // The first task is running, so its time has seconds; a paused row shows hours and minutes.
    QCOMPARE(textOf(rows[0], u"worked"_s), u"1:00:00"_s);
    // One hour worked against half an hour planned leaves 0:30 over. That hour was recorded
    // yesterday, so it counts here but not in the day's total in the footer.
    QCOMPARE(textOf(rows[1], u"plan"_s), u"Plan 0:30 · +0:30"_s);
    QCOMPARE(textOf(rows[2], u"title"_s), u"Freie Zeile"_s);
    QCOMPARE(textOf(rows[2], u"main"_s), u"Mails und Telefonate"_s);
    // Without a project the task text moves up to the main line, and the detail line stays empty
    // instead of repeating it.
    QCOMPARE(textOf(rows[2], u"detail"_s), QString());
    QCOMPARE(textOf(rows[3], u"title"_s), u"Huber KG"_s);
    QVERIFY(rows[0]->isSelected());
    QVERIFY(rows[0]->findChild<QWidget *>(u"pencil"_s));

    QWidget *footer = f.find<QWidget>(u"footer"_s);
    QCOMPARE(hintsOf(footer), (QStringList{u"↑ ↓ wählen"_s, u"↩ Start/Pause"_s, u"1–9 direkt"_s, u"t bearbeiten"_s,
                                           u"Strg+⌫ löschen"_s, u"⇧↩ schließen"_s}));
    QCOMPARE(textOf(footer, u"viewCaption"_s), u"Heute"_s);
    // Today's time comes from the running task alone. Its one hour is a whole billing step, so the
    // billed total below is the same.
    QCOMPARE(textOf(footer, u"viewTotal"_s), u"1:00"_s);
    QCOMPARE(textOf(footer, u"billedTotal"_s), u"1:00"_s);
    QVERIFY(f.find<QLabel>(u"plannedTotal"_s)->isVisibleTo(list));
    QCOMPARE(textOf(footer, u"plannedTotal"_s), u"2:30"_s);

    // The running time and the day's total follow the clock.
    f.advance(65s);
    f.settle();
    // 65 seconds more turn 1:00:00 into 1:01:05. The view total drops the seconds and says 1:01,
    // while the billed total is rounded up to the next step and jumps to 1:30.
    QCOMPARE(textOf(rows[0], u"worked"_s), u"1:01:05"_s);
    QCOMPARE(textOf(footer, u"viewTotal"_s), u"1:01"_s);
    QCOMPARE(textOf(footer, u"billedTotal"_s), u"1:30"_s);
}

// Covers the switch between the day's rows and the search results within the one list screen. The
// header and the column captions depend on the query, the footer does not.
void TestPanelViews::dayListSearching()
{
    PanelViewFixture f;
    f.settle();
    QWidget *list = f.dayList();
    f.search()->setText(u"dach"_s);
    f.settle();
    QCOMPARE(f.model->query(), u"dach"_s);
    // While searching, the header counts the projects found instead of naming the day.
    QCOMPARE(textOf(list, u"headerText"_s), u"1 von 3 Projekten"_s);
    QVERIFY(!f.find<QWidget>(u"columnHeaders"_s)->isVisibleTo(list));
    QVERIFY(f.find<QWidget>(u"searchResults"_s)->isVisibleTo(list));
    // The hints do not change while searching.
    QCOMPARE(hintsOf(f.find<QWidget>(u"footer"_s)).size(), 6);

    // Blanks only are no search.
    f.search()->setText(u"   "_s);
    f.settle();
    // The field still holds three blanks here, so the list has to judge the trimmed text and not
    // whether the field is empty.
    QVERIFY(f.find<QWidget>(u"columnHeaders"_s)->isVisibleTo(list));
    QCOMPARE(textOf(list, u"headerText"_s), u"Mi, 5. Mär"_s);
}

void TestPanelViews::dayListPastDay()
{
    PanelViewFixture f;
    // Shifted before the first settle(), so the list is drawn for yesterday without having been
    // drawn for today.
    f.model->shiftViewDay(-1);
    f.settle();
    QWidget *list = f.dayList();
    auto *header = f.find<PaletteLabel>(u"headerText"_s);
    QCOMPARE(header->text(), u"Di, 4. Mär"_s);
    // The warning colour and the heavier font tell the user that the day shown is not today.
    QCOMPARE(header->palette().color(QPalette::WindowText), Palette::warning());
    QCOMPARE(header->font().weight(), QFont::DemiBold);

    const QList<DayRowWidget *> rows = f.visible<DayRowWidget>();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(textOf(rows[0], u"main"_s), u"Umbau Halle 3"_s);
    // A line of a past day is neither running nor paused. The pill gets a fixed label, and with a
    // label on a line that does not run there is no indicator.
    QCOMPARE(rows[0]->findChild<StatusPill *>()->text(), u"offen"_s);
    QVERIFY(!rows[0]->findChild<StatusPill *>()->hasIndicator());
    QVERIFY(!rows[0]->findChild<QLabel *>(u"plan"_s)->isVisibleTo(rows[0]));

    QWidget *footer = f.find<QWidget>(u"footer"_s);
    // Starting, pausing and the digits do not apply to a past day, so their hints go and the one
    // for changing the day comes in.
    QCOMPARE(hintsOf(footer), (QStringList{u"↑ ↓ wählen"_s, u"t bearbeiten"_s, u"Strg+⌫ löschen"_s, u"← → Tag"_s}));
    QCOMPARE(textOf(footer, u"viewCaption"_s), u"Tag"_s);
    QCOMPARE(textOf(footer, u"viewTotal"_s), u"1:00"_s);
    QVERIFY(!f.find<QLabel>(u"plannedTotal"_s)->isVisibleTo(list));

    // A day without lines.
    f.model->shiftViewDay(-1);
    f.settle();
    // This text differs from the one for an empty list today, which invites the user to type a
    // customer or project.
    QCOMPARE(textOf(list, u"emptyText"_s), u"An diesem Tag wurde nichts erfasst."_s);
    QVERIFY(f.find<QWidget>(u"emptyText"_s)->isVisibleTo(list));
    QVERIFY(!f.find<QWidget>(u"columnHeaders"_s)->isVisibleTo(list));
    QCOMPARE(textOf(footer, u"viewTotal"_s), u"0:00"_s);
}

void TestPanelViews::dayListEmpty_data()
{
    QTest::addColumn<bool>("projects");
    QTest::addColumn<QString>("expected");
    QTest::newRow("with projects")
        << true << u"Keine offenen Aufgaben. Tippe einen Kunden, ein Projekt oder eine P-Nr. (mit „P“)."_s;
    // The folder is known only when the fixture exists, after this data function has run. The
    // placeholder stays in the text and is filled in by the test.
    QTest::newRow("no project list") << false << u"Keine Projektliste gefunden. Lege %1/Projekte.txt ab."_s;
}

void TestPanelViews::dayListEmpty()
{
    QFETCH(bool, projects);
    QFETCH(QString, expected);
    // Built with false, the fixture starts without open tasks, so the hint takes the place of the
    // rows.
    PanelViewFixture f(false);
    if (!projects) {
        // Written past the store, directly into the database. The store does not learn of it by
        // this call, so the reload that follows is needed.
        f.database->write([](SQLite::Database &db) { db.exec("UPDATE project SET imExport = 0"); });
        f.store->reload();
    }
    f.settle();
    // The hint names the real folder of the project list (here the test's data folder).
    QCOMPARE(textOf(f.dayList(), u"emptyText"_s), expected.contains(u"%1"_s) ? expected.arg(f.dir.path()) : expected);
    QVERIFY(!f.find<QWidget>(u"columnHeaders"_s)->isVisibleTo(f.dayList()));
}

void TestPanelViews::panelWidth_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("width");
    QTest::newRow("schmal") << QVariant(u"schmal"_s) << 600;
    QTest::newRow("standard") << QVariant(u"standard"_s) << 720;
    QTest::newRow("breit") << QVariant(u"breit"_s) << 880;
    // Nothing is written for this row, so the default width applies.
    QTest::newRow("missing") << QVariant() << 720;
    // The stored word is compared with its case. A value that is not one of the known words falls
    // back to 720 like a missing one.
    QTest::newRow("other case") << QVariant(u"Breit"_s) << 720;
}

void TestPanelViews::panelWidth()
{
    QFETCH(QVariant, stored);
    QFETCH(int, width);
    PanelViewFixture f;
    f.settle();
    // Written while the list is shown: the next redraw takes it.
    if (stored.isValid())
        f.preferences.stored.setValue(u"panelBreite"_s, stored);
    // The setting sends no signal of its own here. A tick of the clock causes the redraw that
    // reads it again.
    f.advance(1s);
    f.settle();
    QCOMPARE(f.root()->sizeHint().width(), width);
    f.search()->setText(u"dach"_s);
    f.settle();
    // With this query the first item is the matching project, and activating it opens the add
    // card, which follows the list's width.
    f.model->activate(f.model->items().constFirst());
    f.settle();
    QCOMPARE(f.root()->currentScreen()->objectName(), u"addCard"_s);
    QCOMPARE(f.root()->sizeHint().width(), width);
    // The cards keep their own widths.
    f.model->cancel();
    // Cancelling keeps the query, so it is cleared separately before the delete card is opened.
    f.model->setQuery(QString());
    f.model->setMode(PanelModel::DeleteMode{f.b});
    f.settle();
    QCOMPARE(f.root()->sizeHint().width(), 520);
}

// The narrow and the standard width put the totals on a second line, even with the four hints of a
// past day at 600 pixels. At 880 pixels those four and the totals share one line.
void TestPanelViews::footerFits_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<bool>("past");
    QTest::addColumn<bool>("oneLine");
    QTest::newRow("schmal, today") << u"schmal"_s << false << false;
    QTest::newRow("schmal, past day") << u"schmal"_s << true << false;
    QTest::newRow("standard, today") << u"standard"_s << false << false;
    QTest::newRow("breit, past day") << u"breit"_s << true << true;
}

// Every hint and the totals keep their natural size inside the footer; the totals sit below the hints at
// the trailing edge when both do not fit on one line.
void TestPanelViews::footerFits()
{
    QFETCH(QString, width);
    QFETCH(bool, past);
    QFETCH(bool, oneLine);
    PanelViewFixture f;
    f.preferences.stored.setValue(u"panelBreite"_s, width);
    // The panel must really be shown: hints and totals get their final positions only once the
    // footer is laid out at its true width.
    QVERIFY(f.showPanel());
    if (past)
        f.model->shiftViewDay(-1);
    f.settle();
    QWidget *footer = f.find<QWidget>(u"footer"_s);
    // What remains inside the footer's margins, 18 pixels at the sides and 12 above and below.
    // Touching the margin already counts as not fitting.
    const QRect inside = footer->rect().marginsRemoved(QMargins(18, 12, 18, 12));
    QList<QRect> hints;
    for (KeyHint *hint : footer->findChildren<KeyHint *>()) {
        if (!hint->isVisibleTo(footer))
            continue;
        const QRect at(hint->mapTo(footer, QPoint(0, 0)), hint->size());
        QVERIFY2(inside.contains(at), qPrintable(captionOf(hint)));
        // A layout short of room would squeeze the hint and cut its text. Comparing with the size
        // hint catches that even where the rectangle still lies inside.
        QCOMPARE(hint->size().width(), hint->sizeHint().width());
        // Each hint is compared with those before it, so each pair is checked once without a
        // second list.
        for (const QRect &other : std::as_const(hints))
            QVERIFY2(!other.intersects(at), qPrintable(captionOf(hint)));
        hints.append(at);
    }
    // Guards the loop above: if no hint were visible, it would have passed without checking
    // anything.
    QCOMPARE(hints.size(), past ? 4 : 6);
    QWidget *totals = f.find<QWidget>(u"totals"_s);
    const QRect totalsAt(totals->mapTo(footer, QPoint(0, 0)), totals->size());
    QVERIFY(inside.contains(totalsAt));
    QCOMPARE(totals->size().width(), totals->sizeHint().width());
    // Hints can wrap onto several lines, so the lowest bottom edge of them decides whether the
    // totals stand below.
    int hintsBottom = 0;
    for (const QRect &hint : std::as_const(hints))
        hintsBottom = std::max(hintsBottom, hint.bottom());
    QCOMPARE(totalsAt.top() > hintsBottom, !oneLine);
    // On a line of their own the totals must end at the right margin. Sharing the line, their
    // position depends on the hints and is not fixed here.
    if (!oneLine)
        QCOMPARE(totalsAt.right(), inside.right());
}

void TestPanelViews::rowTexts_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<std::optional<qint64>>("plan");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("past");
    QTest::addColumn<QString>("worked");
    QTest::addColumn<std::optional<QString>>("planLine");
    QTest::addColumn<bool>("overPlan");
    using P = std::optional<qint64>;
    using L = std::optional<QString>;
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds. The next row uses the same time paused and
    // shows 1:02, cutting the seconds off.
    QTest::newRow("running shows seconds") << 3725LL << P() << true << false << u"1:02:05"_s << L() << false;
    QTest::newRow("paused shows minutes") << 3725LL << P() << false << false << u"1:02"_s << L() << false;
    // 300 seconds below zero: the sign stands in front of the whole duration and not at one of its
    // parts.
    QTest::newRow("negative total") << -300LL << P() << false << false << u"-0:05"_s << L() << false;
    // 3659 seconds are 60 full minutes and 59 seconds. Whole minutes are compared, so 60 against
    // 60 is not over the plan; one second more makes 61 and gives +0:01.
    QTest::newRow("at the plan") << 3659LL << P(60) << false << false << u"1:00"_s << L(u"Plan 1:00"_s) << false;
    QTest::newRow("one minute over") << 3660LL << P(60) << false << false << u"1:01"_s << L(u"Plan 1:00 · +0:01"_s)
                                     << true;
    // 6000 seconds are 100 minutes, ten more than the plan of 90. The row shows seconds because it
    // runs, yet the plan line stays in minutes.
    QTest::newRow("over, running") << 6000LL << P(90) << true << false << u"1:40:00"_s << L(u"Plan 1:30 · +0:10"_s)
                                   << true;
    // The plan line is dropped for a past day, but the time is still drawn in the warning colour:
    // the two depend on different conditions.
    QTest::newRow("past day has no plan line") << 6000LL << P(90) << false << true << u"1:40"_s << L() << true;
}

void TestPanelViews::rowTexts()
{
    QFETCH(qint64, seconds);
    QFETCH(std::optional<qint64>, plan);
    QFETCH(bool, running);
    QFETCH(bool, past);
    QFETCH(QString, worked);
    QFETCH(std::optional<QString>, planLine);
    QFETCH(bool, overPlan);
    const Instant now = berlin(2025, 3, 5, 12, 0);
    const DayStore::Row row = makeRow(seconds, plan, running, now);
    // The static functions are checked first and the widget after them, so a failure shows whether
    // the text or its display is wrong.
    QCOMPARE(DayRowWidget::workedText(row, now), worked);
    QCOMPARE(DayRowWidget::planText(row, now, past), planLine);

    DayRowWidget view(true);
    view.setRow(row, 1, false, now, past);
    auto *workedLabel = view.findChild<PaletteLabel *>(u"worked"_s);
    QCOMPARE(workedLabel->text(), worked);
    // Being over the plan outranks running, so a running row over its plan is drawn in the warning
    // colour and not in the accent.
    const QColor expected = overPlan ? Palette::warning() : running ? Palette::accentText() : Palette::primaryText();
    QCOMPARE(workedLabel->palette().color(QPalette::WindowText), expected);
    QCOMPARE(view.findChild<QLabel *>(u"plan"_s)->isVisibleTo(&view), planLine.has_value());
}

// Reuses one widget for several rows in turn, as the list does. Each setRow() must therefore
// replace fill, border and number completely and leave nothing over from the row before.
void TestPanelViews::rowLook()
{
    const Instant now = berlin(2025, 3, 5, 12, 0);
    DayRowWidget view(true);
    // A selected running row keeps the running fill with the strong border.
    view.setRow(makeRow(60, std::nullopt, true, now), 1, true, now, false);
    QCOMPARE(view.fillColor(), Palette::accentFill());
    QCOMPARE(view.borderColor(), Palette::strongBorder());
    // Over its plan and selected: the warning fill with the strong border.
    view.setRow(makeRow(7200, 60, false, now), 2, true, now, false);
    // 7200 seconds are 120 minutes against a plan of 60. The plan decides the fill, the selection
    // only the border.
    QCOMPARE(view.fillColor(), Palette::warningFill());
    QCOMPARE(view.borderColor(), Palette::strongBorder());
    view.setRow(makeRow(60, std::nullopt, true, now), 2, false, now, false);
    // Running but not selected: the border is the weaker one, so a selected running row can still
    // be told apart.
    QCOMPARE(view.borderColor(), Palette::selectionBorder());
    view.setRow(makeRow(60, std::nullopt, false, now), 2, true, now, false);
    // Neither running nor over a plan, the row takes its fill from the selection alone.
    QCOMPARE(view.fillColor(), Palette::faintFill());

    // Rows 1 to 9 carry their digit; row 10 keeps an empty cell.
    auto *cap = view.findChild<KeyCap *>(u"number"_s);
    view.setRow(makeRow(60, std::nullopt, false, now), 9, false, now, false);
    QCOMPARE(cap->label(), u"9"_s);
    QVERIFY(cap->isVisibleTo(&view));
    view.setRow(makeRow(60, std::nullopt, false, now), 10, false, now, false);
    // The digits reach rows 1 to 9. Beyond that the cap is hidden and not removed, so the same
    // widget can show a digit again for another row.
    QVERIFY(!cap->isVisibleTo(&view));

    // Search results draw rows without the pencil.
    DayRowWidget plain(false);
    QVERIFY(!plain.findChild<QWidget *>(u"pencil"_s));
    // The tooltip names the key for the same action, which matches the hint "t bearbeiten" in the
    // footer.
    QCOMPARE(view.findChild<QWidget *>(u"pencil"_s)->toolTip(), u"Bearbeiten (t)"_s);
}

void TestPanelViews::statusPill_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<std::optional<QString>>("label");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("indicator");
    using L = std::optional<QString>;
    // The two inputs are independent: a label replaces the text, and the indicator shows for a
    // running row or for one without a label. A label on a row that does not run is the one case
    // without it.
    QTest::newRow("running") << true << L() << u"läuft"_s << true;
    QTest::newRow("running with label") << true << L(u"erledigt"_s) << u"erledigt"_s << true;
    QTest::newRow("label") << false << L(u"offen"_s) << u"offen"_s << false;
    QTest::newRow("paused") << false << L() << u"pausiert"_s << true;
}

void TestPanelViews::statusPill()
{
    QFETCH(bool, running);
    QFETCH(std::optional<QString>, label);
    QFETCH(QString, text);
    QFETCH(bool, indicator);
    StatusPill pill;
    pill.setState(running, label);
    QCOMPARE(pill.text(), text);
    QCOMPARE(pill.hasIndicator(), indicator);
    // The pill needs more than the bare text width plus 17 pixels. The bound is a minimum, so it
    // holds for whatever font the platform chooses.
    QVERIFY(pill.sizeHint().width() > pill.fontMetrics().horizontalAdvance(text) + 17);
}

// Uses a shown panel, because it also checks that clicking rows does not take the keyboard from
// the search field.
void TestPanelViews::rowClicks()
{
    PanelViewFixture f;
    QVERIFY(f.showPanel());
    f.settle();
    QList<DayRowWidget *> rows = f.visible<DayRowWidget>();
    // The focus reaches the field a moment after the panel is shown. Without waiting, the later
    // focus checks could fail for that reason alone.
    QTRY_COMPARE(QApplication::focusWidget(), f.search());
    // A click on a paused task selects and starts it; a second click pauses it.
    click(rows[2]);
    // The click changes the model at once; settling brings the rows up to date before the next
    // click on the same widget.
    f.settle();
    QCOMPARE(f.model->selection(), 2);
    QCOMPARE(f.runningTask(), f.c);
    // The search field keeps the keyboard.
    QCOMPARE(QApplication::focusWidget(), f.search());
    click(rows[2]);
    f.settle();
    QCOMPARE(f.runningTask(), QString());

    // The pencil of the fourth row selects it and opens its edit card, without toggling it.
    auto *pencil = rows[3]->findChild<QAbstractButton *>(u"pencil"_s);
    click(pencil);
    f.settle();
    QCOMPARE(f.model->selection(), 3);
    QCOMPARE(f.model->mode(), Mode(PanelModel::CorrectMode{f.d}));
    // Nothing was running before the click. If the pencil passed its click on to the row, the
    // fourth task would be running now.
    QCOMPARE(f.runningTask(), QString());
    f.model->cancel();

    // On a past day a click only selects.
    f.model->shiftViewDay(-1);
    f.settle();
    // The list is taken anew, because another day has other rows and some of the old widgets may
    // be hidden.
    rows = f.visible<DayRowWidget>();
    // Moves the selection away from the first row. Otherwise the check for 0 below would hold even
    // if the click did nothing.
    f.model->setSelection(5);
    click(rows[0]);
    f.settle();
    QCOMPARE(f.model->selection(), 0);
    QCOMPARE(f.runningTask(), QString());
}

// Walks through several queries on one panel, since the row widgets are shared between them. The
// marks of one query must not linger in the next.
void TestPanelViews::searchResults()
{
    PanelViewFixture f;
    // A past free line: customer Intern, no project.
    const QString intern = f.addTask(u"Intern"_s, u"Mails"_s);
    f.store->start(intern);
    f.advance(20min);
    // Completing the task takes it off the open rows, so the search finds it as a past entry. The
    // texts carry neither number nor project, which makes it a free line.
    f.store->completeTask(intern, Texte{std::nullopt, u"Intern"_s, QString(), u"Mails"_s}, std::nullopt, std::nullopt);
    QVERIFY(f.showPanel());

    // One letter that occurs in open tasks as well as in projects brings up both kinds in one
    // result.
    f.search()->setText(u"u"_s);
    f.settle();
    auto *results = f.find<SearchResults>(u"searchResults"_s);
    QStringList kinds;
    for (QWidget *row : shownRows(results))
        kinds << row->objectName();
    QVERIFY(kinds.contains(u"dayRow"_s));
    QVERIFY(kinds.contains(u"projectSuggestion"_s));
    // The offer to create a free line comes after the matches, so it does not push a real match
    // away from the top.
    QCOMPARE(kinds.constLast(), u"freeLine"_s);

    // The booked project P00000001 (recorded yesterday) shows the clock; P00000003 never booked does not.
    f.search()->setText(u"umbau"_s);
    f.settle();
    // Searched by kind and not by position, because this query also finds the open task of the
    // same project above the suggestion.
    QWidget *umbau = nullptr;
    for (QWidget *row : shownRows(results)) {
        if (row->objectName() == u"projectSuggestion"_s)
            umbau = row;
    }
    QVERIFY(umbau);
    QVERIFY(umbau->findChild<QWidget *>(u"bookedMark"_s)->isVisibleTo(umbau));
    QCOMPARE(umbau->findChild<QWidget *>(u"bookedMark"_s)->toolTip(), u"Schon gebucht"_s);
    QCOMPARE(textOf(umbau, u"second"_s), u"Kunde: Straße GmbH"_s);
    f.search()->setText(u"dach"_s);
    f.settle();
    QWidget *dach = shownRows(results).constFirst();
    QCOMPARE(dach->objectName(), u"projectSuggestion"_s);
    QVERIFY(!dach->findChild<QWidget *>(u"bookedMark"_s)->isVisibleTo(dach));
    // Only the selected suggestion shows the return key cap.
    QVERIFY(dach->findChild<QWidget *>(u"returnCap"_s)->isVisibleTo(dach));
    QWidget *free = shownRows(results).constLast();
    // The free line quotes the query as typed.
    QCOMPARE(textOf(free, u"title"_s), u"Freie Zeile „dach“ anlegen"_s);
    QVERIFY(!free->findChild<QWidget *>(u"returnCap"_s)->isVisibleTo(free));

    // A past entry without a project shows its customer and "Ohne Projekt", always with the clock.
    f.search()->setText(u"intern"_s);
    f.settle();
    QWidget *past = nullptr;
    for (QWidget *row : shownRows(results)) {
        if (row->objectName() == u"pastFree"_s)
            past = row;
    }
    QVERIFY(past);
    QCOMPARE(past->findChild<HighlightedTitle *>()->accessibleName(), u"Intern"_s);
    QCOMPARE(textOf(past, u"second"_s), u"Ohne Projekt"_s);
    // An entry like this exists only because time was recorded for it, so the clock needs no
    // condition.
    QVERIFY(past->findChild<QWidget *>(u"bookedMark"_s)->isVisibleTo(past));

    // The row widgets are reused from keystroke to keystroke.
    const QList<QWidget *> before = shownRows(results);
    f.search()->setText(u"inter"_s);
    f.settle();
    // Compares the widgets' addresses, not their contents. Both queries find the same rows, so the
    // same widgets must come back in the same order.
    QVERIFY(shownRows(results) == before);

    // A click on the free line selects it and opens the add card.
    click(shownRows(results).constLast());
    f.settle();
    // The pointer leads into the model's current mode and is good only until that mode changes, so
    // it is read at once.
    const auto *add = std::get_if<PanelModel::AddMode>(&f.model->mode());
    QVERIFY(add);
    QVERIFY(std::holds_alternative<PanelModel::FreeTarget>(add->target));
    // The free line is the last row. The count still works though the add card now covers the
    // list, because visibility is asked relative to the results widget.
    QCOMPARE(f.model->selection(), shownRows(results).size() - 1);
}

void TestPanelViews::preparedRowsStayHidden()
{
    // The rows made ahead of the first search, in idle time, show nothing until a search shows them.
    PanelViewFixture f;
    QVERIFY(f.showPanel());
    // A short wait that leaves the event loop idle, which is when the rows are made ahead.
    f.settle(20);
    auto *results = f.find<SearchResults>(u"searchResults"_s);
    // findChildren() also returns hidden widgets, so this counts the prepared rows. More than one
    // must exist before the user has typed anything.
    QVERIFY(results->findChildren<QWidget *>(u"projectSuggestion"_s).size() > 1);
    QVERIFY(!results->isVisibleTo(f.panel()));
    // Only what the results held before any search: the open tasks of the empty query.
    for (const QWidget *row : shownRows(results))
        QCOMPARE(row->objectName(), u"dayRow"_s);
    f.search()->setText(u"dach"_s);
    f.settle();
    QCOMPARE(shownRows(results).size(), 2); // the project and the free line
}

void TestPanelViews::prepareKeepsTheShownRows_data()
{
    // Each query brings up a different mix of row kinds and marks, so that preparing is tried
    // against each of them.
    QTest::addColumn<QString>("query");
    QTest::newRow("rows and suggestions") << u"u"_s;
    QTest::newRow("one project") << u"dach"_s;
    QTest::newRow("booked project") << u"umbau"_s;
    QTest::newRow("past free line") << u"intern"_s;
    QTest::newRow("nothing but the free line") << u"xq"_s;
}

void TestPanelViews::prepareKeepsTheShownRows()
{
    // Preparing again while a search shows its rows changes none of them, and the next keystroke shows what a
    // panel that was never prepared would.
    QFETCH(QString, query);
    PanelViewFixture f;
    const QString intern = f.addTask(u"Intern"_s, u"Mails"_s);
    f.store->start(intern);
    f.advance(20min);
    f.store->completeTask(intern, Texte{std::nullopt, u"Intern"_s, QString(), u"Mails"_s}, std::nullopt, std::nullopt);
    QVERIFY(f.showPanel());
    f.search()->setText(query);
    f.settle();
    auto *results = f.find<SearchResults>(u"searchResults"_s);
    // Taken as text and not as widgets: prepare() may exchange or add widgets as long as the user
    // reads the same rows.
    const QStringList shown = describeRows(results);
    QVERIFY(!shown.isEmpty());
    // Called by hand while rows are in use. It must leave the rows on display alone and not take
    // one of them as a spare.
    results->prepare();
    QCOMPARE(describeRows(results), shown);
    // One letter more and back again makes the rows be filled for other results and then refilled.
    // State left behind by prepare() would show up here.
    f.search()->setText(query + u"x"_s);
    f.settle();
    f.search()->setText(query);
    f.settle();
    QCOMPARE(describeRows(results), shown);

    // Built from the same model and store, but without a call to prepare(). It serves as the
    // reference for what the rows should say.
    SearchResults fresh(*f.model, *f.store, true);
    QCOMPARE(describeRows(&fresh), shown);
}

void TestPanelViews::highlight_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QList<FuzzySearch::HighlightRange>>("ranges");
    using R = QList<FuzzySearch::HighlightRange>;
    // Ranges are start and length. "dach" marks 0 to 3 and "und" marks 5 to 7; the second "Dach",
    // at 9, stays unmarked because each query word is used once.
    QTest::newRow("each word once") << u"Dach und Dach"_s << u"dach und"_s << R{{0, 4}, {5, 3}};
    QTest::newRow("case and umlaut") << u"Müller Bau"_s << u"muller"_s << R{{0, 6}};
    // Seven letters of the query match six in the title. The range is counted in the title, where
    // the sharp s is one character.
    QTest::newRow("sharp s read as ss") << u"Straße GmbH"_s << u"strasse"_s << R{{0, 6}};
    QTest::newRow("part of a word") << u"Umbau Halle 3"_s << u"hal"_s << R{{6, 3}};
    // Separators leave no words behind, so there is nothing to mark.
    QTest::newRow("separators only") << u"Dach"_s << u"· ·"_s << R{};
    QTest::newRow("no occurrence") << u"Dach"_s << u"xyz"_s << R{};
    // The umlaut is written here as "u" and a combining mark, two code units. The range takes the
    // mark along and is 3 long for a query of 2, or the highlight would split the letter.
    QTest::newRow("combining mark stays with its letter") << u"Mu\u0308ller"_s << u"mu"_s << R{{0, 3}};
}

void TestPanelViews::highlight()
{
    QFETCH(QString, title);
    QFETCH(QString, query);
    QFETCH(QList<FuzzySearch::HighlightRange>, ranges);
    QCOMPARE(FuzzySearch::highlightMatches(title, FuzzySearch::words(query)), ranges);
}

void TestPanelViews::addCard_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("focused");
    QTest::newRow("project with a customer")
        << u"project-P00000003"_s << u"Neue Aufgabe · Huber KG · P00000003"_s << u"aufgabe"_s;
    QTest::newRow("free line") << u"free"_s << u"Neue Aufgabe · freie Zeile"_s << u"kunde"_s;
}

void TestPanelViews::addCard()
{
    QFETCH(QString, item);
    QFETCH(QString, heading);
    QFETCH(QString, focused);
    PanelViewFixture f;
    QVERIFY(f.showPanel());
    // Typed key by key, so that the text takes the user's way from the search field into the
    // model.
    QTest::keyClicks(f.search(), u"dach"_s);
    f.settle();
    const QList<PanelModel::Item> items = f.model->items();
    // Found by its id, so the test does not depend on the order in which the results are listed.
    const auto it =
        std::find_if(items.begin(), items.end(), [&](const auto &i) { return PanelModel::itemId(i) == item; });
    QVERIFY(it != items.end());
    f.model->setSelection(it - items.begin());
    // Sent to whatever has the focus, not to the search field by name. The key has to work where
    // the user would really be typing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    f.settle();
    auto *card = qobject_cast<AddCard *>(f.root()->currentScreen());
    QVERIFY(card);
    QCOMPARE(textOf(card, u"heading"_s), heading);
    QCOMPARE(card->findChild<QLabel *>(u"heading"_s)->font().capitalization(), QFont::AllUppercase);
    // The card repeats the query and the count, so the user still sees what the chosen item was
    // picked from.
    QCOMPARE(textOf(card, u"query"_s), u"dach"_s);
    QCOMPARE(textOf(card, u"count"_s), u"1 von 3 Projekten"_s);

    // The chosen item is drawn selected whatever the selection says, and clicks do nothing.
    auto *results = card->findChild<SearchResults *>();
    const qsizetype at = it - items.begin();
    // Moves the model's selection elsewhere on purpose. For the project this is its own place, so
    // the free line is the case that tells the two apart.
    f.model->setSelection(0);
    f.settle();
    for (qsizetype i = 0; i < shownRows(results).size(); ++i) {
        QWidget *row = shownRows(results)[i];
        // The two kinds of row are different classes, and the object name decides the cast. This
        // query brings up no other kind; one would have to be handled here first.
        const bool selected = row->objectName() == u"freeLine"_s
                                  ? static_cast<FreeLineRow *>(row)->isSelected()
                                  : static_cast<ProjectSuggestionRow *>(row)->isSelected();
        QCOMPARE(selected, i == at);
    }
    click(shownRows(results).constFirst());
    f.settle();
    // If the rows here reacted to a click, the mode or its target could change under a form that
    // is being filled in.
    QVERIFY(std::holds_alternative<PanelModel::AddMode>(f.model->mode()));

    // The focus goes to the task text when the customer is prefilled, else to the customer.
    QTRY_VERIFY(QApplication::focusWidget() && formFieldOf(QApplication::focusWidget()));
    // The wait above has made sure that a form field has the focus, so the optional can be read
    // without another check.
    const TaskForm::Field field = *formFieldOf(QApplication::focusWidget());
    QCOMPARE(field == TaskForm::Field::aufgabe ? u"aufgabe"_s
             : field == TaskForm::Field::kunde ? u"kunde"_s
                                               : u"?"_s,
             focused);
    // Editing the customer does not change the heading.
    QTest::keyClicks(fieldsOf(card)->input(TaskForm::Field::kunde), u"X"_s);
    f.settle();
    // The heading names the item that was chosen and is not built from the fields, which the user
    // may change freely.
    QCOMPARE(textOf(card, u"heading"_s), heading);
}

void TestPanelViews::addCardButtons()
{
    PanelViewFixture f;
    QVERIFY(f.showPanel());
    auto *card = f.openFreeLineCard(u"Neue Sache"_s);
    QVERIFY(card);
    auto *add = card->findChild<DialogButton *>(u"confirm"_s);
    // Without a customer the card stays and flags it.
    click(add);
    f.settle();
    QVERIFY(std::holds_alternative<PanelModel::AddMode>(f.model->mode()));
    // The refused card names the missing field, and what was typed elsewhere stays. The second
    // click succeeds with just the customer added.
    QCOMPARE(captionOf(fieldsOf(card), TaskForm::Field::kunde), u"Kunde · Pflichtfeld"_s);
    QTest::keyClicks(fieldsOf(card)->input(TaskForm::Field::kunde), u"Neukunde"_s);
    click(add);
    f.settle();
    QCOMPARE(f.model->mode(), Mode(PanelModel::ListMode{}));
    QCOMPARE(f.root()->currentScreen(), f.dayList());
    // The text typed as the query has become the task's text, and the new task stands at the end
    // of the rows.
    QCOMPARE(f.store->rows().constLast().texte.aufgabe, u"Neue Sache"_s);
    // Adding uses the query up. Cancelling below keeps it, so that the user can go on with the
    // search.
    QCOMPARE(f.search()->text(), QString());
    // The list takes the focus back into its search field.
    QTRY_COMPARE(QApplication::focusWidget(), f.search());

    f.search()->setText(u"dach"_s);
    f.settle();
    f.model->activate(f.model->items().constFirst());
    f.settle();
    click(f.root()->currentScreen()->findChild<DialogButton *>(u"cancel"_s));
    f.settle();
    QCOMPARE(f.model->mode(), Mode(PanelModel::ListMode{}));
    QCOMPARE(f.search()->text(), u"dach"_s);
}

void TestPanelViews::dialogButtons()
{
    // Fixes the light look, because the red and the white below are compared as plain numbers.
    useAppearance(false);
    int clicked = 0;
    DialogButton cancel(u"Abbrechen"_s, u"esc"_s, false, Palette::accent, [&] { ++clicked; });
    // Both buttons run their actions synchronously into one counter, so two clicks must give 2.
    DialogButton remove(u"Löschen"_s, u"↩"_s, true, ViewStyle::systemRed, [&] { ++clicked; });
    // A secondary button ignores its fill.
    QCOMPARE(cancel.fillColor(), Palette::keyCapBackground());
    QCOMPARE(cancel.findChild<PaletteLabel *>()->palette().color(QPalette::WindowText), Palette::primaryText());
    QCOMPARE(remove.fillColor(), QColor(255, 59, 48));
    QCOMPARE(remove.findChild<PaletteLabel *>()->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    QCOMPARE(remove.findChild<KeyCap *>()->label(), u"↩"_s);
    QCOMPARE(cancel.sizeHint().height(), 36);
    // A button that took the focus on a click would take the keyboard away from the form fields
    // and the card's own keys.
    QCOMPARE(cancel.focusPolicy(), Qt::NoFocus);
    click(&cancel);
    click(&remove);
    QCOMPARE(clicked, 2);
}

void TestPanelViews::deleteCard_data()
{
    QTest::addColumn<bool>("pastLine");
    QTest::addColumn<bool>("withTime");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("message");
    // Deleting a task takes the time of all its days along, whereas deleting a day's line takes
    // that day only. The messages spell this out, with the time that would be lost.
    QTest::newRow("task row") << false << true << u"Aufgabe löschen?"_s << u"Straße GmbH · P00000001 · Umbau Halle 3"_s
                              << u"Die Aufgabe und ihre gesamte erfasste Zeit (1:00) werden gelöscht und fehlen im "
                                 u"Export. Das lässt sich nicht rückgängig machen."_s;
    QTest::newRow("day line") << true << true << u"Tageszeile löschen?"_s
                              << u"Straße GmbH · P00000001 · Umbau Halle 3"_s
                              << u"Die Zeit dieses Tages (1:00) wird gelöscht und fehlt im Export. Die Aufgabe bleibt. "
                                 u"Das lässt sich nicht rückgängig machen."_s;
    QTest::newRow("no time yet") << false << false << u"Aufgabe löschen?"_s << u"Freie Zeile · Mails und Telefonate"_s
                                 << u"Für diese Aufgabe ist noch keine Zeit erfasst."_s;
}

void TestPanelViews::deleteCard()
{
    QFETCH(bool, pastLine);
    QFETCH(bool, withTime);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(QString, message);
    PanelViewFixture f;
    QVERIFY(f.showPanel());
    if (pastLine)
        f.model->shiftViewDay(-1);
    // A line of a past day has an id of its own and is taken from the rows on view. For today the
    // second task has an hour recorded and the third has none.
    const QString rowId = pastLine ? f.model->visibleRows().constFirst().id : withTime ? f.b : f.c;
    f.model->setMode(PanelModel::DeleteMode{rowId});
    f.settle();
    auto *card = qobject_cast<DeleteCard *>(f.root()->currentScreen());
    QVERIFY(card);
    QCOMPARE(textOf(card, u"title"_s), title);
    QCOMPARE(textOf(card, u"subtitle"_s), subtitle);
    QCOMPARE(textOf(card, u"message"_s), message);
    // The warning colour is kept for the cases in which recorded time would be lost.
    QCOMPARE(card->findChild<PaletteLabel *>(u"message"_s)->palette().color(QPalette::WindowText),
             withTime ? Palette::warning() : Palette::secondaryText());
    QCOMPARE(f.root()->sizeHint().width(), 520);

    click(card->findChild<DialogButton *>(u"confirm"_s));
    f.settle();
    QCOMPARE(f.model->mode(), Mode(PanelModel::ListMode{}));
    // The second task disappears only when it was itself deleted. It survives the removal of its
    // line for one day, and the removal of the third task.
    QCOMPARE(f.taskRow(f.b).has_value(), pastLine || !withTime);
    // The day had this one line, so nothing may be left of it.
    if (pastLine)
        QVERIFY(f.model->visibleRows().isEmpty());
}

// Follows a rejected form: the commit marks the fields, the card shows the marks, and typing into
// one field clears that field's mark alone.
void TestPanelViews::formFlags()
{
    PanelViewFixture f;
    QVERIFY(f.showPanel());
    f.model->beginCorrect(*f.taskRow(f.d));
    TaskForm form = f.model->form();
    form.kunde.clear();
    form.plan = u"viel"_s;
    f.model->setForm(form);
    // An empty customer and an unreadable plan make the commit fail. The mode stays, and the
    // faulty fields are noted in the form, where the card reads them.
    f.model->commitCorrect();
    f.settle();
    auto *card = qobject_cast<TaskEditCard *>(f.root()->currentScreen());
    QVERIFY(card);
    TaskFormFields *fields = fieldsOf(card);
    QCOMPARE(captionOf(fields, TaskForm::Field::kunde), u"Kunde · Pflichtfeld"_s);
    QCOMPARE(captionColorOf(fields, TaskForm::Field::kunde), Palette::warning());
    QCOMPARE(borderColorOf(fields, TaskForm::Field::kunde), Palette::warning());
    // The optional plan turns to the warning colour without the suffix.
    QCOMPARE(captionOf(fields, TaskForm::Field::plan), u"Plan-Zeit (h:mm)"_s);
    QCOMPARE(captionColorOf(fields, TaskForm::Field::plan), Palette::warning());
    QCOMPARE(borderColorOf(fields, TaskForm::Field::plan), Palette::warning());
    // The flag goes with the first character typed; focused, the border is the accent.
    QWidget *kunde = fields->input(TaskForm::Field::kunde);
    kunde->setFocus();
    QTest::keyClicks(kunde, u"H"_s);
    f.settle();
    QCOMPARE(captionOf(fields, TaskForm::Field::kunde), u"Kunde"_s);
    QCOMPARE(captionColorOf(fields, TaskForm::Field::kunde), Palette::secondaryText());
    // Checked with the focus in the field. The next line looks at a field without focus or mark
    // and gets the ordinary border.
    QCOMPARE(borderColorOf(fields, TaskForm::Field::kunde), Palette::accent());
    QCOMPARE(borderColorOf(fields, TaskForm::Field::projekt), Palette::fieldBorder());
    // The plan was not touched and is still unreadable, so its mark must outlast the correction of
    // another field.
    QVERIFY(f.model->form().invalid.contains(TaskForm::Field::plan));
    QCOMPARE(f.model->form().kunde, u"H"_s);
}

// The task field is two lines high at first, grows with its text up to four lines and scrolls only beyond.
void TestPanelViews::taskFieldGrows()
{
    PanelViewFixture f;
    QVERIFY(f.showPanel());
    AddCard *card = f.openFreeLineCard(u"Neue Zeile"_s);
    QVERIFY(card);
    auto *field = card->findChild<GrowingTextEdit *>();
    QVERIFY(field);
    QList<int> heights;
    QStringList lines;
    for (int count = 1; count <= 5; ++count) {
        lines.append(u"Zeile %1"_s.arg(count));
        field->setPlainText(lines.join(u'\n'));
        f.settle();
        // The field asks for its new height first and gets it from the layout later, hence the
        // polling.
        QTRY_COMPARE(field->height(), field->sizeHint().height());
        heights.append(field->height());
        const bool scrolls = field->verticalScrollBar()->maximum() > 0;
        // A range above zero means that text is out of sight. At four lines it must still be zero,
        // or the field would scroll before it has to.
        QVERIFY2(scrolls == (count > 4), qPrintable(u"%1 lines"_s.arg(count)));
        QTRY_COMPARE(field->verticalScrollBar()->isVisible(), count > 4);
    }
    QCOMPARE(heights[0], heights[1]);
    QVERIFY(heights[2] > heights[1]);
    QVERIFY(heights[3] > heights[2]);
    QCOMPARE(heights[4], heights[3]);
}

void TestPanelViews::leavingTheNumberCompletes()
{
    PanelViewFixture f;
    QVERIFY(f.showPanel());
    auto *card = f.openFreeLineCard(u"Neue Sache"_s);
    QVERIFY(card);
    TaskForm form = f.model->form();
    // Marks the customer by hand, so the test can see that filling in the field by completion
    // clears the mark as typing does.
    form.invalid.insert(TaskForm::Field::kunde);
    f.model->setForm(form);
    f.settle();
    QWidget *nr = fieldsOf(card)->input(TaskForm::Field::nr);
    nr->setFocus();
    QTest::keyClicks(nr, u"p00000003"_s);
    // Tab moves the focus on, and leaving the field is what starts the completion. The number is
    // also put into its upper-case form.
    QTest::keyClick(nr, Qt::Key_Tab);
    f.settle();
    QCOMPARE(f.model->form().nr, u"P00000003"_s);
    QCOMPARE(f.model->form().kunde, u"Huber KG"_s);
    QCOMPARE(f.model->form().projekt, u"Dachsanierung"_s);
    QVERIFY(!f.model->form().invalid.contains(TaskForm::Field::kunde));
    // The form in the model and the text in the widget are checked separately, since completion
    // writes the form and the field has to follow.
    QCOMPARE(qobject_cast<QLineEdit *>(fieldsOf(card)->input(TaskForm::Field::kunde))->text(), u"Huber KG"_s);
    QCOMPARE(formFieldOf(QApplication::focusWidget()), TaskForm::Field::kunde);

    // Cancelled while the number has the focus: the form stays as typed.
    TaskForm typed = f.model->form();
    typed.nr = u"p00000001"_s;
    typed.kunde.clear();
    typed.projekt.clear();
    f.model->setForm(typed);
    f.settle();
    // Escape removes the card while the number has the focus, so the field loses it on the way
    // out. That must not count as leaving the field.
    nr->setFocus();
    QTest::keyClick(nr, Qt::Key_Escape);
    f.settle();
    QCOMPARE(f.model->mode(), Mode(PanelModel::ListMode{}));
    // A completion would have turned the number to upper case and filled in a customer; both are
    // as they were set.
    QCOMPARE(f.model->form().nr, u"p00000001"_s);
    QCOMPARE(f.model->form().kunde, QString());
}

void TestPanelViews::timeSteps_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("expected");
    // 10 minus 15 would be negative and stops at zero.
    QTest::newRow("down to zero") << u"0:10"_s << -15 << u"0:00"_s;
    QTest::newRow("zero stays") << u"0:00"_s << -15 << u"0:00"_s;
    // Text that cannot be read counts as zero, so one step up gives 0:15 and the field is usable
    // again.
    QTest::newRow("unreadable up") << u"viel"_s << 15 << u"0:15"_s;
    // Different ways of writing are read, and the result comes out as hours and minutes: 90 + 15 =
    // 105 minutes, or 1:45.
    QTest::newRow("minutes") << u"90m"_s << 15 << u"1:45"_s;
    // Read with a decimal comma: one and a half hours are 90 minutes, less 15 makes 75, or 1:15.
    QTest::newRow("decimal hours") << u"1,5"_s << -15 << u"1:15"_s;
}

void TestPanelViews::timeSteps()
{
    QFETCH(QString, time);
    QFETCH(int, step);
    QFETCH(QString, expected);
    // A local form stands in for the model. The field gets one function to read it and one to
    // write it, so it can be tested without a panel. The form is declared first because both
    // functions refer to it.
    TaskForm form;
    form.time = time;
    form.invalid.insert(TaskForm::Field::time);
    TaskTimeField field(u"Ist-Zeit gesamt (h:mm)"_s,
                        {[&] { return form; }, [&](const TaskForm &changed) { form = changed; }});
    QCOMPARE(field.findChild<PaletteLabel *>(u"timeCaption"_s)->palette().color(QPalette::WindowText),
             Palette::warning());
    auto *minus = field.findChild<QAbstractButton *>(u"timeMinus"_s);
    click(step < 0 ? minus : field.findChild<QAbstractButton *>(u"timePlus"_s));
    QCOMPARE(form.time, expected);
    // A step leaves a readable time, so the mark set above goes, even where the value itself
    // stayed at zero.
    QVERIFY(form.invalid.isEmpty());
    // The buttons change the form, not the text in the field. The text follows only with this
    // call, which the panel otherwise makes when it refreshes.
    field.refresh();
    QCOMPARE(field.input()->text(), expected);
    // The border is the accent colour though the field was not shown and has no focus: this field
    // differs from the ordinary ones in that.
    QCOMPARE(field.findChild<FieldBox *>()->borderColor(), Palette::accent());
    QCOMPARE(minus->text(), u"−15"_s);
    // The sign on the button says little when read aloud, so the accessible name spells the step
    // out.
    QCOMPARE(minus->accessibleName(), u"15 Minuten weniger"_s);
}

void TestPanelViews::editCards()
{
    PanelViewFixture f;
    QVERIFY(f.showPanel());

    // Close card: the task text takes the focus; the arrows leave the time alone until the time field has it.
    f.model->beginClose(*f.taskRow(f.b));
    f.settle();
    auto *close = qobject_cast<TaskEditCard *>(f.root()->currentScreen());
    QVERIFY(close);
    QCOMPARE(textOf(close, u"title"_s), u"Aufgabe schließen"_s);
    QCOMPARE(textOf(close, u"subtitle"_s), u"Die Aufgabe ist danach erledigt und lässt sich nicht mehr starten."_s);
    QCOMPARE(close->findChild<PaletteLabel *>(u"timeCaption"_s)->text(), u"Ist-Zeit gesamt (h:mm)"_s);
    QCOMPARE(textOf(close, u"planValue"_s), u"0:30"_s);
    // This task's hour was recorded yesterday, so nothing of it is billed today until the total is
    // raised.
    QCOMPARE(textOf(close, u"billedToday"_s), u"0:00"_s);
    // The plan is shown as a plain value on this card; the form still has the field but hides it.
    QVERIFY(!fieldsOf(close)->input(TaskForm::Field::plan)->isVisibleTo(close));
    QTRY_COMPARE(formFieldOf(QApplication::focusWidget()), TaskForm::Field::aufgabe);
    auto *closeTime = close->findChild<TaskTimeField *>()->input();
    const QString closeTotal = closeTime->text();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    f.settle();
    // In the task text the arrow belongs to the caret. Were it to step the time from there, the
    // user would change the total without noticing.
    QCOMPARE(closeTime->text(), closeTotal);
    closeTime->setFocus();
    QTest::keyClick(closeTime, Qt::Key_Up);
    f.settle();
    QVERIFY(closeTime->text() != closeTotal);
    // Typing a higher total shows its billed share of today at once.
    close->findChild<TaskTimeField *>()->input()->selectAll();
    QTest::keyClicks(close->findChild<TaskTimeField *>()->input(), u"1:20"_s);
    f.settle();
    // 1:20 is 20 minutes above the recorded hour. The extra counts for today and is rounded up to
    // 0:30.
    QCOMPARE(textOf(close, u"billedToday"_s), u"0:30"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    f.settle();
    // Stepping starts from what was typed, not from the recorded total: 1:20 + 0:15 = 1:35.
    QCOMPARE(close->findChild<TaskTimeField *>()->input()->text(), u"1:35"_s);
    click(close->findChild<DialogButton *>(u"cancel"_s));
    f.settle();
    QCOMPARE(f.model->mode(), Mode(PanelModel::ListMode{}));

    // Task edit card: the time field takes the focus; the subtitle follows the clock.
    f.model->beginCorrect(*f.taskRow(f.a));
    f.settle();
    auto *edit = qobject_cast<TaskEditCard *>(f.root()->currentScreen());
    QVERIFY(edit);
    QCOMPARE(textOf(edit, u"title"_s), u"Aufgabe bearbeiten"_s);
    QCOMPARE(textOf(edit, u"subtitle"_s), u"läuft · heute 1:00 · gesamt 1:00"_s);
    QVERIFY(fieldsOf(edit)->input(TaskForm::Field::plan)->isVisibleTo(edit));
    auto *editTime = edit->findChild<TaskTimeField *>()->input();
    QTRY_COMPARE(QApplication::focusWidget(), editTime);
    const QString editTotal = editTime->text();
    QTest::keyClick(editTime, Qt::Key_Up);
    f.settle();
    QVERIFY(editTime->text() != editTotal);
    QTest::keyClick(editTime, Qt::Key_Down);
    f.settle();
    // One step up and one down must cancel out, without rounding the time to a multiple of the
    // step.
    QCOMPARE(editTime->text(), editTotal);
    // While the card is open the clock goes on. The subtitle must follow, but the card must not be
    // rebuilt, or focus and typed text would be lost.
    f.advance(5min);
    f.settle();
    QCOMPARE(f.root()->currentScreen(), edit);
    QCOMPARE(textOf(edit, u"subtitle"_s), u"läuft · heute 1:05 · gesamt 1:05"_s);
    QCOMPARE(QApplication::focusWidget(), edit->findChild<TaskTimeField *>()->input());
    f.model->cancel();

    // Day-line edit card of a past day.
    f.model->shiftViewDay(-1);
    f.model->beginCorrect(f.model->visibleRows().constFirst());
    f.settle();
    auto *line = qobject_cast<TaskEditCard *>(f.root()->currentScreen());
    QVERIFY(line);
    QCOMPARE(textOf(line, u"title"_s), u"Tageszeile bearbeiten"_s);
    // The same card class serves a day's line. Title, subtitle and caption say that the change
    // stays within that day, and the plan, which belongs to the task, is hidden.
    QCOMPARE(textOf(line, u"subtitle"_s), u"Änderungen gelten nur für diesen Tag"_s);
    QCOMPARE(line->findChild<PaletteLabel *>(u"timeCaption"_s)->text(), u"Ist-Zeit am Di 04.03. (h:mm)"_s);
    QVERIFY(!fieldsOf(line)->input(TaskForm::Field::plan)->isVisibleTo(line));
    QCOMPARE(f.root()->sizeHint().width(), 560);

    // The line vanishes (deleted elsewhere): the card goes, the mode stays.
    f.store->remove(f.model->visibleRows().constFirst());
    f.settle();
    // Without its row the card has nothing to show. The root reports a size of zero, which a fit
    // treats as a reason to leave the window as it is.
    QCOMPARE(f.root()->currentScreen(), nullptr);
    QCOMPARE(f.root()->sizeHint(), QSize(0, 0));
    // The mode is not left behind the user's back; only the screen for it is missing.
    QVERIFY(std::holds_alternative<PanelModel::CorrectMode>(f.model->mode()));
}

void TestPanelViews::billingToday_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("takt");
    QTest::addColumn<QString>("billed");
    // Today: a line of 0:20 with the task's texts and one of 0:05 with older texts; total 0:25.
    QTest::newRow("unchanged") << u"0:25"_s << 15LL << u"0:45"_s;
    // The change is added to the line with the current texts, and each line is rounded up by
    // itself. Ten more make 0:30, which stays 0:30, and the older 0:05 counts as 0:15: together
    // 0:45.
    QTest::newRow("ten minutes more") << u"0:35"_s << 15LL << u"0:45"_s;
    // 20 + 20 = 40 minutes are rounded up to 0:45, plus 0:15 for the older line.
    QTest::newRow("twenty minutes more") << u"0:45"_s << 15LL << u"1:00"_s;
    // Taking off 25 minutes would leave the current line at -5, so it counts as nothing. The older
    // line is not touched and still counts 0:15.
    QTest::newRow("lowered below today") << u"0:00"_s << 15LL << u"0:15"_s;
    // Unreadable text counts as no change, so the preview shows what is recorded.
    QTest::newRow("unreadable") << u"viel"_s << 15LL << u"0:45"_s;
    // With steps of 30 minutes, 0:20 and 0:05 become half an hour each.
    QTest::newRow("half hours") << u"0:25"_s << 30LL << u"1:00"_s;
}

void TestPanelViews::billingToday()
{
    QFETCH(QString, typed);
    QFETCH(qint64, takt);
    QFETCH(QString, billed);
    const Instant now = berlin(2025, 3, 5, 12, 0);
    DayStore::Row task;
    task.id = task.taskId = u"T"_s;
    task.texte = Texte{std::nullopt, u"Kunde"_s, QString(), u"Neu"_s};
    // The task's total is the sum of its two lines below. The difference between the typed time
    // and this total is what gets moved to today.
    task.doneSeconds = 25 * 60;
    DayStore::Row current = task;
    current.id = u"line-current"_s;
    current.datum = u"2025-03-05"_s;
    current.doneSeconds = 20 * 60;
    DayStore::Row older = current;
    older.id = u"line-older"_s;
    // Different texts keep this line apart from the current one, so it is rounded separately and
    // does not take the change.
    older.texte.aufgabe = u"Alt"_s;
    older.doneSeconds = 5 * 60;
    TaskForm form(task.texte, std::nullopt, task.doneSeconds);
    form.time = typed;
    const qint64 seconds = TaskEditCard::billingTodaySeconds(task, TaskEditCard::Kind::close, {current, older}, now,
                                                             form.timeMinutes(), takt);
    // The result is in seconds, while the typed time and the step go in as minutes.
    QCOMPARE(formatDuration(seconds), billed);
    // The edit card does not move today's lines.
    QCOMPARE(TaskEditCard::billingTodaySeconds(task, TaskEditCard::Kind::edit, {current, older}, now, 600, takt),
             TaskEditCard::billingTodaySeconds(task, TaskEditCard::Kind::close, {current, older}, now, 25, takt));
    // Without a line today the change stands on its own.
    QCOMPARE(TaskEditCard::billingTodaySeconds(task, TaskEditCard::Kind::close, {}, now, 40, 15), 15 * 60);
    QCOMPARE(TaskEditCard::billingTodaySeconds(task, TaskEditCard::Kind::close, {}, now, 10, 15), 0);
}

void TestPanelViews::welcomeBack()
{
    PanelViewFixture f;
    // The absence has already paused the task, so nothing may be running when the screen comes up.
    f.store->stop();
    // The end has 59 seconds on it: 42 minutes and 59 seconds are reported as 42, and the clock
    // time as 9:47.
    const Away away{berlin(2025, 3, 5, 9, 5), berlin(2025, 3, 5, 9, 47, 59), f.b};
    QCOMPARE(WelcomeBackScreen::subtitle(away, u"Müller"_s),
             u"Du warst 42 Min weg (9:05–9:47). Der Timer für Müller wurde um 9:05 pausiert – die Zeit dazwischen "
             u"wird verworfen."_s);
    // If the paused task has no name to give, the sentence falls back to a general wording.
    QVERIFY(WelcomeBackScreen::subtitle(away, std::nullopt).contains(u"Der Timer für die Aufgabe wurde"_s));

    // The mode is set and fitted before the panel is presented, so that it appears with this
    // screen at its right size.
    f.model->showAway(away);
    f.controller->fit(true);
    f.panel()->present();
    QVERIFY(QTest::qWaitForWindowActive(f.panel()));
    f.settle();
    auto *screen = qobject_cast<WelcomeBackScreen *>(f.root()->currentScreen());
    QVERIFY(screen);
    QCOMPARE(textOf(screen, u"subtitle"_s).left(36), u"Du warst 42 Min weg (9:05–9:47). Der"_s);
    QVERIFY(textOf(screen, u"subtitle"_s).contains(u"Der Timer für Straße GmbH wurde um 9:05"_s));
    const QList<SelectableRow *> rows = f.visible<SelectableRow>(u"awayRow"_s);
    QCOMPARE(rows.size(), 4);
    QCOMPARE(textOf(rows[1], u"time"_s), u"zuletzt aktiv · 1:00"_s);
    QCOMPARE(rows[1]->findChild<PaletteLabel *>(u"time"_s)->palette().color(QPalette::WindowText),
             Palette::accentStrongText());
    // The task that was paused is highlighted from the start, so continuing it takes just one key.
    QVERIFY(rows[1]->isSelected());
    QCOMPARE(textOf(rows[0], u"time"_s), u"1:00"_s);
    QCOMPARE(textOf(rows[0], u"upper"_s), u"Müller & Söhne · P00000007"_s);
    QCOMPARE(textOf(rows[0], u"lower"_s), u"Website Relaunch"_s);

    // The highlight follows the away keys, to "Nichts starten" after the last task.
    for (int i = 0; i < 4; ++i)
        QVERIFY(f.model->handleKeyDown(key(KeyPress::Key::Down)));
    // The highlight starts on the second task. Three steps down reach the last entry, and the
    // fourth is accepted but stays there instead of going round to the top.
    f.settle();
    QVERIFY(f.find<SelectableRow>(u"nothingRow"_s)->isSelected());
    QVERIFY(!rows[3]->isSelected());

    // A click on a task starts it and hides the panel.
    click(rows[2]);
    QCOMPARE(f.runningTask(), f.c);
    QCOMPARE(f.model->mode(), Mode(PanelModel::ListMode{}));
    // Choosing an entry ends the matter at once: the task runs, the mode is back to the list and
    // the panel was hidden exactly once, without waiting for another turn.
    QCOMPARE(f.hidden, 1);
    QVERIFY(!f.panel()->isVisible());
}

// Twelve open tasks, the eleventh paused: the screen lists it after the nine the digits reach, without a digit,
// highlighted; Return continues it.
void TestPanelViews::welcomeBackListsThePausedTask()
{
    PanelViewFixture f;
    QString paused;
    for (int i = 5; i <= 12; ++i) {
        // The fixture brings four open tasks, so the numbering starts at 5 and the eight new ones
        // make twelve.
        const QString id = f.addTask(u"Kunde "_s + QString::number(i), u"Aufgabe "_s + QString::number(i));
        if (i == 11)
            paused = id;
    }
    f.store->stop();
    f.model->showAway(Away{berlin(2025, 3, 5, 9, 5), berlin(2025, 3, 5, 9, 47), paused});
    f.controller->fit(true);
    f.panel()->present();
    QVERIFY(QTest::qWaitForWindowActive(f.panel()));
    f.settle();
    const QList<SelectableRow *> rows = f.visible<SelectableRow>(u"awayRow"_s);
    // Nine tasks for the digits and the paused one. The tenth and the twelfth are left out.
    QCOMPARE(rows.size(), 10);
    QCOMPARE(rows[8]->findChild<KeyCap *>()->label(), u"9"_s);
    // The digits end at 9, so the extra row has no cap; it can be chosen with the highlight or by
    // a click.
    QVERIFY(!rows[9]->findChild<KeyCap *>());
    QCOMPARE(textOf(rows[9], u"upper"_s), u"Kunde 11"_s);
    QVERIFY(textOf(rows[9], u"time"_s).startsWith(u"zuletzt aktiv · "_s));
    QVERIFY(rows[9]->isSelected());
    for (int i = 0; i < 9; ++i)
        QVERIFY(!rows[i]->isSelected());

    QVERIFY(f.model->handleKeyDown(key(KeyPress::Key::Return)));
    QCOMPARE(f.runningTask(), paused);
    QVERIFY(!f.panel()->isVisible());
}

// Another program holds the database: the pause fails at once; the panel says so above the hints until
// the next key and still shows the task running.
void TestPanelViews::unsavedChangeIsSaid()
{
    PanelViewFixture f;
    QVERIFY(f.showPanel());
    f.settle();
    auto *footer = f.find<QWidget>(u"footer"_s);
    auto *line = f.find<PaletteLabel>(u"writeError"_s);
    QVERIFY(line);
    QVERIFY(!line->isVisibleTo(footer));
    // Kept for later: the message must come on top of the hints and not replace them.
    const QStringList hints = hintsOf(footer);

    SQLite::Database other(f.store->filePath().toStdString(), SQLite::OPEN_READWRITE);
    // Takes the write lock on a second connection and holds it, so the store can still read but
    // not write.
    other.exec("BEGIN IMMEDIATE");
    // The digit goes to the first task, which is running, so the key asks for a pause.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_1);
    f.settle();
    QVERIFY(line->isVisibleTo(footer));
    QCOMPARE(line->text(), u"Nicht gespeichert: Die Datenbank ist gerade von einem anderen Programm gesperrt"_s);
    QCOMPARE(line->palette().color(QPalette::WindowText), Palette::warning());
    QVERIFY(line->geometry().bottom() < f.find<QWidget>(u"hints"_s)->mapTo(footer, QPoint(0, 0)).y());
    QCOMPARE(hintsOf(footer), hints);
    // The failed write must not leave the pause in memory. Store and pill both show what the
    // database still says.
    QCOMPARE(f.store->runningRow()->id, f.a);
    QCOMPARE(f.visible<DayRowWidget>().first()->findChild<StatusPill *>()->text(), u"läuft"_s);

    other.exec("ROLLBACK");
    // The lock is free again, but it is the key that removes the line, not a successful write.
    // This one only moves the selection.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    f.settle();
    QVERIFY(!line->isVisibleTo(footer));
}

void TestPanelViews::keptDatabaseIsShown_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("in the open panel, at once") << "open";
    QTest::newRow("in the open panel, a key right after") << "key";
    QTest::newRow("at the next opening") << "hidden";
}

// An empty file takes the database's place: the panel says where the database was kept, at once while it is open,
// also when a key comes before it could paint, and else when it opens next; the key after that takes it away.
void TestPanelViews::keptDatabaseIsShown()
{
    QFETCH(QString, when);
    PanelViewFixture f;
    QVERIFY(f.showPanel());
    f.settle();
    auto *line = f.find<PaletteLabel>(u"writeError"_s);
    // The panel has to be hidden before the file is exchanged, so that the message arises while
    // nobody can see it.
    if (when == u"hidden"_s) {
        f.panel()->hide();
        f.settle();
    }
    QTemporaryDir outside;
    const QString empty = outside.filePath(u"leer"_s);
    QFile file(empty);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The C function puts the new file in the place of the existing one, which QFile::rename()
    // refuses to do. It needs both files on the same file system and returns 0 on success.
    QCOMPARE(::rename(QFile::encodeName(empty).constData(), QFile::encodeName(f.store->filePath()).constData()), 0);

    // The tick is what makes the store look at its file and notice the exchange.
    f.advance(1s);
    // Sent before settle(), so the message has not been painted yet. A key normally takes the line
    // away, but it must not remove one that the user could not have seen.
    if (when == u"key"_s)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    if (when == u"hidden"_s)
        QVERIFY(f.showPanel());
    f.settle();
    QTRY_VERIFY(line->isVisible());
    QVERIFY2(line->text().startsWith(u"Die Datenbank ist als „zeitfalter-gerettet-"_s), qPrintable(line->text()));
    // Paints the line now, so that the next key certainly comes after it was shown.
    line->repaint();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    f.settle();
    QVERIFY(!line->isVisible());
}

// A query that makes the panel taller lays the root out at the new height in the same turn: the window is
// painted once, at its new size, not first with the root at its old height.
void TestPanelViews::rootGrowsWithTheWindow()
{
    PanelViewFixture f;
    QVERIFY(f.showPanel());
    // "mü" finds less than "m": taking the "ü" back makes the results longer again.
    for (const QString &query : {u"m"_s, u"mü"_s}) {
        f.search()->setText(query);
        f.settle();
    }
    const int before = f.panel()->height();
    f.search()->setText(u"m"_s);
    // Runs the pending refresh directly, without going through the event loop. The checks below
    // thus see the state within the same turn.
    f.root()->flush();
    QVERIFY(f.panel()->height() > before);
    // If the root took its new height only on a later layout pass, the two would differ here and
    // the window would be painted twice.
    QCOMPARE(f.root()->height(), f.panel()->height());
}

void TestPanelViews::selectedRowInView_data()
{
    QTest::addColumn<int>("tasks");  // open before the new one
    QTest::addColumn<int>("before"); // of them, those whose customer sorts before the new one's
    QTest::addColumn<TaskSort>("sort");
    QTest::addColumn<bool>("fromTheEnd"); // the list shows its last row before the new one comes
    QTest::addColumn<int>("expectedRow"); // where the new task lands, counted from 0
    // Sorted by creation, a new task goes to the end: behind twelve others it is row 12, counted
    // from zero.
    QTest::newRow("13th task at the end") << 12 << 12 << TaskSort::angelegt << false << 12;
    QTest::newRow("31st task at the end") << 30 << 30 << TaskSort::angelegt << false << 30;
    // Each existing customer begins with "Z", so the new one comes first. The list stands at its
    // end at that moment and has to scroll all the way back.
    QTest::newRow("by customer, first while the list shows its end") << 20 << 0 << TaskSort::kunde << true << 0;
    QTest::newRow("by customer, in the middle") << 20 << 10 << TaskSort::kunde << false << 10;
}

// A task added by typing a project and Return twice is selected and scrolled into view, wherever it lands.
void TestPanelViews::selectedRowInView()
{
    QFETCH(int, tasks);
    QFETCH(int, before);
    QFETCH(TaskSort, sort);
    QFETCH(bool, fromTheEnd);
    QFETCH(int, expectedRow);
    PanelViewFixture f(false);
    // Set before the tasks are added and the store is reloaded, so that the rows come in the
    // wanted order.
    f.preferences.settings.setTaskSort(sort);
    // The new task's customer is "Huber KG", between "A…" and "Z…".
    for (int i = 0; i < tasks; ++i)
        f.addTask((i < before ? u"A"_s : u"Z"_s) + u"%1"_s.arg(i, 2, 10, QChar(u'0')), u"Aufgabe %1"_s.arg(i));
    f.store->reload(); // as the delegate does on a new order
    QVERIFY(f.showPanel());
    QTRY_COMPARE(QApplication::focusWidget(), f.search());
    if (fromTheEnd) {
        f.model->setSelection(tasks - 1);
        f.settle();
        QVERIFY(f.listArea().contains(f.selectedRowInList()));
    }
    // If the rows fitted without scrolling, each one would be in view anyway and the test would
    // prove nothing.
    QVERIFY(f.listScrolls());

    QTest::keyClicks(QApplication::focusWidget(), u"dach"_s);
    f.settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // the project's add card
    f.settle();
    QTRY_COMPARE(formFieldOf(QApplication::focusWidget()), std::optional(TaskForm::Field::aufgabe));
    QTest::keyClicks(QApplication::focusWidget(), u"Rueckruf"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // adds the task
    f.settle();
    QVERIFY(std::holds_alternative<PanelModel::ListMode>(f.model->mode()));
    // Exactly one more: the two presses of Return must open the card and confirm it, not add the
    // task twice.
    QCOMPARE(f.store->rows().size(), tasks + 1);
    QCOMPARE(f.store->rows().at(expectedRow).texte.aufgabe, u"Rueckruf"_s);
    QCOMPARE(f.model->selection(), expectedRow);

    // In view as soon as the list is painted again, and it stays there.
    const QRect row = f.selectedRowInList();
    // An empty rectangle would count as no row found; asking for its place would then say nothing
    // about scrolling.
    QVERIFY(!row.isEmpty());
    QVERIFY2(
        f.listArea().contains(row),
        qPrintable(u"row at %1..%2, list shows 0..%3"_s.arg(row.top()).arg(row.bottom()).arg(f.listArea().bottom())));
    // Later turns may lay the list out again, for instance as the panel takes its new height, and
    // must not move the row out of view.
    f.settle(60);
    QVERIFY(f.listArea().contains(f.selectedRowInList()));
}

void TestPanelViews::typingWhileTheClockTicks()
{
    PanelViewFixture f;
    QVERIFY(f.showPanel());
    QTRY_COMPARE(QApplication::focusWidget(), f.search());
    QLineEdit *search = f.search();
    QTest::keyClicks(search, u"Hu"_s);
    // Each tick redraws the list between two keystrokes. The search field must come through with
    // its focus, text and caret.
    for (int i = 0; i < 3; ++i) {
        f.advance(1s);
        f.settle();
    }
    // Goes to the focused widget on purpose: if a tick had moved the focus, these letters would be
    // missing from the field.
    QTest::keyClicks(QApplication::focusWidget(), u"be"_s);
    f.advance(1s);
    f.settle(60);
    QCOMPARE(QApplication::focusWidget(), search);
    QCOMPARE(f.search(), search);
    QCOMPARE(search->text(), u"Hube"_s);
    // The caret stands behind the four letters. Setting the text anew on a tick could move it,
    // which the next part tries with a caret in the middle.
    QCOMPARE(search->cursorPosition(), 4);
    QCOMPARE(f.model->query(), u"Hube"_s);
    // A caret put inside the text stays there through the ticks.
    search->setCursorPosition(1);
    f.advance(1s);
    f.settle();
    QTest::keyClick(search, Qt::Key_X);
    // Typed at position 1, the letter lands between "H" and "ube", and the caret moves on to 2.
    QCOMPARE(search->text(), u"Hxube"_s);
    QCOMPARE(search->cursorPosition(), 2);
}

void TestPanelViews::reloadKeepsFocusedFields()
{
    PanelViewFixture f;
    QVERIFY(f.showPanel());
    QTRY_COMPARE(QApplication::focusWidget(), f.search());
    QLineEdit *search = f.search();
    f.store->reload();
    // Changes the rows on top of the reload, so the list really has something to redraw while the
    // search field has the focus.
    f.store->toggle(f.c);
    f.settle(60);
    QCOMPARE(QApplication::focusWidget(), search);

    f.model->beginCorrect(*f.taskRow(f.d));
    f.settle();
    auto *card = qobject_cast<TaskEditCard *>(f.root()->currentScreen());
    // The card first puts the focus into the time field. This has to be over before the test moves
    // it, or the late focus would undo the move.
    QTRY_COMPARE(QApplication::focusWidget(), card->findChild<TaskTimeField *>()->input());
    QWidget *aufgabe = fieldsOf(card)->input(TaskForm::Field::aufgabe);
    aufgabe->setFocus();
    static_cast<QPlainTextEdit *>(aufgabe)->moveCursor(QTextCursor::End);
    QTest::keyClicks(aufgabe, u" jetzt"_s);
    f.store->reload();
    f.advance(1s);
    f.settle(60);
    QCOMPARE(f.root()->currentScreen(), card);
    QCOMPARE(QApplication::focusWidget(), aufgabe);
    QCOMPARE(f.model->form().aufgabe, u"Statik prüfen jetzt"_s);
    // "Statik prüfen jetzt" has 6 + 1 + 6 + 1 + 5 = 19 characters, so the caret is still at the
    // end of the text.
    QCOMPARE(static_cast<QPlainTextEdit *>(aufgabe)->textCursor().position(), 19);
}

void TestPanelViews::focusFollowsTheToken()
{
    PanelViewFixture f;
    QVERIFY(f.showPanel());
    // The focus arrives about 50 ms after the screen is shown, not at once.
    QTRY_COMPARE(QApplication::focusWidget(), f.search());
    // A second field that can take the focus away, so its return to the search field is visible.
    auto *other = new QLineEdit(f.dayList());
    other->show();
    other->setFocus();
    QCOMPARE(QApplication::focusWidget(), other);
    f.model->cancel(); // raises the token
    f.settle();
    // Right after the refresh the focus is still where it was. It moves with the delay, for which
    // the next line waits.
    QCOMPARE(QApplication::focusWidget(), other);
    QTRY_COMPARE(QApplication::focusWidget(), f.search());

    // While the panel is hidden the field takes the focus at once, so the panel is painted with it.
    other->setFocus();
    f.panel()->hide();
    f.model->prepareForShow(); // raises the token
    f.settle();
    // Asks the panel and not the application: a hidden window is not active, so the application
    // would not report its field as focused.
    QCOMPARE(f.panel()->focusWidget(), f.search());
    delete other;
}

void TestPanelViews::appearanceRepaints()
{
    useAppearance(false);
    PanelViewFixture f;
    f.settle();
    auto *header = f.find<PaletteLabel>(u"headerText"_s);
    QCOMPARE(header->palette().color(QPalette::WindowText), QColor(110, 110, 115));
    useAppearance(true);
    // No settle() before this: the colours have to change during the switch itself, without
    // waiting for a refresh.
    QCOMPARE(header->palette().color(QPalette::WindowText), QColor(161, 161, 166));
    QCOMPARE(f.search()->palette().color(QPalette::PlaceholderText), QColor(142, 142, 147));
}

// Renders the main screens to PNG files when ZEITFALTER_SCREENS names a folder; otherwise does nothing.
void TestPanelViews::screenshots()
{
    const QString folder = qEnvironmentVariable("ZEITFALTER_SCREENS");
    if (folder.isEmpty())
        QSKIP("ZEITFALTER_SCREENS not set");
    QDir().mkpath(folder);
    for (const bool dark : {false, true}) {
        useAppearance(dark);
        const QString suffix = dark ? u"-dark"_s : u"-light"_s;
        // A new fixture for each look, so that the dark pictures start from the same data as the
        // light ones.
        PanelViewFixture f;
        QVERIFY(f.showPanel());
        // A failed save ends just this lambda, since QVERIFY returns from the function it stands
        // in. The failure is recorded, and the later pictures are still taken.
        const auto shoot = [&](const QString &name) {
            f.settle(120);
            // Waits a second time, so that a fit or focus change set off during the first wait is
            // in the picture too.
            f.settle(60);
            QVERIFY(f.panel()->grab().save(folder + u'/' + name + suffix + u".png"));
        };
        f.model->setSelection(1);
        shoot(u"01-list"_s);
        f.search()->setText(u"dach"_s);
        shoot(u"02-search"_s);
        f.model->handleKeyDown(key(KeyPress::Key::Down));
        f.model->handleKeyDown(key(KeyPress::Key::Return));
        shoot(u"03-add"_s);
        f.model->cancel();
        // Cancelling the add card leaves the query in place, and the next pictures are to have the
        // plain list behind them.
        f.model->setQuery(QString());
        f.model->beginClose(*f.taskRow(f.b));
        shoot(u"04-close"_s);
        f.model->cancel();
        f.model->beginCorrect(*f.taskRow(f.a));
        shoot(u"05-edit"_s);
        f.model->cancel();
        f.model->setMode(PanelModel::DeleteMode{f.b});
        shoot(u"06-delete"_s);
        f.model->cancel();
        f.model->shiftViewDay(-1);
        shoot(u"07-pastday"_s);
        f.model->beginCorrect(f.model->visibleRows().constFirst());
        shoot(u"08-editline"_s);
        f.model->cancel();
        // Goes back from the past day first, so that the welcome-back screen starts from today.
        f.model->goToToday();
        f.store->stop();
        f.model->showAway(Away{berlin(2025, 3, 5, 9, 5), berlin(2025, 3, 5, 9, 47), f.a});
        shoot(u"09-away"_s);
        f.model->leaveAway();
        // A second panel without tasks, for the picture of the empty list.
        PanelViewFixture empty(false);
        QVERIFY(empty.showPanel());
        empty.settle(120);
        empty.controller->fit(false);
        empty.settle(60);
        QVERIFY(empty.panel()->grab().save(folder + u"/10-empty" + suffix + u".png"));
    }
}

int main(int argc, char **argv)
{
    // Comes before the application and the tests, as their expected clock times and dates are
    // those of Berlin.
    useBerlinTime();
    QApplication app(argc, argv);
    TestPanelViews test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_panelviews.moc"
