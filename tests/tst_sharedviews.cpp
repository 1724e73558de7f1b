/*
 * Checks the shared widgets one by one, without a store or a running program: colours in light and
 * dark, size hints, scrolling, delayed calls, and the names and states assistive technology reads.
 * The appearance is shared by the whole process; tests force it with useAppearance(), and
 * cleanup() lifts that again after each row, so no test depends on the one before. Sizes are
 * mostly read from hints without showing a window. Only the scrolling test needs a window on
 * screen, and only the delayed calls need the event loop to run.
 */
#include "appearanceswitch.h"
#include "platform/appearance.h"
#include "ui/accessibility.h"
#include "ui/afterlayout.h"
#include "ui/cappedscroll.h"
#include "ui/keycap.h"
#include "ui/palette.h"
#include "ui/panelchrome.h"
#include "ui/segmentedcontrol.h"
#include "ui/taskformfields.h"
#include "ui/tasktimefield.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

class TestSharedViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Without a value the forced appearance ends, also after a test that failed halfway.
    void cleanup() { useAppearance(std::nullopt); }
    void paletteFollowsAppearance_data();
    void paletteFollowsAppearance();
    void appearanceChangeIsAnnounced();
    void keyCapSize_data();
    void keyCapSize();
    void cappedScrollHeight_data();
    void cappedScrollHeight();
    void cappedScrollKeepsSelectionVisible();
    void afterLayoutRunsInOrderLater();
    void panelChromeHasFixedWidth();
    void formFieldsNamedByCaptions_data();
    void formFieldsNamedByCaptions();
    void optionsAreRadioButtons();
};

void TestSharedViews::paletteFollowsAppearance_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("warning");
    QTest::newRow("light") << false << QColor(255, 255, 255) << QColor(224, 134, 0);
    QTest::newRow("dark") << true << QColor(28, 28, 30) << QColor(255, 159, 10);
}

void TestSharedViews::paletteFollowsAppearance()
{
    QFETCH(bool, dark);
    QFETCH(QColor, background);
    QFETCH(QColor, warning);
    // Has to come before the colours are read: the palette answers for the appearance in force at
    // the time of the call.
    useAppearance(dark);
    QCOMPARE(Palette::panelBackground(), background);
    QCOMPARE(Palette::warning(), warning);
    // Rounded to whole percent, since a colour does not hold its alpha as an exact fraction: 0.22
    // kept as 56 of 255 reads back as 0.2196 and still gives 22.
    QCOMPARE(qRound(Palette::selectionFill().alphaF() * 100), dark ? 22 : 16);
}

void TestSharedViews::appearanceChangeIsAnnounced()
{
    // Forces light before the spy is attached, so the switch to dark is a real change even on a
    // desktop that is dark already.
    useAppearance(false);
    QSignalSpy spy(&Appearance::instance(), &Appearance::changed);
    useAppearance(true);
    // The second call asks for what already applies and must not be announced, which leaves the
    // count at 1.
    useAppearance(true);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(Palette::keyCapForeground(), QColor(229, 229, 234));
}

void TestSharedViews::keyCapSize_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("wider");
    QTest::newRow("empty label stays 20 x 20") << QString() << false;
    QTest::newRow("one glyph") << "⏎" << false;
    QTest::newRow("long label widens") << "Strg+Umschalt+T" << true;
}

// A cap keeps its height of 20 whatever the label. Its width stays at 20 until the text needs
// more, and then follows the text.
void TestSharedViews::keyCapSize()
{
    QFETCH(QString, label);
    QFETCH(bool, wider);
    KeyCap cap(label);
    QCOMPARE(cap.sizeHint().height(), 20);
    QCOMPARE(cap.sizeHint().width() > 20, wider);
    // The text's advance in the cap's own font plus 10: a label 90 pixels wide asks for 100. Short
    // labels stay at the minimum, so the sum does not apply to them.
    if (wider)
        QCOMPARE(cap.sizeHint().width(), cap.fontMetrics().horizontalAdvance(label) + 10);
}

// Builds a column whose height is exactly count times rowHeight, so the tests can reckon positions
// by hand. It comes back without a parent, for the caller to hand on to a container.
static QWidget *rows(int count, int rowHeight)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    // Margins and spacing from the style would add to the height and spoil the sums in the tests.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < count; ++i) {
        auto *row = new QLabel(QStringLiteral("Zeile %1").arg(i));
        row->setFixedHeight(rowHeight);
        // The identity by which setSelection() finds a row; here it equals the row's index,
        // counted from 0.
        row->setProperty(CappedScroll::identityProperty, i);
        layout->addWidget(row);
    }
    return content;
}

void TestSharedViews::cappedScrollHeight_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("expected");
    QTest::newRow("no rows") << 0 << 0;
    // Rows are 30 high: three give 90, which stays below the cap, while twenty would give 600 and
    // are held at 200.
    QTest::newRow("shorter than the cap") << 3 << 90;
    QTest::newRow("taller than the cap") << 20 << 200;
}

void TestSharedViews::cappedScrollHeight()
{
    QFETCH(int, count);
    QFETCH(int, expected);
    CappedScroll scroll(200, rows(count, 30));
    QCOMPARE(scroll.sizeHint().height(), expected);
}

