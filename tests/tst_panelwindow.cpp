#include "fakekwin.h"
#include "panel/floatingpanel.h"
#include "panel/panelshadow.h"
#include "panelviewfixture.h"
#include "ui/taskformbinding.h"
#include "uploadcounter.h"
#include "windowmanager.h"

#include <QApplication>
#include <QDBusConnection>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

xcb_connection_t *qtConnection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// The colour depth of the panel's native window: 32 for a translucent (ARGB) visual.
int windowDepth(QWidget &window)
{
    xcb_connection_t *connection = qtConnection();
    xcb_get_geometry_reply_t *reply =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, xcb_drawable_t(window.winId())), nullptr);
    const int depth = reply ? reply->depth : 0;
    std::free(reply);
    return depth;
}

// Whether any client owns the compositor selection, as the server sees it now.
bool compositorSelectionOwned()
{
    xcb_connection_t *connection = qtConnection();
    const char name[] = "_NET_WM_CM_S0";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool owned = owner && owner->owner != XCB_NONE;
    std::free(owner);
    std::free(atom);
    return owned;
}

// Another X client owning the compositor selection, as a compositing manager does while it runs.
class FakeCompositor
{
public:
    FakeCompositor() : m_connection(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_window_t owner = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, owner, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const char name[] = "_NET_WM_CM_S0";
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr);
        m_selection = atom->atom;
        std::free(atom);
        xcb_set_selection_owner(m_connection, owner, m_selection, XCB_CURRENT_TIME);
        sync();
    }
    // Given up before leaving, so that the server has let go of it when the next test step asks.
    ~FakeCompositor()
    {
        xcb_set_selection_owner(m_connection, XCB_WINDOW_NONE, m_selection, XCB_CURRENT_TIME);
        sync();
        xcb_disconnect(m_connection);
    }

private:
    void sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    xcb_connection_t *m_connection;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
};

// The rectangles of the window's input shape: where it takes clicks.
QList<QRect> inputRegion(QWidget &window)
{
    Display *display = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
    int count = 0;
    int ordering = 0;
    XRectangle *rectangles = XShapeGetRectangles(display, Window(window.winId()), ShapeInput, &count, &ordering);
    QList<QRect> region;
    for (int i = 0; i < count; ++i)
        region.append(QRect(rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height));
    XFree(rectangles);
    return region;
}

// Another X client moves the input focus, as a window manager does.
class FocusMover
{
public:
    FocusMover() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~FocusMover() { xcb_disconnect(m_connection); }

    void focus(xcb_window_t window)
    {
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        sync();
    }

    // The request to activate `window` that a client sends to the window manager, with the event mask Qt uses:
    // the X server hands a copy to every client that watches the root window itself, Qt among them.
    void requestActivation(xcb_window_t window)
    {
        const char name[] = "_NET_ACTIVE_WINDOW";
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr);
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom->atom;
        message.data.data32[0] = 1; // from an application
        std::free(atom);
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        xcb_send_event(m_connection, 0, screen->root,
                       XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char *>(&message));
        sync();
    }

private:
    void sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    xcb_connection_t *m_connection;
};

// A window of the test's own that another client gives the input focus, as a window manager would.
struct FocusedWindow
{
    QWidget window;
    FocusMover mover;

    xcb_window_t id() { return xcb_window_t(window.winId()); }
    bool takeFocus()
    {
        window.setGeometry(100, 100, 300, 200);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        mover.focus(id());
        return QTest::qWaitForWindowActive(&window);
    }
};

// A search field as the panel's content, the panel placed on the screen; not yet shown.
QLineEdit *placeWithField(FloatingPanel &panel)
{
    auto *field = new QLineEdit;
    panel.setContentView(field);
    panel.setPanelGeometry(QRect(300, 200, 520, 200));
    return field;
}

bool typeInto(QLineEdit &field, const QString &text)
{
    field.clear();
    field.setFocus();
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), text}) == 0 &&
           QTest::qWaitFor([&] { return field.text() == text; }, 5000);
}

// A panel with a focused search field over a few lines, shown once so that its native window is made.
struct ShownPanel
{
    FloatingPanel panel;
    QLineEdit *field = new QLineEdit;

