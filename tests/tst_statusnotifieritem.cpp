/*
 * Tests a StatusNotifierItem and the menu it serves at /MenuBar from the side of a tray host, over
 * the session bus. Before a test function or data row, init starts a FakeStatusNotifierWatcher;
 * the test then creates its item in the same process, waits until host() settles, finds the item's
 * bus name with itemService and reads properties or calls methods through the watcher. D-Bus
 * signals a test has connected land in m_signals by way of recordSignal and are counted with
 * signalsNamed. Connecting needs the item's bus name, so the item must exist first, and only one
 * item may live at a time, since itemService gives an empty name otherwise.
 */
#include "platform/dbusmenuexporter.h"
#include "platform/statusnotifieritem.h"

#include "fakestatusnotifierwatcher.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTextDocumentFragment>

#include <memory>
#include <tuple>

// The bus name of this program's tray item: the one a test has at a time.
QString itemService()
{
    // The closing dash belongs to the match: without it process 12 would also find the items of
    // process 123. Items of other programs on the bus drop out by their process id.
    const QString prefix = QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(QCoreApplication::applicationPid());
    // Asks the bus anew at each call, so the answer follows items that come and go.
    const QStringList names =
        QDBusConnection::sessionBus().interface()->registeredServiceNames().value().filter(prefix);
    // None or several matches give an empty name, so a test that leaks an item fails at its
    // comparisons instead of talking to the wrong one.
    return names.size() == 1 ? names.constFirst() : QString();
}

// The trays whose reading of the tool tip the tests repeat.
enum class ToolTipReader
{
    // Title as text, description as strict markup: a bare "&" or an unknown tag makes Pango refuse
    // the whole tool tip.
    XfcePanel,
    // Title as text; the description counts as markup only if it looks like it.
    PlasmaApplet,
    LxqtPanel, // shows the title alone, as a Qt tool tip
    StandIn    // QSystemTrayIcon's tool tip
};

// What Xfce's panel shows in its tray's tool tip: the title alone as text; with a description, the title escaped
// in bold, a line break and the description, all parsed by Pango as markup. Pango's complaint if it refuses.
QString xfcePanelShows(const StatusNotifierToolTip &toolTip)
{
    // A raw string, so that \n and \0 reach Python as written and are turned into characters
    // there. The texts come in as arguments, which spares any quoting. Only the title is escaped
    // in the script, hence a description must arrive already escaped: "Meyer & Söhne" would be
    // refused, "Meyer &amp; Söhne" is shown with its ampersand. Element 2 of the parse result is
    // the text without its markup. The bytes are written straight to the buffer, so the locale's
    // encoding has no say.
    static const QString script = QStringLiteral(R"(
import sys, gi
gi.require_version('Pango', '1.0')
from gi.repository import GLib, Pango
title, description = sys.argv[1], sys.argv[2]
if not description or description == title:
    shown = title
else:
    try:
        shown = Pango.parse_markup('<b>%s</b>\n%s' % (GLib.markup_escape_text(title, -1), description), -1, '\0')[2]
    except GLib.Error as error:
        shown = 'Pango: ' + error.message
sys.stdout.buffer.write(shown.encode())
)");
    QProcess python;
    // Python's own errors, such as a missing gi module, show up in the test's output and stay out
    // of the text that is compared.
    python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), script, toolTip.title, toolTip.description});
    // Covers a Python that cannot start, one that runs longer than 30 seconds and a script that
    // fails. The answer then matches no expected tool tip, so the test fails visibly instead of
    // passing without Pango.
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return QStringLiteral("(Pango could not be asked)");
    return QString::fromUtf8(python.readAllStandardOutput());
}

// A Qt label's text as the user reads it: plain unless Qt::mightBeRichText takes it for markup, then as Qt reads
// markup (Qt Quick's styled text treats entities, <br> and runs of blanks as Qt's HTML reader does).
QString qtLabelShows(const QString &text)
{
    // toPlainText gives a <br> back as a newline, so the result compares directly with a text of
    // several lines. Text that does not look like markup comes back unchanged, entities included.
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// Qt Test runs the private slots in the order of their declaration, with init before and cleanup
// after a test function or, where a _data function supplies rows, each of its rows. One object
// serves them all, so members keep their values from test to test unless init resets them.
class TestStatusNotifierItem : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    // A public slot, since Qt Test would take a private one for a test. It has to be a slot with
    // this very signature because the tests connect it by name with SLOT().
    void recordSignal(const QDBusMessage &message) { m_signals.append(message); }

private Q_SLOTS:
    void init();
    void cleanup();

    void registersWithTheWatcher();
    void propertiesReachTheHost();
    void toolTipReadsAsTheHostShowsIt_data();
    void toolTipReadsAsTheHostShowsIt();
    void changesAreSignalledOnce();
    void registersAgainWhenTheWatcherRestarts();
    void registersAgainWhenDropped_data();
    void registersAgainWhenDropped();
    void standInWithoutWatcherOrHost_data();
    void standInWithoutWatcherOrHost();
    void hostClicksComeBackAsSignals();

    void layoutCarriesTheMenu();
    void shortcutKeysForTheHost_data();
    void shortcutKeysForTheHost();
    void clickedRunsTheActionAfterTheReply();
    void aboutToShowRebuildsTheMenu();
    void rebuiltItemsKeepTheirIds();
    void changesReachTheHost();
    void unknownItemIsAnError();

private:
    // Null if the watcher could not start; callers check with QVERIFY.
    std::unique_ptr<FakeStatusNotifierWatcher> startWatcher();
    QList<QDBusMessage> signalsNamed(const QString &member) const;
    QDBusMessage menuCall(const QString &service, const QString &method, const QVariantList &arguments);
    // The tree out of a GetLayout reply.
    static DBusMenuLayoutItem layoutOf(const QDBusMessage &reply);

    // Replaced in init and, when a test restarts the watcher, in the middle of that test.
    std::unique_ptr<FakeStatusNotifierWatcher> m_watcher;
    // Recorded signals in order of arrival. Emptied by init, and by tests that first let the
    // signals of the setup pass.
    QList<QDBusMessage> m_signals;
    // Never reset, so no two watchers of a run get the same name.
    int m_connections = 0;
};

