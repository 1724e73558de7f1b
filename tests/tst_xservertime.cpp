// The X server's time as read for a request that the window manager or the server weighs against the user's last
// input: the time of the moment it is read, and an answer without waiting for ever when the server refuses what
// the reading needs.
#include "platform/xservertime.h"

#include <QTest>

#include <chrono>
#include <cstdlib>
#include <future>

#include <sys/socket.h>
#include <xcb/xcb.h>

namespace {

enum class Parent
{
    Root,
    Gone, // a window that was destroyed: the server refuses a window under it
};

// The time of a change of a property of `window` (which the test watches), waited for on the test's connection.
xcb_timestamp_t timeOfAChange(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection);
    while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
        const auto *notice = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        const bool found = (event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY && notice->window == window;
        const xcb_timestamp_t time = notice->time;
        std::free(event);
        if (found)
            return time;
    }
    return XCB_CURRENT_TIME;
}

xcb_window_t watchedWindow(xcb_connection_t *connection, xcb_window_t root)
{
    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, 0, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_EVENT_MASK, &events);
    return window;
}

} // namespace

Q_DECLARE_METATYPE(Parent)

class TestXServerTime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void readsTheTimeNow_data();
    void readsTheTimeNow();

private:
    xcb_connection_t *m_test = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_window_t m_watched = XCB_WINDOW_NONE;
};

void TestXServerTime::initTestCase()
{
    m_test = xcb_connect(nullptr, nullptr);
    QVERIFY2(!xcb_connection_has_error(m_test), "the test needs an X server");
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_test)).data->root;
    m_watched = watchedWindow(m_test, m_root);
}

void TestXServerTime::cleanupTestCase()
{
    xcb_disconnect(m_test);
}

void TestXServerTime::readsTheTimeNow_data()
{
    QTest::addColumn<Parent>("parent");
    QTest::addColumn<bool>("noticeWaiting"); // a notice of another window waits on the connection already
    QTest::addColumn<bool>("read");

    QTest::newRow("under the root window") << Parent::Root << false << true;
    QTest::newRow("another notice waiting") << Parent::Root << true << true;
    QTest::newRow("refused: under a window that is gone") << Parent::Gone << false << false;
    QTest::newRow("refused, another notice waiting") << Parent::Gone << true << false;
}

// The time lies between what the server's clock said before and after the reading; where the server refuses the
// reading's window, the answer comes at once with XCB_CURRENT_TIME, the time of whenever the server handles what
// carries it.
void TestXServerTime::readsTheTimeNow()
{
    QFETCH(Parent, parent);
    QFETCH(bool, noticeWaiting);
    QFETCH(bool, read);

    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const auto disconnect = qScopeGuard([connection] { xcb_disconnect(connection); });
    QVERIFY(!xcb_connection_has_error(connection));
    xcb_window_t under = m_root;
    if (parent == Parent::Gone) {
        under = xcb_generate_id(m_test);
        xcb_create_window(m_test, 0, under, m_root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0,
                          nullptr);
        xcb_destroy_window(m_test, under);
    }
    if (noticeWaiting) {
        const xcb_window_t other = watchedWindow(connection, m_root);
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, other, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    // The server's clock counts milliseconds: the reading comes after it has moved on from the notice waiting.
    const xcb_timestamp_t before = timeOfAChange(m_test, m_watched);
    QVERIFY(QTest::qWaitFor([&] { return timeOfAChange(m_test, m_watched) > before; }, 5000));

    auto reading = std::async(std::launch::async, [connection, under] { return xServerTime(connection, under); });
    if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Ends the wait: the connection fails.
        shutdown(xcb_get_file_descriptor(connection), SHUT_RDWR);
        reading.wait();
        QFAIL("the reading waited for a notice that does not come");
    }
    const xcb_timestamp_t time = reading.get();
    const xcb_timestamp_t after = timeOfAChange(m_test, m_watched);
    if (read) {
        QVERIFY2(time > before && time <= after,
                 qPrintable(QStringLiteral("read %1; before %2, after %3").arg(time).arg(before).arg(after)));
    } else {
        QCOMPARE(time, xcb_timestamp_t(XCB_CURRENT_TIME));
    }
}

QTEST_GUILESS_MAIN(TestXServerTime)
#include "tst_xservertime.moc"