    ShownPanel()
    {
        // A blinking cursor would paint on its own.
        QGuiApplication::styleHints()->setCursorFlashTime(0);
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        layout->addWidget(field);
        for (int i = 0; i < 5; ++i)
            layout->addWidget(new QLabel(QStringLiteral("Zeile %1").arg(i)));
        layout->addStretch(1);
        panel.setContentView(content);
        panel.setGeometry(300, 200, 520, 240);
        field->setFocus();
        panel.present();
    }

    // Until the panel's paints are done: the focus move of a screen comes 50 ms after it is shown.
    static void settle() { QTest::qWait(300); }
};

} // namespace

class TestPanelWindow : public QObject
{
    Q_OBJECT

private slots:
    void visualFollowsCompositor();
    void opensWithOnePaint();
    void resizesWithOnePaint_data();
    void resizesWithOnePaint();
    void compositorChangesWhileShown_data();
    void compositorChangesWhileShown();
    void kwinSuspendsCompositing();
    void kwinSuspendedBeforeThePanel();
    void shadowAroundThePanel();
    void activeOnlyWithTheInputFocus();
    void activeAgainWhenShownAtOnce();
    void newTaskInView();
};

// Translucent only while a compositor runs; otherwise opaque with a mask for the corners. The choice is made
// again each time the panel is shown, and the new window still takes typed keys.
void TestPanelWindow::visualFollowsCompositor()
{
    FloatingPanel panel;
    auto *field = new QLineEdit;
    panel.setContentView(field);
    panel.resize(520, 200);
    std::unique_ptr<FakeCompositor> compositor;
    for (const bool compositing : {false, true, false, true}) {
        compositor.reset(compositing ? new FakeCompositor : nullptr);
        // The server frees a disconnected client's selection only once it has read the disconnect.
        QTRY_COMPARE(compositorSelectionOwned(), compositing);
        panel.hide();
        field->clear();
        panel.present();
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        QCOMPARE(windowDepth(panel), compositing ? 32 : 24);
        QCOMPARE(panel.mask().isEmpty(), compositing);
        field->setFocus();
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("ab")}), 0);
        QTRY_COMPARE(field->text(), QStringLiteral("ab"));
    }
}

// The panel's picture reaches the X server once per open, its focused field included: not once more for
// the expose that follows the map, nor for the focus that comes with the activation.
void TestPanelWindow::opensWithOnePaint()
{
    ShownPanel shown;
    QVERIFY(QTest::qWaitForWindowActive(&shown.panel));
    shown.settle();
    for (int open = 0; open < 3; ++open) {
        shown.panel.hide();
        // As between two key presses: the window system has taken the focus away before the next show.
        QTRY_VERIFY(QGuiApplication::focusWindow() != shown.panel.windowHandle());
        UploadCounter uploads(shown.panel.winId());
        shown.panel.present();
        QVERIFY(QTest::qWaitForWindowActive(&shown.panel));
        shown.settle();
        QCOMPARE(QApplication::focusWidget(), shown.field);
        const double worth = uploads.windowsWorth(shown.panel.size());
        QVERIFY2(worth > 0.95 && worth < 1.05, qPrintable(QStringLiteral("uploaded %1 windows").arg(worth)));
    }
}

void TestPanelWindow::resizesWithOnePaint_data()
{
    QTest::addColumn<int>("height");
    QTest::newRow("grows, as with more lines") << 330;
    QTest::newRow("shrinks, as with fewer lines") << 160;
}

// The shown panel paints at its new size once: not once more for the new area the X server exposes when
// it grows, nor for the whole window Qt exposes again when it shrinks.
void TestPanelWindow::resizesWithOnePaint()
{
    QFETCH(int, height);
    ShownPanel shown;
    QVERIFY(QTest::qWaitForWindowActive(&shown.panel));
    shown.settle();
    UploadCounter uploads(shown.panel.winId());
    shown.panel.setGeometry(QRect(shown.panel.pos(), QSize(shown.panel.width(), height)));
    shown.settle();
    QCOMPARE(shown.panel.height(), height);
    const double worth = uploads.windowsWorth(shown.panel.size());
    QVERIFY2(worth > 0.95 && worth < 1.05, qPrintable(QStringLiteral("uploaded %1 windows").arg(worth)));
}

void TestPanelWindow::compositorChangesWhileShown_data()
{
    QTest::addColumn<bool>("openbox");
    QTest::newRow("no window manager") << false;
    QTest::newRow("openbox") << true;
}