// QVERIFY cannot be used here, as it returns without a value; failure is handed on as a null
// pointer.
std::unique_ptr<FakeStatusNotifierWatcher> TestStatusNotifierItem::startWatcher()
{
    // The first watcher is "watcher-1", the next "watcher-2". A new name matters most in a
    // restart: there the stopped watcher still exists while its successor is being made, and goes
    // only when m_watcher is assigned.
    auto watcher = std::make_unique<FakeStatusNotifierWatcher>(QStringLiteral("watcher-%1").arg(++m_connections));
    if (!watcher->start())
        return nullptr;
    return watcher;
}

void TestStatusNotifierItem::init()
{
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "tests need a private session bus");
    // The tests cast D-Bus arguments to these types and send lists of ids themselves, so the types
    // must be registered before the first call.
    registerDBusMenuTypes();
    registerStatusNotifierTypes();
    m_signals.clear();
    m_watcher = startWatcher();
    QVERIFY(m_watcher);
}

void TestStatusNotifierItem::cleanup()
{
    // The item is a local of the test function and is gone by now, so it is destroyed before the
    // watcher it registered with.
    m_watcher.reset();
}

// Goes by the signal's name alone; path and interface are not looked at, which suffices as the
// signals connected here all have different names. Order of arrival is kept, so first() and last()
// mean the oldest and the newest.
QList<QDBusMessage> TestStatusNotifierItem::signalsNamed(const QString &member) const
{
    QList<QDBusMessage> found;
    for (const QDBusMessage &message : m_signals) {
        if (message.member() == member)
            found.append(message);
    }
    return found;
}

// Calls the menu as a host would, through the watcher. A failed call comes back as a message of
// type ErrorMessage, so tests that care about success or failure look at the type.
QDBusMessage TestStatusNotifierItem::menuCall(const QString &service, const QString &method,
                                              const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, QStringLiteral("/MenuBar"),
                                                          QStringLiteral("com.canonical.dbusmenu"), method);
    message.setArguments(arguments);
    return m_watcher->call(message);
}

DBusMenuLayoutItem TestStatusNotifierItem::layoutOf(const QDBusMessage &reply)
{
    DBusMenuLayoutItem layout;
    // A GetLayout reply holds the revision and then the tree. With another number of arguments the
    // item stays as constructed, without children.
    if (reply.arguments().size() == 2)
        reply.arguments().at(1).value<QDBusArgument>() >> layout;
    return layout;
}

void TestStatusNotifierItem::registersWithTheWatcher()
{
    StatusNotifierItem item(QStringLiteral("zeitfalter"));
    // Registration needs the event loop, so the state is polled while events are handled. Once it
    // reads StatusNotifier, the watcher's list can be compared without further waiting.
    QTRY_COMPARE(item.host(), StatusNotifierItem::Host::StatusNotifier);
    QCOMPARE(m_watcher->items, QStringList{itemService()});
    QVERIFY(itemService().startsWith(
        QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(QCoreApplication::applicationPid())));
    // The bus, not the item, tells the watcher who is calling.
    QCOMPARE(m_watcher->senders, QStringList{QDBusConnection::sessionBus().baseService()});
}

void TestStatusNotifierItem::propertiesReachTheHost()
{
    StatusNotifierItem item(QStringLiteral("zeitfalter"));
    // One plain opaque colour, so scaling to other sizes cannot change a pixel and the first bytes
    // of the smallest picture are known in advance.
    QImage red(48, 48, QImage::Format_ARGB32);
    red.fill(qRgba(255, 0, 0, 255));
    item.setTitle(QStringLiteral("Zeitfalter"));
    item.setIcon(QStringLiteral("ZeitfalterRunning"), QIcon(QPixmap::fromImage(red)));
    item.setIconThemePath(QStringLiteral("/tmp/icons"));
    item.setToolTip(QStringLiteral("Timer läuft"), QStringLiteral("Kunde <A> & B 1:02"));
    item.setLabel(QStringLiteral("Kunde A 1:02"), QStringLiteral("Kunde A 1:02"));
    // Declared after the item and therefore destroyed before it, here and in the other tests with
    // a menu: the item has to cope with its menu vanishing first.
    QMenu menu;
    item.setMenu(&menu);
    QTRY_COMPARE(item.host(), StatusNotifierItem::Host::StatusNotifier);

    const QString service = itemService();
    const QString itemPath = QStringLiteral("/StatusNotifierItem");
    const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
    // Reads over D-Bus by name, so the values below are what a host receives and not what the
    // item's getters say.
    const auto property = [&](const char *name) {
        return m_watcher->property(service, itemPath, itemInterface, QString::fromLatin1(name));
    };
    QCOMPARE(property("Id").toString(), QStringLiteral("zeitfalter"));
    QCOMPARE(property("Category").toString(), QStringLiteral("ApplicationStatus"));
    QCOMPARE(property("Status").toString(), QStringLiteral("Active"));
    QCOMPARE(property("Title").toString(), QStringLiteral("Zeitfalter"));
    QCOMPARE(property("IconName").toString(), QStringLiteral("ZeitfalterRunning"));
    QCOMPARE(property("IconThemePath").toString(), QStringLiteral("/tmp/icons"));
    QCOMPARE(property("XAyatanaLabel").toString(), QStringLiteral("Kunde A 1:02"));
    QCOMPARE(property("XAyatanaLabelGuide").toString(), QStringLiteral("Kunde A 1:02"));
    // The host is told to open the menu on a click, and the path below tells it where that menu
    // is.
    QCOMPARE(property("ItemIsMenu").toBool(), true);
    QCOMPARE(property("Menu").value<QDBusObjectPath>().path(), QStringLiteral("/MenuBar"));

    const QDBusArgument pixmapArgument = property("IconPixmap").value<QDBusArgument>();
    // An array of width, height and bytes. The signature is checked before the cast because a host
    // decodes by it.
    QCOMPARE(pixmapArgument.currentSignature(), QStringLiteral("a(iiay)"));
    const auto pixmaps = qdbus_cast<StatusNotifierPixmaps>(pixmapArgument);
    QList<int> sizes;
    for (const StatusNotifierPixmap &pixmap : pixmaps) {
        QCOMPARE(pixmap.width, pixmap.height);
        sizes.append(pixmap.width);
    }
    // The 48-pixel source gives five squares, the largest of its own size.
    QCOMPARE(sizes, (QList<int>{16, 22, 24, 32, 48}));
    // Network byte order: alpha first.
    QCOMPARE(pixmaps.first().bytes.left(4), QByteArray("\xff\xff\x00\x00", 4));

    const QDBusArgument toolTipArgument = property("ToolTip").value<QDBusArgument>();
    // Icon name, pictures, title and description, in this order.
    QCOMPARE(toolTipArgument.currentSignature(), QStringLiteral("(sa(iiay)ss)"));
    const auto toolTip = qdbus_cast<StatusNotifierToolTip>(toolTipArgument);
    QCOMPARE(toolTip.title, QStringLiteral("Timer läuft"));
    // Hosts may read the tool tip as markup; a customer's "<" must not become a tag.
    QCOMPARE(toolTip.description, QStringLiteral("Kunde &lt;A&gt; &amp; B 1:02"));
}

