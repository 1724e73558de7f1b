// Starts the real program under Xvfb and openbox and leaves one of its dialogs waiting for an answer, in front or
// behind another program's window: whatever would show a window of the program brings that dialog to the front
// with the keyboard, and what the user types next answers it.
#include "applicationprocess.h"
#include "fakemenuhost.h"
#include "fakestatusnotifierwatcher.h"
#include "platform/dbusmenutypes.h"
#include "store/appdatabase.h"
#include "store/instant.h"
#include "windowmanager.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QSocketNotifier>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// Another program's window, which notes the time of the last key it was given.
class OtherProgram final : public QWindow
{
public:
    OtherProgram() { setTitle(QStringLiteral("Anderes Programm")); }
    ulong lastKey = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override { lastKey = event->timestamp(); }
};

// The requests to activate a window (_NET_ACTIVE_WINDOW to the root window) as the window manager gets them,
// read on a connection of the test's own. A window manager that prevents focus stealing, such as GNOME's,
// refuses a request whose time lies before the user's last input.
class ActivationRequests
{
public:
    struct Request
    {
        quint32 window = 0;
        quint32 time = 0;
    };

    ActivationRequests()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // Qt sends its requests for structure notices, others for substructure notices.
        const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, root, XCB_CW_EVENT_MASK, &events);
        const char name[] = "_NET_ACTIVE_WINDOW";
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        m_atom = atom ? atom->atom : 0;
        std::free(atom);
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    ~ActivationRequests() { xcb_disconnect(m_connection); }
    ActivationRequests(const ActivationRequests &) = delete;
    ActivationRequests &operator=(const ActivationRequests &) = delete;

    bool watching() const { return m_atom != 0; }

    // Those for the window that came since the last clear().
    QList<Request> forWindow(quint32 window)
    {
        read();
        QList<Request> found;
        for (const Request &request : std::as_const(m_requests)) {
            if (request.window == window)
                found << request;
        }
        return found;
    }

    void clear()
    {
        read();
        m_requests.clear();
    }

private:
    void read()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & ~0x80) == XCB_CLIENT_MESSAGE) {
                const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
                if (message->type == m_atom)
                    m_requests << Request{message->window, message->data.data32[1]};
            }
            std::free(event);
        }
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_atom_t m_atom = 0;
    QList<Request> m_requests;
};

// A task worked on today, from midnight for a minute, so that an export of today has a line.
void workedToday(const QString &folder)
{
    AppDatabase database(folder);
    database.write([](SQLite::Database &db) {
        const QDate today = QDate::currentDate();
        const Instant start(std::chrono::milliseconds(QDateTime(today, QTime(0, 0)).toMSecsSinceEpoch()));
        SQLite::Statement task(db, "INSERT INTO task (id, auftragsNr, kunde, projekt, aufgabe, position, erledigt, "
                                   "angelegt) VALUES ('T', NULL, 'Huber KG', 'Umbau', 'Statik', 1, 0, ?)");
        task.bind(1, storedInstant(start).toStdString());
        task.exec();
        SQLite::Statement entry(db, "INSERT INTO timeEntry (taskId, datum, start, ende, manuell, auftragsNr, kunde, "
                                    "projekt, aufgabe) VALUES ('T', ?, ?, ?, 0, NULL, 'Huber KG', 'Umbau', 'Statik')");
        entry.bind(1, today.toString(Qt::ISODate).toStdString());
        entry.bind(2, storedInstant(start).toStdString());
        entry.bind(3, storedInstant(start + std::chrono::minutes(1)).toStdString());
        entry.exec();
    });
}

// The role GTK gives its file chooser's window.
QString windowRole(const QString &window)
{
    QProcess tool;
    tool.start(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("WM_WINDOW_ROLE")});
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput()).section(u'"', 1, 1);
}

const QString hotKey = QStringLiteral("hot key");
// GNOME's custom keybinding: a bus call, with no time of the key press.
const QString desktopShortcut = QStringLiteral("desktop shortcut");

struct Dialog
{
    QString opener; // the tray menu's command
    QString title;
    bool gtk = false; // GTK's chooser, in place of Qt's own dialog
};

} // namespace

Q_DECLARE_METATYPE(Dialog)

class TestWaitingDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { registerDBusMenuTypes(); }
    void commandWhileOurDialogWaits_data();
    void commandWhileOurDialogWaits();
};

void TestWaitingDialog::commandWhileOurDialogWaits_data()
{
    QTest::addColumn<Dialog>("dialog");
    QTest::addColumn<bool>("covered"); // another program's window has the keyboard when the command comes
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("answer"); // keys that answer the dialog

    // Qt's own save dialog with its message about an empty day; GTK's chooser for a day with time.
    const Dialog save{QStringLiteral("Export heute"), QStringLiteral("CSV exportieren")};
    const Dialog chooser{QStringLiteral("Export heute"), QStringLiteral("CSV exportieren"), true};
    const Dialog range{QStringLiteral("Export Zeitraum …"), QStringLiteral("Zeitraum exportieren")};
    // No "Projekte.txt": a new reading alerts.
    const Dialog alert{QStringLiteral("Projektliste neu einlesen"), QStringLiteral("Zeitfalter")};
    const QString name = QStringLiteral("a b c Return");
    const QString escape = QStringLiteral("Escape");
    const QString ok = QStringLiteral("Return");

    QTest::newRow("save dialog in front") << save << false << hotKey << name;
    QTest::newRow("save dialog covered") << save << true << hotKey << name;
    QTest::newRow("range dialog") << range << false << hotKey << escape;
    QTest::newRow("alert covered") << alert << true << hotKey << ok;
    QTest::newRow("GTK chooser covered") << chooser << true << hotKey << name;
    QTest::newRow("GTK chooser covered, desktop shortcut") << chooser << true << desktopShortcut << name;
    QTest::newRow("range dialog covered, desktop shortcut") << range << true << desktopShortcut << escape;
    QTest::newRow("alert covered, desktop shortcut") << alert << true << desktopShortcut << ok;
    QTest::newRow("GTK chooser covered, Einträge …") << chooser << true << QStringLiteral("Einträge …") << name;
    QTest::newRow("GTK chooser covered, Einstellungen …")
        << chooser << true << QStringLiteral("Einstellungen …") << name;
    QTest::newRow("GTK chooser, Liste öffnen") << chooser << false << QStringLiteral("Liste öffnen") << name;
    QTest::newRow("range dialog covered, Export heute") << range << true << QStringLiteral("Export heute") << escape;
    QTest::newRow("save dialog covered, Export Zeitraum …")
        << save << true << QStringLiteral("Export Zeitraum …") << name;
    QTest::newRow("alert covered, Projektliste neu einlesen")
        << alert << true << QStringLiteral("Projektliste neu einlesen") << ok;
}