// A compositor that starts or stops while the panel shows changes it at once, not at the next showing: masked
// without one (no black corners), translucent with one; the panel stays in front and keeps the keyboard.
void TestPanelWindow::compositorChangesWhileShown()
{
    QFETCH(bool, openbox);
    QProcess process;
    bool started = false;
    const auto stop = WindowManager::start(process, openbox, &started);
    QVERIFY2(started, "openbox is needed (scripts/setup --tests)");
    FloatingPanel panel;
    QLineEdit *field = placeWithField(panel);
    panel.present();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    QCOMPARE(windowDepth(panel), 24);

    auto compositor = std::make_unique<FakeCompositor>();
    QTRY_COMPARE(windowDepth(panel), 32);
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    QVERIFY(panel.isVisible());
    QVERIFY(panel.mask().isEmpty());
    QCOMPARE(panel.panelGeometry(), QRect(300, 200, 520, 200));
    QVERIFY(typeInto(*field, QStringLiteral("ab")));

    compositor.reset();
    QTRY_VERIFY(!panel.mask().isEmpty());
    QVERIFY(panel.isVisible());
    QCOMPARE(panel.geometry(), QRect(300, 200, 520, 200));
    QVERIFY(typeInto(*field, QStringLiteral("cd")));
}

// KWin suspends its compositing (Alt+Shift+F12) and keeps the compositor selection for seconds after: its own
// signal masks the panel at once, and resuming makes it translucent again. The same signal from any other
// program changes nothing; a panel shown while KWin is suspended is masked from the start.
void TestPanelWindow::kwinSuspendsCompositing()
{
    const FakeCompositor compositor;
    FakeKWin kwin;
    QVERIFY2(kwin.registered(), "the test needs a session bus");
    FloatingPanel panel;
    QLineEdit *field = placeWithField(panel);
    panel.present();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    QCOMPARE(windowDepth(panel), 32);

    QDBusConnection stranger = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stranger"));
    FakeKWin::send(stranger, false);
    QTest::qWait(200);
    QVERIFY2(panel.mask().isEmpty(), "a stranger's signal is not KWin's");
    QDBusConnection::disconnectFromBus(QStringLiteral("stranger"));

    kwin.toggle(false);
    QTRY_VERIFY(!panel.mask().isEmpty());
    QVERIFY(panel.isVisible());
    QCOMPARE(panel.geometry(), QRect(300, 200, 520, 200));
    QVERIFY(typeInto(*field, QStringLiteral("ab")));

    kwin.toggle(true);
    QTRY_VERIFY(panel.mask().isEmpty());
    QTRY_COMPARE(windowDepth(panel), 32);
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    QVERIFY(typeInto(*field, QStringLiteral("cd")));

    kwin.toggle(false);
    QTRY_VERIFY(!panel.mask().isEmpty());
    panel.hide();
    panel.present();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    QCOMPARE(windowDepth(panel), 24);
    QVERIFY(!panel.mask().isEmpty());
}

// KWin suspended before the program started: the panel asks it once, and is masked.
void TestPanelWindow::kwinSuspendedBeforeThePanel()
{
    const FakeCompositor compositor;
    FakeKWin kwin(false);
    QVERIFY2(kwin.registered(), "the test needs a session bus");
    FloatingPanel panel;
    placeWithField(panel);
    panel.present();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    QTRY_VERIFY(!panel.mask().isEmpty());
    QVERIFY(panel.isVisible());
}

// With a compositor the panel casts a soft shadow into a clear margin around it, which neither moves the
// panel nor takes its clicks; the placement is the visible panel's.
void TestPanelWindow::shadowAroundThePanel()
{
    const FakeCompositor compositor;
    PanelViewFixture f;
    QVERIFY(f.showPanel());
    FloatingPanel &panel = *f.panel();
    const QRect area = panel.screen()->availableGeometry();
    const QRect shown = panel.panelGeometry();
    QCOMPARE(shown.size(), f.panel()->findChild<PanelHost *>(QStringLiteral("panelHost"))->fittingSize());
    QCOMPARE(shown.topLeft(), QPoint(area.x() + (area.width() - 720) / 2, area.y() + qRound(area.height() * 0.18)));
    const QMargins margins = PanelShadow::margins();
    QVERIFY(margins.bottom() > 0 && margins.left() > 0);
    QCOMPARE(panel.geometry(), shown.marginsAdded(margins));
    QCOMPARE(inputRegion(panel), QList<QRect>{QRect(QPoint(margins.left(), margins.top()), shown.size())});

    const QImage image = panel.grab().toImage();
    const int middle = image.width() / 2;
    const int belowPanel = qAlpha(image.pixel(middle, image.height() - margins.bottom() + 1));
    QVERIFY2(belowPanel > 20, "a shadow just below the panel");
    QVERIFY2(qAlpha(image.pixel(middle, image.height() - 1)) < belowPanel, "fading outwards");
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
}