void TestStatusNotifierItem::toolTipReadsAsTheHostShowsIt_data()
{
    QTest::addColumn<QString>("desktop"); // as XDG_CURRENT_DESKTOP names it
    QTest::addColumn<ToolTipReader>("reader");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");
    const QString running = QStringLiteral("Timer läuft");
    const QString ampersand = QStringLiteral("Meyer & Söhne 0:09");
    const QString angle = QStringLiteral("Kunde <A> & B 1:02");
    // Here the tags are part of the text: the user must read "<b>Fett</b>" with its brackets, not
    // a bold word.
    const QString tag = QStringLiteral("<b>Fett</b> & Co 0:05");
    // Text that already looks escaped. It has to be escaped once more, to "Kunde &amp;lt;A&amp;gt;
    // 0:05" for Xfce, or the user would read "Kunde <A> 0:05".
    const QString entity = QStringLiteral("Kunde &lt;A&gt; 0:05");
    // HTML folds runs of blanks and line breaks into one blank, so the doubled blanks and the
    // newline show whether the text was prepared for that.
    const QString twoLines = QStringLiteral("Kunde <A>  &  B 1:02\nDie Datenbank „x & y“ fehlt");
    // The first element names std::tuple, and the braced lists after it take their type from it.
    // An empty desktop stands for a session that names none, which is expected to get the text
    // Xfce's panel can read.
    for (const auto &[name, desktop, reader] : {std::tuple{"Xfce", "XFCE", ToolTipReader::XfcePanel},
                                                {"no desktop named", "", ToolTipReader::XfcePanel},
                                                {"Plasma", "KDE", ToolTipReader::PlasmaApplet},
                                                {"LXQt", "LXQt", ToolTipReader::LxqtPanel},
                                                {"stand-in", "", ToolTipReader::StandIn}}) {
        const auto row = [&](const char *what, const QString &title, const QString &description) {
            QTest::addRow("%s: %s", name, what) << QString::fromLatin1(desktop) << reader << title << description;
        };
        row("ampersand", running, ampersand);
        row("angle brackets", running, angle);
        row("a tag", running, tag);
        row("an entity", running, entity);
        row("two lines", running, twoLines);
        // Without a description the tool tip is the title alone, with no empty second line.
        row("no description", QStringLiteral("Kein Timer aktiv"), QString());
        if (reader != ToolTipReader::StandIn)
            row("title with ampersand", QStringLiteral("Müller & Co"), ampersand);
    }
}

// What the user reads in the host's tool tip is the text the program set, whatever the host makes of markup.
void TestStatusNotifierItem::toolTipReadsAsTheHostShowsIt()
{
    QFETCH(QString, desktop);
    QFETCH(ToolTipReader, reader);
    QFETCH(QString, title);
    QFETCH(QString, description);
    qputenv("XDG_CURRENT_DESKTOP", desktop.toUtf8());
    // A failing comparison returns from the function at once; the guard clears the variable on
    // that path too, so it does not reach the next test.
    const auto restore = qScopeGuard([] { qunsetenv("XDG_CURRENT_DESKTOP"); });
    // Stopped before the item is made, so that the item finds no watcher and turns to
    // QSystemTrayIcon.
    if (reader == ToolTipReader::StandIn)
        m_watcher->stop();
    StatusNotifierItem item(QStringLiteral("zeitfalter"));
    item.setToolTip(title, description);
    // For the first row this is "Timer läuft", a newline and "Meyer & Söhne 0:09": the plain text,
    // with no trace of escaping.
    const QString expected = description.isEmpty() ? title : title + u'\n' + description;

    if (reader == ToolTipReader::StandIn) {
        QTRY_COMPARE(item.host(), StatusNotifierItem::Host::SystemTray);
        // The icon is reached as a child object of the item, since there is no D-Bus property to
        // read in this case.
        const auto *trayIcon = item.findChild<QSystemTrayIcon *>();
        QVERIFY(trayIcon);
        QCOMPARE(qtLabelShows(trayIcon->toolTip()), expected);
        return;
    }
    QTRY_COMPARE(item.host(), StatusNotifierItem::Host::StatusNotifier);
    const QVariant property =
        m_watcher->property(itemService(), QStringLiteral("/StatusNotifierItem"),
                            QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("ToolTip"));
    const auto toolTip = qdbus_cast<StatusNotifierToolTip>(property.value<QDBusArgument>());
    switch (reader) {
    case ToolTipReader::XfcePanel:
        QCOMPARE(xfcePanelShows(toolTip), expected);
        break;
    case ToolTipReader::PlasmaApplet: {
        // The title as text, the description as Qt Quick reads a text by default.
        const QString shown = qtLabelShows(toolTip.description);
        QCOMPARE(shown.isEmpty() ? toolTip.title : toolTip.title + u'\n' + shown, expected);
        break;
    }
    case ToolTipReader::LxqtPanel:
        // Compared with the title and not with the joined text, as this panel shows no
        // description.
        QCOMPARE(qtLabelShows(toolTip.title), title);
        break;
    // Dealt with before the switch; listed to keep the switch complete.
    case ToolTipReader::StandIn:
        break;
    }
}

