// The entries window on a real X server: what its open uploads, and the one native window it keeps across
// closes and shows.
#include "entriesfixture.h"
#include "uploadcounter.h"

#include "entries/entrieswindowcontroller.h"

#include <QApplication>
#include <QLineEdit>
#include <QStyleHints>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

// The entries window over a few lines.
struct WindowFixture : EntriesFixture
{
    std::unique_ptr<EntriesWindowController> controller;
    QPointer<QWidget> m_window;

    WindowFixture()
    {
        // A blinking cursor would paint on its own.
        QGuiApplication::styleHints()->setCursorFlashTime(0);
        for (int n = 1; n <= 4; ++n)
            line(task(n), u"2025-03-1"_s + QString::number(n - 1), 600 * n);
        openModel();
        controller = std::make_unique<EntriesWindowController>(*model, preferences.settings);
    }

    // The window the fixture's controller showed.
    QWidget *window() const { return m_window; }
    QLineEdit *field(const QString &name) const { return window()->findChild<QLineEdit *>(name); }

    bool show()
    {
        controller->show();
        if (!m_window)
            m_window = shownEntriesWindow();
        return QTest::qWaitForWindowActive(window());
    }

    // Until the window system has taken the focus away, as between two key presses.
    bool hidden() const
    {
        return QTest::qWaitFor(
            [this] { return !window()->isVisible() && QGuiApplication::focusWindow() != window()->windowHandle(); });
    }

    // Until the paints of an open are done: the focus move of a screen comes 50 ms after it is shown.
    static void settle() { QTest::qWait(300); }
};

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// What a window manager sends when the user clicks the window's close button.
void pressCloseButton(QWidget *window)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window->winId());
    message.type = atom(connection, "WM_PROTOCOLS");
    message.data.data32[0] = atom(connection, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, message.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
}

} // namespace

class TestEntriesWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensWithOnePaint();
    void keepsItsWindow_data();
    void keepsItsWindow();
    void quitClosesTheOpenWindow();
};

// Each open after the first uploads the window once, with the search field focused: not once more for the
// expose that follows the map, nor for the focus that comes with the activation or moves into the field.
void TestEntriesWindow::opensWithOnePaint()
{
    WindowFixture f;
    QVERIFY(f.show());
    f.settle();
    for (int open = 0; open < 3; ++open) {
        // Left in a date field, the focus goes back into the search field on the next show.
        f.field(u"from"_s)->setFocus();
        f.window()->close();
        QVERIFY(f.hidden());
        UploadCounter uploads(f.window()->winId());
        QVERIFY(f.show());
        f.settle();
        QCOMPARE(QApplication::focusWidget(), f.field(u"search"_s));
        QCOMPARE(uploads.requests(), 1);
        QCOMPARE(uploads.windowsWorth(f.window()->size()), 1.0);
    }
}

void TestEntriesWindow::keepsItsWindow_data()
{
    QTest::addColumn<std::function<void(QWidget *)>>("close");
    QTest::newRow("Strg+W") << std::function<void(QWidget *)>([](QWidget *window) { window->close(); });
    QTest::newRow("the window's close button") << std::function<void(QWidget *)>(pressCloseButton);
}

// A closed window is hidden, not destroyed: the next show maps the same X window again, and the close still
// leaves the card.
void TestEntriesWindow::keepsItsWindow()
{
    QFETCH(std::function<void(QWidget *)>, close);
    WindowFixture f;
    QVERIFY(f.show());
    const WId id = f.window()->winId();
    for (int round = 0; round < 2; ++round) {
        f.model->beginEdit(f.model->rows()[0]);
        close(f.window());
        QVERIFY(f.hidden());
        QVERIFY(std::holds_alternative<EntriesModel::List>(f.model->mode()));
        QVERIFY(f.show());
        QCOMPARE(f.window()->winId(), id);
    }
}

// Quitting the application with the window open is not refused by it.
void TestEntriesWindow::quitClosesTheOpenWindow()
{
    WindowFixture f;
    QVERIFY(f.show());
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(qApp, &quit);
    QVERIFY(quit.isAccepted());
    QVERIFY(!f.window()->isVisible());
}

int main(int argc, char **argv)
{
    useBerlinTime();
    QApplication app(argc, argv);
    TestEntriesWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_entrieswindow.moc"
