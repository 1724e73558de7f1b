// Bringing a window of this process to the front under Xvfb, with openbox or with no window manager at all, while
// another program's window covers it and has the keyboard.
#include "platform/windowactivation.h"
#include "windowmanager.h"

#include <QSysInfo>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <optional>

#include <unistd.h>

namespace {

// A client of the X server with its connection apart from Qt's, as another program or another toolkit in this
// process has.
class Client
{
public:
    Client() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (!xcb_connection_has_error(m_connection))
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~Client() { xcb_disconnect(m_connection); }
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    bool connected() const { return m_root != XCB_WINDOW_NONE; }

    // A window over the whole screen, mapped and given the keyboard; `pid` and `machine` name its maker when set.
    xcb_window_t show(std::optional<uint32_t> pid, const QByteArray &machine)
    {
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, 0, 0, 1600, 1000, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (pid)
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32,
                                1, &*pid);
        if (!machine.isEmpty())
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLIENT_MACHINE,
                                XCB_ATOM_STRING, 8, uint32_t(machine.size()), machine.constData());
        xcb_map_window(m_connection, window);
        roundTrip();
        return window;
    }

    void focus(xcb_window_t window)
    {
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
        roundTrip();
    }

    xcb_window_t focused()
    {
        xcb_get_input_focus_reply_t *answer =
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
        const xcb_window_t window = answer ? answer->focus : xcb_window_t(XCB_WINDOW_NONE);
        std::free(answer);
        return window;
    }

    // Whether `window` stands above `other`, told by the windows under the root that hold them (a frame).
    bool above(xcb_window_t window, xcb_window_t other)
    {
        const QList<xcb_window_t> order = rootChildren();
        return order.indexOf(topLevel(window)) > order.indexOf(topLevel(other));
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *answer = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = answer ? answer->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(answer);
        return atom;
    }

    void roundTrip() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    // The bottommost first.
    QList<xcb_window_t> children(xcb_window_t window, xcb_window_t *parent = nullptr)
    {
        xcb_query_tree_reply_t *tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
        if (!tree)
            return {};
        const xcb_window_t *first = xcb_query_tree_children(tree);
        const QList<xcb_window_t> found(first, first + xcb_query_tree_children_length(tree));
        if (parent)
            *parent = tree->parent;
        std::free(tree);
        return found;
    }

    QList<xcb_window_t> rootChildren() { return children(m_root); }

    xcb_window_t topLevel(xcb_window_t window)
    {
        xcb_window_t parent = XCB_WINDOW_NONE;
        while (children(window, &parent), parent != m_root && parent != XCB_WINDOW_NONE)
            window = parent;
        return window;
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
};

const QByteArray thisMachine = QSysInfo::machineHostName().toLocal8Bit();

// Which of the test's windows carry this process's id, and on which machine.
struct Maker
{
    bool ours = false;
    QByteArray machine;
};

} // namespace

Q_DECLARE_METATYPE(Maker)

class TestWindowActivation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bringsAQtWindowForward_data();
    void bringsAQtWindowForward();
    void findsTheWindowOfThisProcess_data();
    void findsTheWindowOfThisProcess();
    void cleanup();

private:
    // Shown once openbox manages windows, when a window manager is wanted.
    void show(QWindow &window, bool windowManager);

    QProcess m_openbox;
};

void TestWindowActivation::show(QWindow &window, bool windowManager)
{
    bool started = false;
    WindowManager::start(m_openbox, windowManager, &started).dismiss();
    QVERIFY2(started, "openbox is needed (scripts/setup --tests)");
    window.setGeometry(100, 100, 300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

void TestWindowActivation::cleanup()
{
    m_openbox.terminate();
    m_openbox.waitForFinished(5000);
}

void TestWindowActivation::bringsAQtWindowForward_data()
{
    QTest::addColumn<bool>("windowManager");

    QTest::newRow("openbox") << true;
    QTest::newRow("no window manager") << false;
}

// The window comes above the other program's and takes the keyboard from it.
void TestWindowActivation::bringsAQtWindowForward()
{
    QFETCH(bool, windowManager);

    QWindow dialog;
    show(dialog, windowManager);
    if (QTest::currentTestFailed())
        return;
    Client other;
    QVERIFY(other.connected());
    const xcb_window_t covering = other.show(std::nullopt, "anderer-rechner");
    other.focus(covering);
    QTRY_COMPARE(other.focused(), covering);
    QTRY_VERIFY(other.above(covering, xcb_window_t(dialog.winId())));
    QTRY_VERIFY(!dialog.isActive());

    bringWindowToFront(&dialog);
    QTRY_COMPARE_WITH_TIMEOUT(other.focused(), xcb_window_t(dialog.winId()), 5000);
    QTRY_VERIFY(other.above(xcb_window_t(dialog.winId()), covering));
    QTRY_VERIFY(dialog.isActive());
}

void TestWindowActivation::findsTheWindowOfThisProcess_data()
{
    QTest::addColumn<Maker>("covering"); // the window on top
    QTest::addColumn<bool>("oursBelow"); // a window of this process under it, made outside Qt
    QTest::addColumn<bool>("found");

    const Maker anotherProgram;
    const Maker elsewhere{true, "anderer-rechner"};
    const Maker noMachine{true, {}};
    const Maker ourOwn{true, thisMachine};

    QTest::newRow("under another program's window") << anotherProgram << true << true;
    QTest::newRow("under a window with our id from another machine") << elsewhere << true << true;
    QTest::newRow("under a window with our id and no machine") << noMachine << true << true;
    QTest::newRow("only another machine's window with our id") << elsewhere << false << false;
    QTest::newRow("only another program's window") << anotherProgram << false << false;
    QTest::newRow("on top") << ourOwn << false << true;
}

// The topmost window of this process on this machine that Qt did not make comes to the front with the keyboard;
// nothing when there is none, whatever other clients' windows say of themselves.
void TestWindowActivation::findsTheWindowOfThisProcess()
{
    QFETCH(Maker, covering);
    QFETCH(bool, oursBelow);
    QFETCH(bool, found);

    // A window of this process shown by Qt is never the one meant.
    QWindow qtWindow;
    show(qtWindow, true);
    if (QTest::currentTestFailed())
        return;
    Client toolkit;
    Client other;
    QVERIFY(toolkit.connected() && other.connected());
    const xcb_window_t below =
        oursBelow ? toolkit.show(uint32_t(::getpid()), thisMachine) : xcb_window_t(XCB_WINDOW_NONE);
    const auto pid = covering.ours ? std::optional(uint32_t(::getpid())) : std::nullopt;
    const xcb_window_t top = other.show(pid, covering.machine);
    other.focus(top);
    QTRY_COMPARE(other.focused(), top);

    const xcb_window_t expected = !found ? top : oursBelow ? below : top;
    QCOMPARE(bringForeignWindowToFront(), found);
    QTRY_COMPARE_WITH_TIMEOUT(other.focused(), expected, 5000);
    QTest::qWait(200);
    QCOMPARE(other.focused(), expected);
    if (expected != top)
        QTRY_VERIFY(other.above(expected, top));
}

QTEST_MAIN(TestWindowActivation)
#include "tst_windowactivation.moc"