void TestStatusNotifierItem::changesAreSignalledOnce()
{
    StatusNotifierItem item(QStringLiteral("zeitfalter"));
    QTRY_COMPARE(item.host(), StatusNotifierItem::Host::StatusNotifier);
    const QString interface = QStringLiteral("org.kde.StatusNotifierItem");
    for (const char *name : {"XAyatanaNewLabel", "NewToolTip", "NewIcon", "NewTitle"}) {
        // The connection names the item's service, so it can be made only once the item is on the
        // bus. From here on each emission adds one message to m_signals.
        QVERIFY(m_watcher->bus().connect(itemService(), QStringLiteral("/StatusNotifierItem"), interface,
                                         QString::fromLatin1(name), this, SLOT(recordSignal(QDBusMessage))));
    }
    item.setLabel(QStringLiteral("A 0:01"), QStringLiteral("A 0:01"));
    // The same values again must send nothing, hence one signal for this pair of calls and one for
    // the pair of tool tips below.
    item.setLabel(QStringLiteral("A 0:01"), QStringLiteral("A 0:01"));
    item.setToolTip(QStringLiteral("Timer läuft"), QStringLiteral("A 0:01"));
    item.setToolTip(QStringLiteral("Timer läuft"), QStringLiteral("A 0:01"));
    // Clearing the label is a change like any other and has to reach the host with empty
    // arguments.
    item.setLabel(QString(), QString());
    // Comes last on purpose. Messages of one sender arrive in the order sent, so once NewTitle is
    // here the signals sent before it are too, and their counts can be compared without waiting.
    item.setTitle(QStringLiteral("Zeitfalter"));
    QTRY_COMPARE(signalsNamed(QStringLiteral("NewTitle")).size(), 1);
    const auto labels = signalsNamed(QStringLiteral("XAyatanaNewLabel"));
    QCOMPARE(labels.size(), 2);
    QCOMPARE(labels.at(0).arguments(), (QVariantList{QStringLiteral("A 0:01"), QStringLiteral("A 0:01")}));
    QCOMPARE(labels.at(1).arguments(), (QVariantList{QString(), QString()}));
    QCOMPARE(signalsNamed(QStringLiteral("NewToolTip")).size(), 1);
    // No icon was set, and the other changes must not announce one.
    QCOMPARE(signalsNamed(QStringLiteral("NewIcon")).size(), 0);
}

void TestStatusNotifierItem::registersAgainWhenTheWatcherRestarts()
{
    StatusNotifierItem item(QStringLiteral("zeitfalter"));
    QTRY_COMPARE(item.host(), StatusNotifierItem::Host::StatusNotifier);
    QSignalSpy hosts(&item, &StatusNotifierItem::hostChanged);

    m_watcher->stop();
    QTRY_COMPARE(item.host(), StatusNotifierItem::Host::SystemTray);

    m_watcher = startWatcher();
    QVERIFY(m_watcher);
    QTRY_COMPARE(item.host(), StatusNotifierItem::Host::StatusNotifier);
    // The list belongs to the new watcher, which started empty; the entry can come only from a
    // second registration.
    QCOMPARE(m_watcher->items, QStringList{itemService()});
    QCOMPARE(hosts.size(), 2);
}

void TestStatusNotifierItem::registersAgainWhenDropped_data()
{
    QTest::addColumn<bool>("withPath");
    // A watcher may list an item by its service name or by that name followed by the object path;
    // the item must recognise itself in both.
    QTest::newRow("by service name") << false;
    QTest::newRow("by service name and path") << true;
}

void TestStatusNotifierItem::registersAgainWhenDropped()
{
    QFETCH(bool, withPath);
    StatusNotifierItem item(QStringLiteral("zeitfalter"));
    QTRY_COMPARE(item.host(), StatusNotifierItem::Host::StatusNotifier);
    const QString suffix = withPath ? QStringLiteral("/StatusNotifierItem") : QString();

    m_watcher->drop(itemService() + suffix);
    // Compared right after the drop, before the event loop can run, to show that the entry was
    // really gone before it came back.
    QCOMPARE(m_watcher->items, QStringList());
    QTRY_COMPARE(m_watcher->items, QStringList{itemService()});
    // The senders of both registrations are kept: one from the start, one after the drop. A third
    // would mean that the item registered more than once for a single drop.
    QCOMPARE(m_watcher->senders.size(), 2);
    // The watcher was there all along, so the item ends up with the same host as before.
    QCOMPARE(item.host(), StatusNotifierItem::Host::StatusNotifier);
}

