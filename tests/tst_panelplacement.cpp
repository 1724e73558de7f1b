/*
 * Checks where the floating panel is placed, when it is resized, shown and hidden, and who gets a
 * key first. One table feeds plain values to PanelPlacement and compares the rectangle that comes
 * back. The fit tests drive a real panel through PanelViewFixture: a change of the model leads to
 * a fit in a later turn of the event loop, so they settle or poll before they measure. The other
 * tests build a bare FloatingPanel, bring it up with present() and watch its keyDown signal, its
 * visibility or its mask.
 */
#include "panelviewfixture.h"

#include "panel/floatingpanel.h"
#include "panel/panelplacement.h"

#include <QAction>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;
using Mode = PanelModel::Mode;

// Makes the optional rectangle known to the meta-type system, through which QTest stores and
// fetches its data columns.
Q_DECLARE_METATYPE(std::optional<QRect>)

namespace {

// Counts the resizes of a window.
struct ResizeCounter : QObject
{
    // Adds up over the filter's whole life; nothing resets it, so later checks compare with the
    // running total.
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            ++count;
        // Returning false passes the event on, so the watched window still handles its own resize.
        return false;
    }
};

} // namespace

class TestPanelPlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placement_data();
    void placement();
    void fitPlacesAnewOnShow();
    void fitFollowsTheContent();
    void burstsFitOnce();
    void emptyContentLeavesTheFrame();
    void keysReachTheModelFirst();
    void consumedKeysBeatShortcuts();
    void hidesWhenDeactivated();
    void roundedWithoutCompositor();
};

void TestPanelPlacement::placement_data()
{
    QTest::addColumn<QSize>("fitting");
    QTest::addColumn<QRect>("current");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("recenter");
    QTest::addColumn<bool>("screen");
    // An empty optional means that there is no frame to apply, which differs from an empty
    // rectangle.
    QTest::addColumn<std::optional<QRect>>("expected");
    using R = std::optional<QRect>;
    // The available area: below a 30-pixel top bar on a 1600 × 1000 screen.
    QTest::newRow("recentred") << QSize(720, 400) << QRect(5, 5, 100, 100) << true << true << true
                               << R(QRect(440, 205, 720, 400));
    // A hidden panel is centred even without recenter: x is (1600 - 600) / 2 = 500, and the top is
    // 30 + 18 % of 970 = 204.6, rounded to 205.
    QTest::newRow("hidden panel placed anew")
        << QSize(600, 300) << QRect(5, 5, 100, 100) << false << false << true << R(QRect(500, 205, 600, 300));
    QTest::newRow("visible keeps top and centre")
        << QSize(720, 400) << QRect(100, 300, 720, 200) << true << false << true << R(QRect(100, 300, 720, 400));
    // The old centre is 100 + 360 = 460, so the new left edge is 460 - 440 = 20.
    QTest::newRow("wider around the same centre")
        << QSize(880, 200) << QRect(100, 300, 720, 200) << true << false << true << R(QRect(20, 300, 880, 200));
    // The area ends at 30 + 970 = 1000. A top of 700 with 400 pixels of height would reach 1100,
    // so the panel moves up to 600.
    QTest::newRow("rests on the bottom") << QSize(720, 400) << QRect(440, 700, 720, 200) << true << false << true
                                         << R(QRect(440, 600, 720, 400));
    // Resting 1200 pixels on the bottom would put the top at -200; the top of the area wins, and
    // the panel hangs out below.
    QTest::newRow("taller than the area")
        << QSize(720, 1200) << QRect(440, 205, 720, 400) << true << true << true << R(QRect(440, 30, 720, 1200));
    // The centre 1550 gives the left edge 1550 - 360 = 1190. The right edge at 1910 lies beyond
    // the screen and is left there.
    QTest::newRow("never moved sideways")
        << QSize(720, 200) << QRect(1500, 300, 100, 200) << true << false << true << R(QRect(1190, 300, 720, 200));
    // Hidden and recenter both ask for a new place, but without an area there is nothing to centre
    // in, so top and centre stay.
    QTest::newRow("no screen keeps its place")
        << QSize(720, 400) << QRect(100, 300, 720, 200) << false << true << false << R(QRect(100, 300, 720, 400));
    QTest::newRow("zero height") << QSize(720, 0) << QRect(100, 300, 720, 200) << true << true << true << R();
    QTest::newRow("zero width") << QSize(0, 400) << QRect(100, 300, 720, 200) << true << true << true << R();
}