void TestSharedViews::cappedScrollKeepsSelectionVisible()
{
    CappedScroll scroll(200, rows(20, 30));
    scroll.resize(300, 200);
    scroll.show();
    // The scroll bar gets its range from the layout, so its value means something only once the
    // window is shown.
    QVERIFY(QTest::qWaitForWindowExposed(&scroll));
    QCOMPARE(scroll.verticalScrollBar()->value(), 0);
    scroll.setSelection(10);
    const int value = scroll.verticalScrollBar()->value();
    // Row 10 ends at 11 × 30 = 330. With a viewport 200 high the value becomes 130, just enough to
    // bring the row's lower edge into view.
    QCOMPARE(value, 11 * 30 - scroll.viewport()->height());
    scroll.setSelection(9);
    // Row 9 lies between 270 and 300, already inside the visible part, so nothing may move.
    QCOMPARE(scroll.verticalScrollBar()->value(), value);
}

void TestSharedViews::afterLayoutRunsInOrderLater()
{
    QObject context;
    QStringList order;
    QElapsedTimer clock;
    clock.start();
    qint64 firstAt = 0;
    afterLayout(&context, [&] {
        order << "first";
        firstAt = clock.elapsed();
    });
    afterLayout(&context, [&] { order << "second"; });
    // Neither call has run yet, although both were handed over: they wait for the event loop, even
    // when nothing else is pending.
    QVERIFY(order.isEmpty());
    QTRY_COMPARE(order, (QStringList{"first", "second"}));
    // The calls are held back for a time as well, not merely until the next turn of the event
    // loop.
    QVERIFY(firstAt >= 45);
}

void TestSharedViews::panelChromeHasFixedWidth()
{
    PanelChrome chrome(720, 14);
    chrome.setContent(rows(2, 30));
    QCOMPARE(chrome.sizeHint().width(), 720);
    // Two rows of 30: the chrome adds no height of its own to the content.
    QCOMPARE(chrome.sizeHint().height(), 60);
    chrome.setChromeWidth(600);
    // Minimum and maximum both follow the new width at once, which is what keeps a layout from
    // stretching or squeezing the chrome.
    QCOMPARE(chrome.minimumWidth(), 600);
    QCOMPARE(chrome.maximumWidth(), 600);
}

void TestSharedViews::formFieldsNamedByCaptions_data()
{
    // No value stands for the time field, which is a widget of its own and not part of the form
    // fields.
    QTest::addColumn<std::optional<TaskForm::Field>>("field");
    QTest::addColumn<QString>("name");
    QTest::newRow("order number") << std::optional(TaskForm::Field::nr) << "Auftragsnr.";
    QTest::newRow("customer") << std::optional(TaskForm::Field::kunde) << "Kunde";
    QTest::newRow("project") << std::optional(TaskForm::Field::projekt) << "Projekt";
    QTest::newRow("task text") << std::optional(TaskForm::Field::aufgabe) << "Aufgabe";
    QTest::newRow("planned time") << std::optional(TaskForm::Field::plan) << "Plan-Zeit (h:mm)";
    QTest::newRow("worked time, its caption changed") << std::optional<TaskForm::Field>() << "Ist-Zeit gesamt (h:mm)";
}

void TestSharedViews::formFieldsNamedByCaptions()
{
    QFETCH(std::optional<TaskForm::Field>, field);
    QFETCH(QString, name);
    TaskForm form;
    // Reading hands out a copy, and writing replaces the whole form. Both functions refer to the
    // local form, which is declared before the window and so outlives the fields that use them.
    const TaskFormBinding binding{[&form] { return form; }, [&form](const TaskForm &changed) { form = changed; }};
    QWidget window;
    auto *fields = new TaskFormFields(binding, true, {}, &window);
    auto *time = new TaskTimeField(QStringLiteral("Ist-Zeit am Montag (h:mm)"), binding, &window);
    // Changing the caption after construction has to change the accessible name too; a name set
    // only once would still say Montag.
    time->setLabel(QStringLiteral("Ist-Zeit gesamt (h:mm)"));

    QWidget *input = field ? fields->input(*field) : time->input();
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(input);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
}

// Options of which one is chosen are radio buttons, the chosen one checked.
void TestSharedViews::optionsAreRadioButtons()
{
    // Has to be in place before the options are queried, as their role and state are read through
    // it.
    installAccessibility();
    SegmentedControl control({QStringLiteral("15 Min"), QStringLiteral("30 Min"), QStringLiteral("60 Min")}, {});
    const QList<QAbstractButton *> options = control.findChildren<QAbstractButton *>();
    QCOMPARE(options.size(), 3);
    // Turns each option into one line of name, role and state, such as "30 Min radio checked", so
    // a failed comparison shows the whole control.
    const auto shown = [&options] {
        QStringList states;
        for (QAbstractButton *option : options) {
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(option);
            const QAccessible::State state = accessible->state();
            states << QStringLiteral("%1 %2%3").arg(accessible->text(QAccessible::Name),
                                                    accessible->role() == QAccessible::RadioButton ? "radio" : "other",
                                                    state.checkable && state.checked ? " checked" : "");
        }
        return states;
    };
    control.setSelected(1);
    QCOMPARE(shown(), QStringList({"15 Min radio", "30 Min radio checked", "60 Min radio"}));
    // Without a selection no option may be left checked, not even the one chosen before.
    control.setSelected(std::nullopt);
    QCOMPARE(shown(), QStringList({"15 Min radio", "30 Min radio", "60 Min radio"}));
}

QTEST_MAIN(TestSharedViews)
#include "tst_sharedviews.moc"