void TestStatusNotifierItem::standInWithoutWatcherOrHost_data()
{
    QTest::addColumn<int>("situation");
    QTest::newRow("no watcher") << 0;
    QTest::newRow("watcher without host") << 1;
    QTest::newRow("watcher refuses the item") << 2;
}

void TestStatusNotifierItem::standInWithoutWatcherOrHost()
{
    QFETCH(int, situation);
    if (situation == 0)
        m_watcher->stop();
    // Both flags are set before the item exists, because it may ask as soon as it is constructed.
    // Situation 1 gives no host and no refusal, situation 2 a host and a refusal; in situation 0
    // the watcher is already stopped.
    m_watcher->hostRegistered = situation != 1;
    m_watcher->refuse = situation == 2;

    StatusNotifierItem item(QStringLiteral("zeitfalter"));
    QTRY_COMPARE(item.host(), StatusNotifierItem::Host::SystemTray);

    if (situation == 1) {
        // A host that appears later takes the item over from the stand-in.
        m_watcher->hostRegistered = true;
        m_watcher->announceHost();
        QTRY_COMPARE(item.host(), StatusNotifierItem::Host::StatusNotifier);
        QCOMPARE(m_watcher->items, QStringList{itemService()});
    }
}

void TestStatusNotifierItem::hostClicksComeBackAsSignals()
{
    StatusNotifierItem item(QStringLiteral("zeitfalter"));
    QTRY_COMPARE(item.host(), StatusNotifierItem::Host::StatusNotifier);
    QSignalSpy activated(&item, &StatusNotifierItem::activated);
    QSignalSpy context(&item, &StatusNotifierItem::contextMenuRequested);
    QSignalSpy secondary(&item, &StatusNotifierItem::secondaryActivated);
    const auto click = [&](const char *method, int x, int y) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(itemService(), QStringLiteral("/StatusNotifierItem"),
                                           QStringLiteral("org.kde.StatusNotifierItem"), QString::fromLatin1(method));
        message << x << y;
        // Only the kind of answer matters: a host should get a reply, not an error.
        return m_watcher->call(message).type();
    };
    QCOMPARE(click("Activate", 10, 20), QDBusMessage::ReplyMessage);
    QCOMPARE(click("ContextMenu", 30, 40), QDBusMessage::ReplyMessage);
    QCOMPARE(click("SecondaryActivate", 50, 60), QDBusMessage::ReplyMessage);
    // The signals may come after the replies. Waiting for the last of the three clicks lets the
    // comparisons below look at the two earlier ones directly.
    QTRY_COMPARE(secondary.size(), 1);
    QCOMPARE(activated.size(), 1);
    // Each click has its own coordinates, so a mixed-up method or signal would show.
    QCOMPARE(activated.first().first().toPoint(), QPoint(10, 20));
    QCOMPARE(context.first().first().toPoint(), QPoint(30, 40));
    QCOMPARE(secondary.first().first().toPoint(), QPoint(50, 60));
}

void TestStatusNotifierItem::layoutCarriesTheMenu()
{
    StatusNotifierItem item(QStringLiteral("zeitfalter"));
    QMenu menu;
    // The "&" marks the access key in Qt; in the exported label a "_" takes its place.
    QAction *open = menu.addAction(QStringLiteral("Liste &öffnen"));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Einträge …"))->setEnabled(false);
    // Covers both escapes at once: "&&" is a literal ampersand in Qt and becomes "&", while the
    // literal "_" must be doubled so that the host does not take it for an access key.
    menu.addAction(QStringLiteral("a_b && c"));
    QAction *hidden = menu.addAction(QStringLiteral("versteckt"));
    hidden->setVisible(false);
    QMenu *sub = menu.addMenu(QStringLiteral("Mehr"));
    sub->addAction(QStringLiteral("Innen"))->setShortcut(QKeySequence(Qt::META | Qt::Key_Comma));
    item.setMenu(&menu);

    // Asks for the root, id 0, with depth -1 for the whole tree and an empty list for all
    // properties. Nothing waits for host() here: the item must own its bus name and serve the menu
    // whether or not it has registered yet.
    const QDBusMessage reply = menuCall(itemService(), QStringLiteral("GetLayout"), {0, -1, QStringList()});
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(reply.signature(), QStringLiteral("u(ia{sv}av)"));
    const DBusMenuLayoutItem root = layoutOf(reply);
    QCOMPARE(root.id, 0);
    QCOMPARE(root.properties.value(QStringLiteral("children-display")).toString(), QStringLiteral("submenu"));
    // Separator and hidden action count as children too; the hidden one is sent with "visible"
    // false instead of being left out.
    QCOMPARE(root.children.size(), 6);

    const auto props = [&](int index) { return root.children.at(index).properties; };
    QCOMPARE(props(0).value(QStringLiteral("label")).toString(), QStringLiteral("Liste _öffnen"));
    const auto shortcut =
        qdbus_cast<DBusMenuShortcut>(props(0).value(QStringLiteral("shortcut")).value<QDBusArgument>());
    // A list of key combinations, each a list of names; here one combination of three keys.
    QCOMPARE(shortcut, (DBusMenuShortcut{{QStringLiteral("Control"), QStringLiteral("Shift"), QStringLiteral("T")}}));
    QCOMPARE(props(1).value(QStringLiteral("type")).toString(), QStringLiteral("separator"));
    QCOMPARE(props(2).value(QStringLiteral("label")).toString(), QStringLiteral("Einträge …"));
    QCOMPARE(props(2).value(QStringLiteral("enabled")), QVariant(false));
    // Enabled is the default, so it is left out and sent only when false.
    QVERIFY(!props(0).contains(QStringLiteral("enabled")));
    QCOMPARE(props(3).value(QStringLiteral("label")).toString(), QStringLiteral("a__b & c"));
    QCOMPARE(props(4).value(QStringLiteral("visible")), QVariant(false));
    QCOMPARE(props(5).value(QStringLiteral("children-display")).toString(), QStringLiteral("submenu"));
    QCOMPARE(root.children.at(5).children.size(), 1);
    const auto inner = qdbus_cast<DBusMenuShortcut>(
        root.children.at(5).children.at(0).properties.value(QStringLiteral("shortcut")).value<QDBusArgument>());
    // Qt::META is called "Super" for the host.
    QCOMPARE(inner, (DBusMenuShortcut{{QStringLiteral("Super"), QStringLiteral("comma")}}));

    // Depth 0 gives the node alone; a property filter keeps only what was asked for.
    const DBusMenuLayoutItem flat =
        layoutOf(menuCall(itemService(), QStringLiteral("GetLayout"), {0, 0, QStringList()}));
    QVERIFY(flat.children.isEmpty());
    const DBusMenuLayoutItem labels =
        layoutOf(menuCall(itemService(), QStringLiteral("GetLayout"), {0, 1, QStringList{QStringLiteral("label")}}));
    // Item 2 is disabled, so without the filter "enabled" would be among its keys as well.
    QCOMPARE(labels.children.at(2).properties.keys(), QStringList{QStringLiteral("label")});
    // Depth 1 ends at the root's children, so the submenu comes without its own entry.
    QVERIFY(labels.children.at(5).children.isEmpty());

    // Fetches properties for listed ids without the tree; one id must give one result.
    QDBusMessage group = menuCall(itemService(), QStringLiteral("GetGroupProperties"),
                                  {QVariant::fromValue(QList<int>{root.children.at(2).id}), QStringList()});
    QCOMPARE(group.type(), QDBusMessage::ReplyMessage);
    const auto items = qdbus_cast<DBusMenuItemList>(group.arguments().at(0).value<QDBusArgument>());
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first().properties.value(QStringLiteral("label")).toString(), QStringLiteral("Einträge …"));

    QCOMPARE(m_watcher
                 ->property(itemService(), QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
                            QStringLiteral("Version"))
                 .toUInt(),
             3u);
}