// While one of our dialogs waits for an answer, the hot key, the desktop's shortcut and the tray's commands bring
// that dialog to the front with the keyboard, with a request a focus-stealing prevention lets through; no other
// window of ours comes up, and what the user types next answers the dialog.
void TestWaitingDialog::commandWhileOurDialogWaits()
{
    QFETCH(Dialog, dialog);
    QFETCH(bool, covered);
    QFETCH(QString, command);
    QFETCH(QString, answer);

    QProcess openbox;
    bool started = false;
    const auto stopOpenbox = WindowManager::start(openbox, true, &started);
    QVERIFY2(started, "openbox is needed (scripts/setup --tests)");
    ActivationRequests requests;
    QVERIFY(requests.watching());
    FakeStatusNotifierWatcher tray(QStringLiteral("tray"));
    QVERIFY(tray.start());
    QList<std::pair<QString, QString>> environment;
    if (dialog.gtk)
        environment.append({QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("gtk3")});
    const LaunchedProgram program(dialog.gtk ? workedToday : std::function<void(const QString &)>(), environment);
    QVERIFY(program.environment);
    QTRY_COMPARE_WITH_TIMEOUT(tray.items.size(), 1, 10000);
    FakeMenuHost menu(FakeMenuHost::Kind::Plasma, QStringLiteral("menu"), tray.items.constFirst().section(u'/', 0, 0));
    menu.fetch();
    QCOMPARE(menu.click(dialog.opener), QDBusMessage::ReplyMessage);
    const QStringList byTitle{QStringLiteral("--name"), u'^' + dialog.title + u'$'};
    QStringList shown;
    QVERIFY(QTest::qWaitFor(
        [&] {
            shown = visibleWindows(byTitle);
            return !shown.isEmpty();
        },
        10000));
    const QString window = shown.constFirst();
    QCOMPARE(windowRole(window) == QLatin1String("GtkFileChooserDialog"), dialog.gtk);

    OtherProgram other;
    if (covered) {
        other.resize(QGuiApplication::primaryScreen()->size());
        other.show();
        other.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        xdotool({QStringLiteral("key"), QStringLiteral("x")}); // the user works there
        QTRY_VERIFY(other.lastKey != 0);
    }
    requests.clear();
    if (command == hotKey) {
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+t")});
    } else if (command == desktopShortcut) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("de.zeitfalter.Zeitfalter"), QStringLiteral("/de/zeitfalter/Zeitfalter"),
            QStringLiteral("org.freedesktop.Application"), QStringLiteral("ActivateAction"));
        call << QStringLiteral("toggle-panel") << QVariantList() << QVariantMap();
        QCOMPARE(QDBusConnection::sessionBus().call(call, QDBus::Block, 10000).type(), QDBusMessage::ReplyMessage);
    } else {
        QCOMPARE(menu.click(command), QDBusMessage::ReplyMessage);
    }
    QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), window, 5000);
    QTest::qWait(300);
    QCOMPARE(activeWindow(), window);
    QVERIFY(!other.isActive());
    // The dialog is one of the program's windows too; any other one shown would be the panel.
    QCOMPARE(visiblePanels() - visibleWindows(byTitle).size(), 0);
    QCOMPARE(visibleWindows({QStringLiteral("--name"), QStringLiteral("^(Einträge|Einstellungen)$")}), QStringList());
    // No second dialog; the panel, whose title is the alert's, is hidden.
    QCOMPARE(visibleWindows(
                 {QStringLiteral("--name"), QStringLiteral("^(CSV exportieren|Zeitraum exportieren|Zeitfalter)$")}),
             QStringList{window});
    const QList<ActivationRequests::Request> made = requests.forWindow(window.toUInt());
    QVERIFY(!made.isEmpty());
    for (const ActivationRequests::Request &request : made)
        QVERIFY2(request.time >= other.lastKey,
                 qPrintable(
                     QStringLiteral("request at %1, the user's last key at %2").arg(request.time).arg(other.lastKey)));

    xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50")} + answer.split(u' '));
    QVERIFY(QTest::qWaitFor([&] { return visibleWindows(byTitle).isEmpty(); }, 5000));
    // The typed name reached the save dialog's name field.
    if (answer == QLatin1String("a b c Return"))
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(program.data.filePath(QStringLiteral("abc.csv"))), 5000);
    // The hot key works as before once the dialog is answered.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+t")});
    QVERIFY(panelSettles(1));
}

QTEST_MAIN(TestWaitingDialog)
#include "tst_waitingdialog.moc"