// The panel counts as active only once it has the input focus, not as soon as the request to activate it goes
// out: a focus change still under way (the end of the hot key's grab returning the focus to the entries
// window for a moment) must not make it hide itself before the window manager has given it the keyboard.
void TestPanelWindow::activeOnlyWithTheInputFocus()
{
    FocusedWindow other;
    QVERIFY(other.takeFocus());
    FocusMover &mover = other.mover;

    FloatingPanel panel;
    placeWithField(panel);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    mover.requestActivation(xcb_window_t(panel.winId()));
    QTest::qWait(100);
    QVERIFY(!panel.isActiveWindow());
    // The other window gets the focus back for a moment, as at the end of the hot key's grab.
    mover.focus(XCB_WINDOW_NONE);
    mover.focus(other.id());
    QTest::qWait(100);
    QVERIFY2(panel.isVisible(), "a panel never given the keyboard does not hide");

    // Once it has had the keyboard, losing it hides the panel.
    mover.focus(xcb_window_t(panel.winId()));
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    mover.focus(other.id());
    QTRY_VERIFY(!panel.isVisible());
}

// Hidden while active and shown again a moment later (the hot key pressed twice in quick succession, or right
// after a second launch hid the panel), the panel counts as active again once it has the keyboard, so that it
// still hides when it loses it.
void TestPanelWindow::activeAgainWhenShownAtOnce()
{
    FocusedWindow other;
    QVERIFY(other.takeFocus());
    FocusMover &mover = other.mover;

    FloatingPanel panel;
    placeWithField(panel);
    panel.present();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    panel.hide();
    QTest::qWait(50);
    panel.present();
    QTRY_VERIFY(panel.isActiveWindow());

    mover.focus(other.id());
    QTRY_VERIFY(!panel.isVisible());
}

// Typed as a user does under a window manager: with 12 open tasks, a project, Return, a task text and Return add
// a 13th, which is selected and scrolled into view, so the next Return acts on a row the user sees.
void TestPanelWindow::newTaskInView()
{
    QProcess openbox;
    bool started = false;
    const auto stop = WindowManager::start(openbox, true, &started);
    QVERIFY2(started, "openbox is needed (scripts/setup --tests)");
    PanelViewFixture f(false);
    for (int i = 0; i < 12; ++i)
        f.addTask(QStringLiteral("Kunde %1").arg(i + 1), QStringLiteral("Aufgabe %1").arg(i + 1));
    QVERIFY(f.showPanel());
    QTRY_COMPARE(QApplication::focusWidget(), f.search());
    QVERIFY(f.listScrolls());

    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("dach")}), 0);
    QTRY_COMPARE(f.model->query(), QStringLiteral("dach"));
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}), 0);
    QTRY_VERIFY(std::holds_alternative<PanelModel::AddMode>(f.model->mode()));
    QTRY_VERIFY(formFieldOf(QApplication::focusWidget())); // the card's focus move
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("Rueckruf")}), 0);
    QTRY_COMPARE(f.model->form().aufgabe, QStringLiteral("Rueckruf"));
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}), 0);
    QTRY_COMPARE(f.store->rows().size(), 13);
    QTRY_VERIFY(std::holds_alternative<PanelModel::ListMode>(f.model->mode()));
    QCOMPARE(f.model->selection(), 12);
    QTest::qWait(100);
    const QRect row = f.selectedRowInList();
    QVERIFY(!row.isEmpty());
    QVERIFY2(f.listArea().contains(row),
             qPrintable(QStringLiteral("row at %1..%2, list shows 0..%3")
                            .arg(row.top())
                            .arg(row.bottom())
                            .arg(f.listArea().bottom())));
}

QTEST_MAIN(TestPanelWindow)
#include "tst_panelwindow.moc"