// The same key appears for different desktops to show that only the key's name changes: comma is
// "comma" for Xfce and "," for Plasma, while the modifiers keep their names.
void TestStatusNotifierItem::shortcutKeysForTheHost_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("desktop"); // as XDG_CURRENT_DESKTOP names it
    QTest::addColumn<QStringList>("names");
    const QKeySequence comma(Qt::CTRL | Qt::Key_Comma);
    QTest::newRow("Xfce: comma") << comma << QStringLiteral("XFCE") << QStringList{"Control", "comma"};
    // The variable may hold several names separated by colons; GNOME has to be found behind
    // "ubuntu".
    QTest::newRow("GNOME as Ubuntu names it: comma")
        << comma << QStringLiteral("ubuntu:GNOME") << QStringList{"Control", "comma"};
    QTest::newRow("no desktop named: comma") << comma << QString() << QStringList{"Control", "comma"};
    QTest::newRow("Plasma: comma") << comma << QStringLiteral("KDE") << QStringList{"Control", ","};
    QTest::newRow("LXQt: comma") << comma << QStringLiteral("LXQt") << QStringList{"Control", ","};
    QTest::newRow("Xfce: plus") << QKeySequence(Qt::CTRL | Qt::Key_Plus) << QStringLiteral("XFCE")
                                << QStringList{"Control", "plus"};
    QTest::newRow("Plasma: plus") << QKeySequence(Qt::CTRL | Qt::Key_Plus) << QStringLiteral("KDE")
                                  << QStringList{"Control", "+"};
    QTest::newRow("Xfce: a German letter") << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Odiaeresis)
                                           << QStringLiteral("XFCE") << QStringList{"Control", "Alt", "Odiaeresis"};
    QTest::newRow("Plasma: a German letter") << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Odiaeresis)
                                             << QStringLiteral("KDE") << QStringList{"Control", "Alt", "Ö"};
    QTest::newRow("Xfce: space") << QKeySequence(Qt::CTRL | Qt::Key_Space) << QStringLiteral("XFCE")
                                 << QStringList{"Control", "space"};
    QTest::newRow("Xfce: a letter") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T) << QStringLiteral("XFCE")
                                    << QStringList{"Control", "Shift", "T"};
    // The modifiers come out in a fixed order, Alt before Super, whichever order they were
    // combined in.
    QTest::newRow("Xfce: Return") << QKeySequence(Qt::META | Qt::ALT | Qt::Key_Return) << QStringLiteral("XFCE")
                                  << QStringList{"Alt", "Super", "Return"};
}

// Hosts built on GTK read a key by its X keysym name, hosts built on Qt as Qt writes it; each desktop gets the
// names its tray host reads.
void TestStatusNotifierItem::shortcutKeysForTheHost()
{
    QFETCH(QKeySequence, keys);
    QFETCH(QString, desktop);
    QFETCH(QStringList, names);
    // The desktop is passed as an argument, so this test neither reads nor changes the
    // environment.
    QCOMPARE(DBusMenuExporter::shortcut(keys, trayToolkitFor(desktop)), DBusMenuShortcut{names});
}

