#include "panel/floatingpanel.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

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

} // namespace

class TestPanelWindow : public QObject
{
    Q_OBJECT

private slots:
    void visualFollowsCompositor();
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

QTEST_MAIN(TestPanelWindow)
#include "tst_panelwindow.moc"