void TestPanelPlacement::placement()
{
    QFETCH(QSize, fitting);
    QFETCH(QRect, current);
    QFETCH(bool, visible);
    QFETCH(bool, recenter);
    QFETCH(bool, screen);
    QFETCH(std::optional<QRect>, expected);
    PanelPlacement placement;
    placement.fitting = fitting;
    placement.current = current;
    placement.visible = visible;
    placement.recenter = recenter;
    // Left unset otherwise: the default value of the field is what stands for a missing screen.
    if (screen)
        placement.available = QRect(0, 30, 1600, 970);
    QCOMPARE(placement.frame(), expected);
}

void TestPanelPlacement::fitPlacesAnewOnShow()
{
    PanelViewFixture f;
    // Read from the panel's own screen, so the expected numbers hold for whatever screen size the
    // platform reports.
    const QRect area = f.panel()->screen()->availableGeometry();
    f.panel()->setGeometry(3, 3, 50, 50);
    QVERIFY(f.showPanel());
    const QSize size = f.panel()->findChild<PanelHost *>(QStringLiteral("panelHost"))->fittingSize();
    QCOMPARE(size.width(), 720);
    QCOMPARE(f.panel()->geometry(),
             QRect(area.x() + (area.width() - 720) / 2, area.y() + qRound(area.height() * 0.18), 720, size.height()));
    // Hidden and shown again after it was moved: placed anew.
    f.panel()->hide();
    f.panel()->move(7, 9);
    QVERIFY(f.showPanel());
    QCOMPARE(f.panel()->geometry().topLeft(),
             QPoint(area.x() + (area.width() - 720) / 2, area.y() + qRound(area.height() * 0.18)));
}

void TestPanelPlacement::fitFollowsTheContent()
{
    PanelViewFixture f;
    QVERIFY(f.showPanel());
    f.settle();
    const QRect list = f.panel()->geometry();
    // A card of its own width: same top, same centre, the card's size, without another explicit fit.
    f.model->setMode(PanelModel::DeleteMode{f.b});
    // Polled, because the fit follows the mode change in a later turn of the event loop.
    QTRY_COMPARE(f.panel()->width(), 520);
    QCOMPARE(f.panel()->geometry().top(), list.top());
    // Both widths are even, so QRect::center() rounds the same way for 720 and 520.
    QCOMPARE(f.panel()->geometry().center().x(), list.center().x());
    QCOMPARE(f.panel()->size(), f.panel()->findChild<PanelHost *>(QStringLiteral("panelHost"))->fittingSize());
    // Back to the list.
    f.model->cancel();
    QTRY_COMPARE(f.panel()->geometry(), list);
    // A search that shows fewer lines shrinks the panel from the bottom.
    f.search()->setText(u"dach"_s);
    QTRY_VERIFY(f.panel()->height() < list.height());
    QCOMPARE(f.panel()->geometry().top(), list.top());
}

void TestPanelPlacement::burstsFitOnce()
{
    PanelViewFixture f;
    QVERIFY(f.showPanel());
    // Lets the resizes that belong to showing the panel pass before the counter is installed.
    f.settle(60);
    ResizeCounter resizes;
    f.panel()->installEventFilter(&resizes);
    // Several changes in one turn of the event loop: one refresh, one fit, one resize.
    f.model->setMode(PanelModel::DeleteMode{f.b});
    f.model->cancel();
    f.model->setMode(PanelModel::DeleteMode{f.c});
    f.controller->scheduleFit();
    f.controller->scheduleFit();
    QCOMPARE(resizes.count, 0); // not within this turn
    f.settle(100);
    // The burst ends on a delete card, 520 wide instead of 720, so exactly one resize is due.
    QCOMPARE(resizes.count, 1);
    QCOMPARE(f.panel()->width(), 520);
    // A fit that changes nothing leaves the window alone.
    f.controller->fit(false);
    // The filter sees resizes, not moves; this call proves nothing about the position.
    f.controller->fit(true);
    f.settle(60);
    QCOMPARE(resizes.count, 1);
}

