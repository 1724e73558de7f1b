#include "panel/floatingpanel.h"
#include "uploadcounter.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>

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
        xcb_set_selection_owner(m_connection, owner, atom->atom, XCB_CURRENT_TIME);
        std::free(atom);
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    // Leaving the server gives the selection up.
    ~FakeCompositor() { xcb_disconnect(m_connection); }

private:
    xcb_connection_t *m_connection;
};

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

QTEST_MAIN(TestPanelWindow)
#include "tst_panelwindow.moc"