void TestStatusNotifierItem::clickedRunsTheActionAfterTheReply()
{
    StatusNotifierItem item(QStringLiteral("zeitfalter"));
    QMenu menu;
    // The underscore is needed because export is a C++ keyword.
    QAction *export_ = menu.addAction(QStringLiteral("Export heute"));
    QAction *disabled = menu.addAction(QStringLiteral("Einstellungen …"));
    disabled->setEnabled(false);
    item.setMenu(&menu);
    QSignalSpy exported(export_, &QAction::triggered);
    QSignalSpy refused(disabled, &QAction::triggered);

    const DBusMenuLayoutItem root =
        layoutOf(menuCall(itemService(), QStringLiteral("GetLayout"), {0, -1, QStringList()}));
    const auto event = [&](int id) {
        // An event carries the item's id, its kind, a value and a time stamp; the last two are
        // mere fillers here.
        return menuCall(itemService(), QStringLiteral("Event"),
                        {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    };
    QCOMPARE(event(root.children.at(0).id).type(), QDBusMessage::ReplyMessage);
    // Clicking a disabled item is no error for the host, yet it must not trigger the action.
    QCOMPARE(event(root.children.at(1).id).type(), QDBusMessage::ReplyMessage);
    QTRY_COMPARE(exported.size(), 1);
    // Gives a wrongly triggered action time to show up before its count is taken as zero.
    QTest::qWait(20);
    QCOMPARE(refused.size(), 0);
}

void TestStatusNotifierItem::aboutToShowRebuildsTheMenu()
{
    StatusNotifierItem item(QStringLiteral("zeitfalter"));
    QMenu menu;
    int openings = 0;
    int closings = 0;
    // Stands for a program that fills its menu only on opening. The number in the label tells
    // which opening built the entry.
    connect(&menu, &QMenu::aboutToShow, this, [&] {
        ++openings;
        menu.clear();
        menu.addAction(QStringLiteral("Öffnung %1").arg(openings));
    });
    connect(&menu, &QMenu::aboutToHide, this, [&] { ++closings; });
    item.setMenu(&menu);
    QVERIFY(m_watcher->bus().connect(itemService(), QStringLiteral("/MenuBar"),
                                     QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("LayoutUpdated"), this,
                                     SLOT(recordSignal(QDBusMessage))));
    // The revision before the opening; the signal must carry a higher one.
    const uint fetched =
        menuCall(itemService(), QStringLiteral("GetLayout"), {0, -1, QStringList()}).arguments().at(0).toUInt();
    // Lets signals caused by setting the menu arrive, then discards them, so that the count below
    // covers the opening alone.
    QTest::qWait(20);
    m_signals.clear();

    const QDBusMessage show = menuCall(itemService(), QStringLiteral("AboutToShow"), {0});
    // True tells the host that the layout it holds is out of date.
    QCOMPARE(show.arguments().value(0).toBool(), true);
    QCOMPARE(openings, 1);
    // Hosts that do not wait for the answer learn of the new layout from the signal, sent before the answer.
    QTRY_COMPARE(signalsNamed(QStringLiteral("LayoutUpdated")).size(), 1);
    QVERIFY(signalsNamed(QStringLiteral("LayoutUpdated")).first().arguments().at(0).toUInt() > fetched);
    // The "opened" event that follows AboutToShow does not build the menu a second time.
    menuCall(itemService(), QStringLiteral("Event"),
             {0, QStringLiteral("opened"), QVariant::fromValue(QDBusVariant(0)), 0u});
    QCOMPARE(openings, 1);
    DBusMenuLayoutItem root = layoutOf(menuCall(itemService(), QStringLiteral("GetLayout"), {0, -1, QStringList()}));
    QCOMPARE(root.children.size(), 1);
    QCOMPARE(root.children.first().properties.value(QStringLiteral("label")).toString(), QStringLiteral("Öffnung 1"));
    menuCall(itemService(), QStringLiteral("Event"),
             {0, QStringLiteral("closed"), QVariant::fromValue(QDBusVariant(0)), 0u});
    // The close also ends this opening, so that an "opened" arriving next counts as a new one.
    QCOMPARE(closings, 1);

    // Hosts that only send "opened" still get a fresh menu.
    menuCall(itemService(), QStringLiteral("Event"),
             {0, QStringLiteral("opened"), QVariant::fromValue(QDBusVariant(0)), 0u});
    QCOMPARE(openings, 2);
    root = layoutOf(menuCall(itemService(), QStringLiteral("GetLayout"), {0, -1, QStringList()}));
    QCOMPARE(root.children.first().properties.value(QStringLiteral("label")).toString(), QStringLiteral("Öffnung 2"));
}

// A menu rebuilt at each opening with actions of the same names keeps its ids: a host that fetched the layout
// once clicks the new actions by the old ids, and learns of new labels as property changes.
void TestStatusNotifierItem::rebuiltItemsKeepTheirIds()
{
    StatusNotifierItem item(QStringLiteral("zeitfalter"));
    QMenu menu;
    int openings = 0;
    QStringList ran;
    const auto fill = [&] {
        menu.clear();
        QAction *time = menu.addAction(QStringLiteral("Öffnung %1").arg(openings));
        // The object name is what ties a new action to the one it replaces; the label cannot, as
        // it differs at each opening.
        time->setObjectName(QStringLiteral("time"));
        time->setEnabled(false);
        menu.addSeparator()->setObjectName(QStringLiteral("separator"));
        QAction *entries = menu.addAction(QStringLiteral("Einträge …"));
        entries->setObjectName(QStringLiteral("entries"));
        // The count is captured by value, so each action records the opening it was built in. A
        // click that reached an action of an earlier round would add the wrong number.
        connect(entries, &QAction::triggered, this, [&ran, openings] { ran << QString::number(openings); });
    };
    connect(&menu, &QMenu::aboutToShow, this, [&] {
        ++openings;
        fill();
    });
    // A first filling with "Öffnung 0" before the menu is exported, so that there are items whose
    // ids can be kept.
    fill();
    item.setMenu(&menu);
    for (const char *name : {"LayoutUpdated", "ItemsPropertiesUpdated"}) {
        QVERIFY(m_watcher->bus().connect(itemService(), QStringLiteral("/MenuBar"),
                                         QStringLiteral("com.canonical.dbusmenu"), QString::fromLatin1(name), this,
                                         SLOT(recordSignal(QDBusMessage))));
    }
    const DBusMenuLayoutItem root =
        layoutOf(menuCall(itemService(), QStringLiteral("GetLayout"), {0, -1, QStringList()}));
    QCOMPARE(root.children.size(), 3);
    // Taken once, before any opening, and used through all rounds as a host that caches the layout
    // would.
    const int timeId = root.children.at(0).id;
    const int entriesId = root.children.at(2).id;
    QTest::qWait(20);
    m_signals.clear();

    for (int opening = 1; opening <= 2; ++opening) {
        // As xfce4-panel does it: no answer awaited, and no layout fetched afterwards.
        QDBusMessage show =
            QDBusMessage::createMethodCall(itemService(), QStringLiteral("/MenuBar"),
                                           QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("AboutToShow"));
        show << 0;
        QVERIFY(m_watcher->bus().send(show));
        // As no answer is awaited, the signal is the sign that the menu has been rebuilt; one is
        // expected per opening.
        QTRY_COMPARE(signalsNamed(QStringLiteral("ItemsPropertiesUpdated")).size(), opening);
        const auto updated = qdbus_cast<DBusMenuItemList>(
            signalsNamed(QStringLiteral("ItemsPropertiesUpdated")).last().arguments().at(0).value<QDBusArgument>());
        // Only the time differs after a rebuild. The separator and the entries are new objects
        // with the same properties and must not be reported.
        QCOMPARE(updated.size(), 1);
        QCOMPARE(updated.first().id, timeId);
        QCOMPARE(updated.first().properties.value(QStringLiteral("label")).toString(),
                 QStringLiteral("Öffnung %1").arg(opening));

        const QDBusMessage click =
            menuCall(itemService(), QStringLiteral("Event"),
                     {entriesId, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
        QCOMPARE(click.type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE(ran.size(), opening);
        // Round 1 must add "1" and round 2 "2": the old id leads to the newest action.
        QCOMPARE(ran.last(), QString::number(opening));
    }
    // With ids and order unchanged, the structure counts as unchanged, so a cached layout stays
    // valid.
    QVERIFY(signalsNamed(QStringLiteral("LayoutUpdated")).isEmpty());
}

void TestStatusNotifierItem::changesReachTheHost()
{
    StatusNotifierItem item(QStringLiteral("zeitfalter"));
    QMenu menu;
    QAction *time = menu.addAction(QStringLiteral("0:00:01"));
    time->setEnabled(false);
    item.setMenu(&menu);
    for (const char *name : {"LayoutUpdated", "ItemsPropertiesUpdated"}) {
        QVERIFY(m_watcher->bus().connect(itemService(), QStringLiteral("/MenuBar"),
                                         QStringLiteral("com.canonical.dbusmenu"), QString::fromLatin1(name), this,
                                         SLOT(recordSignal(QDBusMessage))));
    }
    // The state the host knows; the changes below are measured against it.
    const QDBusMessage first = menuCall(itemService(), QStringLiteral("GetLayout"), {0, -1, QStringList()});
    const uint revision = first.arguments().at(0).toUInt();
    const int timeId = layoutOf(first).children.at(0).id;

    // Two changes in a row without the event loop in between, which must be gathered into one
    // signal.
    time->setText(QStringLiteral("0:00:02"));
    time->setEnabled(true);
    QTRY_COMPARE(signalsNamed(QStringLiteral("ItemsPropertiesUpdated")).size(), 1);
    const QDBusMessage update = signalsNamed(QStringLiteral("ItemsPropertiesUpdated")).first();
    const auto updated = qdbus_cast<DBusMenuItemList>(update.arguments().at(0).value<QDBusArgument>());
    // Properties back at their default travel in a second list, by name alone.
    const auto removed = qdbus_cast<DBusMenuItemKeysList>(update.arguments().at(1).value<QDBusArgument>());
    QCOMPARE(updated.size(), 1);
    QCOMPARE(updated.first().id, timeId);
    // The new text is the only value sent. "enabled" is true again, which is the default, and so
    // appears under the removed names.
    QCOMPARE(updated.first().properties, (QVariantMap{{QStringLiteral("label"), QStringLiteral("0:00:02")}}));
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.first().properties, QStringList{QStringLiteral("enabled")});
    QVERIFY(signalsNamed(QStringLiteral("LayoutUpdated")).isEmpty());

    menu.addAction(QStringLiteral("Neu"));
    QTRY_COMPARE(signalsNamed(QStringLiteral("LayoutUpdated")).size(), 1);
    // A new item alters the structure, which a property update cannot express, so the host must be
    // told to fetch a higher revision.
    QVERIFY(signalsNamed(QStringLiteral("LayoutUpdated")).first().arguments().at(0).toUInt() > revision);
}

void TestStatusNotifierItem::unknownItemIsAnError()
{
    StatusNotifierItem item(QStringLiteral("zeitfalter"));
    QMenu menu;
    item.setMenu(&menu);
    // The menu is empty, so the root is the only known id. A host asking for an item that no
    // longer exists must get an error rather than an empty layout or a reply that hides the lost
    // click.
    QCOMPARE(menuCall(itemService(), QStringLiteral("GetLayout"), {4711, -1, QStringList()}).type(),
             QDBusMessage::ErrorMessage);
    QCOMPARE(menuCall(itemService(), QStringLiteral("Event"),
                      {4711, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u})
                 .type(),
             QDBusMessage::ErrorMessage);
}

// Creates the application object that menus and pixmaps need and runs the tests. The generated moc
// code is included below because the class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_MAIN(TestStatusNotifierItem)
#include "tst_statusnotifieritem.moc"