void TestPanelPlacement::emptyContentLeavesTheFrame()
{
    PanelViewFixture f;
    QVERIFY(f.showPanel());
    // No row has this id, so there is no card to show and the content has no size.
    f.model->setMode(PanelModel::CorrectMode{u"gone"_s});
    f.settle(60);
    const QRect before = f.panel()->geometry();
    QCOMPARE(f.panel()->findChild<PanelHost *>(QStringLiteral("panelHost"))->fittingSize(), QSize(0, 0));
    // Even a recentring fit must not shrink the window to nothing, in line with the zero-size rows
    // of the table.
    f.controller->fit(true);
    QCOMPARE(f.panel()->geometry(), before);
}

void TestPanelPlacement::keysReachTheModelFirst()
{
    FloatingPanel panel;
    auto *content = new QWidget;
    auto *field = new QLineEdit(content);
    auto *layout = new QVBoxLayout(content);
    layout->addWidget(field);
    panel.setContentView(content);
    QStringList seen;
    // The listener answers through the bool pointer. That works because a lambda connected without
    // a context object runs inside the emit, before the panel reads the answer.
    QObject::connect(&panel, &FloatingPanel::keyDown, [&](const KeyPress &key, bool *consumed) {
        seen << (key.key == KeyPress::Key::Return ? u"↩"_s : key.characters);
        *consumed = key.characters == u"a" || key.key == KeyPress::Key::Return;
    });
    panel.present();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    field->setFocus();
    QSignalSpy returns(field, &QLineEdit::returnPressed);
    QTest::keyClicks(field, u"abca"_s);
    QTest::keyClick(field, Qt::Key_Return);
    // Each key is offered once; consumed keys never reach the field.
    QCOMPARE(seen, (QStringList{u"a"_s, u"b"_s, u"c"_s, u"a"_s, u"↩"_s}));
    QCOMPARE(field->text(), u"bc"_s);
    QCOMPARE(returns.count(), 0);
    // Key releases and mouse events go their usual way.
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QCOMPARE(seen.size(), 5);
}

void TestPanelPlacement::consumedKeysBeatShortcuts()
{
    FloatingPanel panel;
    auto *field = new QLineEdit;
    panel.setContentView(field);
    QAction entries;
    entries.setShortcut(QKeySequence(u"Ctrl+L"_s));
    // With this context the shortcut would fire wherever the focus is in the program, so just the
    // panel's filter can hold it back.
    entries.setShortcutContext(Qt::ApplicationShortcut);
    panel.addAction(&entries);
    QSignalSpy triggered(&entries, &QAction::triggered);
    bool consume = true;
    int offered = 0;
    QObject::connect(&panel, &FloatingPanel::keyDown, [&](const KeyPress &key, bool *consumed) {
        if (key.ctrl && key.characters == u"l") {
            ++offered;
            *consumed = consume;
        }
    });
    panel.present();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_L, Qt::ControlModifier);
    // Qt announces a possible shortcut with an override event before the key press itself; the
    // panel has to offer the key once all the same.
    QCOMPARE(offered, 1);
    QCOMPARE(triggered.count(), 0);
    // Not consumed: the shortcut takes it as usual.
    consume = false;
    QTest::keyClick(field, Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(offered, 2);
    QCOMPARE(triggered.count(), 1);
}

void TestPanelPlacement::hidesWhenDeactivated()
{
    FloatingPanel panel;
    panel.setContentView(new QLineEdit);
    panel.present();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // Polled, since the panel may hide a little after the other window has become active.
    QTRY_VERIFY(!panel.isVisible());
    // Shown again, it takes the keyboard.
    panel.present();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    QVERIFY(panel.isVisible());
}

void TestPanelPlacement::roundedWithoutCompositor()
{
    FloatingPanel panel;
    QVERIFY(panel.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(panel.windowFlags().testFlag(Qt::Tool));
    QVERIFY(panel.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(panel.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    panel.resize(520, 200);
    panel.present();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // The offscreen platform has no compositor: the corners are cut by a mask.
    QVERIFY(!panel.mask().isEmpty());
    QVERIFY(panel.mask().contains(QPoint(260, 100)));
    QVERIFY(!panel.mask().contains(QPoint(0, 0)));
    QVERIFY(!panel.mask().contains(QPoint(519, 199)));
    // Bounds the rounding: 14 pixels from the corner the top edge must already be straight.
    QVERIFY(panel.mask().contains(QPoint(14, 0)));
}

int main(int argc, char **argv)
{
    // Comes first so that no local time is worked out in the machine's own zone.
    useBerlinTime();
    QApplication app(argc, argv);
    TestPanelPlacement test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_panelplacement.moc"
