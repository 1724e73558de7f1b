/*
 * Checks the tray item and its menu from both sides: as a tray host sees them over the session
 * bus, and as the program's own popup shows them. A test changes the DayStore, the
 * StatusItemController follows it, and the result is read back through the fake watcher's or fake
 * host's connection. Time comes from m_now alone and moves on with advance(), which also ticks the
 * store. init() has to start the watcher before it builds the controller and then wait for the
 * item to register; cleanup() takes everything down in reverse. Bus results arrive by the event
 * loop and are waited for, while the popup and the item's own label can be read directly.
 */
#include "app/menucard.h"
#include "app/statusitemcontroller.h"
#include "bench/followingclock.h"
#include "platform/dbusmenutypes.h"
#include "platform/statusnotifieritem.h"
#include "settingsfile.h"
#include "store/appdatabase.h"
#include "store/daystore.h"
#include "store/daywrites.h"

#include "fakemenuhost.h"
#include "fakestatusnotifierwatcher.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDateTime>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidgetAction>

#include <memory>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(std::optional<DayRow>)
Q_DECLARE_METATYPE(FakeMenuHost::Kind)

// The bus name of this program's tray item: the one a test has at a time.
QString itemService()
{
    // The dash after the process id belongs to the prefix: with the id 123 the name for 1234 does
    // not match. With no item, or with two at once, the result is empty and the calls that use it
    // find nobody.
    const QString prefix = QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(QCoreApplication::applicationPid());
    const QStringList names =
        QDBusConnection::sessionBus().interface()->registeredServiceNames().value().filter(prefix);
    return names.size() == 1 ? names.constFirst() : QString();
}

// The menu the tray item opens, among the top-level windows: the one a test has at a time.
QMenu *statusMenu()
{
    // Gives null when no controller exists; when one is replaced, the old one has to go first, or
    // the search might find its menu.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("statusMenu"))
            return qobject_cast<QMenu *>(widget);
    }
    return nullptr;
}

// What a tray host built on GTK shows for each shortcut: libdbusmenu-gtk's reading of the names (one key press;
// "Control", "Alt", "Shift" and "Super" as modifiers, any other name through GTK's accelerator parser), as GTK
// labels it. Nothing when GTK cannot be asked.
QStringList gtkHostLabels(const QList<DBusMenuShortcut> &shortcuts)
{
    // Takes one argument per shortcut and prints one line for each, blank when there is nothing to
    // show. The raw literal leaves the \x1f and \x1e escapes for Python to read.
    static const QString script = QStringLiteral(R"(
import sys, gi
gi.require_version('Gdk', '3.0')
gi.require_version('Gtk', '3.0')
from gi.repository import Gdk, Gtk
masks = {'Control': Gdk.ModifierType.CONTROL_MASK, 'Alt': Gdk.ModifierType.MOD1_MASK,
         'Shift': Gdk.ModifierType.SHIFT_MASK, 'Super': Gdk.ModifierType.SUPER_MASK}
for argument in sys.argv[1:]:
    presses = [press.split('\x1f') for press in argument.split('\x1e')] if argument else []
    key, mods = 0, Gdk.ModifierType(0)
    if len(presses) == 1:
        for name in presses[0]:
            if name in masks:
                mods |= masks[name]
            else:
                key = Gtk.accelerator_parse(name)[0]
    print(Gtk.accelerator_get_label(key, mods) if key else '')
)");
    QStringList arguments{QStringLiteral("-c"), script};
    for (const DBusMenuShortcut &shortcut : shortcuts) {
        // Key presses are joined with one separator character and the names within a press with
        // another, neither of which occurs in a key name. Control and E thus travel as a single
        // argument and come back as Ctrl+E.
        QStringList presses;
        for (const QStringList &press : shortcut)
            presses << press.join(QChar(0x1f));
        arguments << presses.join(QChar(0x1e));
    }
    QProcess python;
    python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    python.start(QStringLiteral("/usr/bin/python3"), arguments);
    // A failed start, a timeout and a script error all give an empty list, which matches no
    // expected set of labels.
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return {};
    // Blank lines are kept, so the labels stay in step with the shortcuts they belong to.
    QStringList labels = QString::fromUtf8(python.readAllStandardOutput()).split(u'\n');
    labels.removeLast(); // after the last line's break
    return labels;
}

// What a tray host built on Qt shows (libdbusmenu-qt: Plasma's, LXQt's): the names, with its few renamings,
// joined as Qt writes a key sequence and read back by Qt.
QString qtHostLabel(DBusMenuShortcut shortcut)
{
    // The shortcut is taken by value, because the names are changed in place below.
    QStringList presses;
    for (QStringList &names : shortcut) {
        for (const auto &[dbusMenu, qt] :
             {std::pair{"Super", "Meta"}, {"Control", "Ctrl"}, {"plus", "+"}, {"minus", "-"}})
            names.replaceInStrings(QLatin1String(dbusMenu), QLatin1String(qt));
        // Control, Shift and E become Ctrl+Shift+E. A name outside the renamings goes through as
        // it is, and Qt has to understand it by itself.
        presses << names.join(u'+');
    }
    // The portable form does not depend on the language of the machine running the test.
    return QKeySequence::fromString(presses.join(QStringLiteral(", "))).toString(QKeySequence::PortableText);
}

class TestStatusItem : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    // Connected by its name to signals on the watcher's bus connection, so it has to be a slot. It
    // is public because the test runner takes private slots for tests.
    void recordSignal(const QDBusMessage &message) { m_signals.append(message); }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void statusTitle_data();
    void statusTitle();
    void cardTexts();

    void itemFollowsStartAndPause();
    void refreshesOnlyWhatChanged();
    void hostMenuCarriesTheCommands();
    void commandsSendTheirRequests();
    void commandsWorkFromTheFirstFetch();
    void hotKeyShortcut_data();
    void hotKeyShortcut();
    void hostsShowEveryShortcut_data();
    void hostsShowEveryShortcut();
    void pauseFromTheHostMenu();
    void hostCardRunsWhileOpen();
    void hostMenuStaysCurrent_data();
    void hostMenuStaysCurrent();
    void hostMenuRightAtFirstOpening_data();
    void hostMenuRightAtFirstOpening();
    void hostMenuShowsTheNewHotKey_data();
    void hostMenuShowsTheNewHotKey();
    void popupCardIsLive();
    void popupKeysChooseTheirItems_data();
    void popupKeysChooseTheirItems();
    void titleAndCardFollowAtOnce();

private:
    QString addTask(const Texte &texte);
    void advance(std::chrono::seconds seconds);
    QVariant itemProperty(const char *name);
    QDBusMessage menuCall(const QString &method, const QVariantList &arguments);
    DBusMenuLayoutItem openHostMenu();
    QList<QDBusMessage> signalsNamed(const QString &member) const;
    // Notes in m_requests the name of each request the controller sends.
    void recordRequests();
    static QStringList labels(const DBusMenuLayoutItem &root);
    // The pointer leads into the tree passed in and is valid only as long as that tree is kept and
    // not assigned anew.
    static const DBusMenuLayoutItem *child(const DBusMenuLayoutItem &root, const QString &label);
    // Empty without the item or its shortcut.
    static DBusMenuShortcut shortcutOf(const DBusMenuLayoutItem &root, const QString &label);

    // One folder for the whole run; init() deletes the database in it before each row.
    QTemporaryDir m_dataDir;
    QTemporaryDir m_settingsDir;
    std::unique_ptr<SettingsFile> m_preferences;
    // The store asks for this value through a function, so setting it changes the time, but
    // nothing reacts before the next tick.
    Instant m_now;
    std::unique_ptr<FakeStatusNotifierWatcher> m_watcher;
    AppDatabase *m_database = nullptr; // owned by m_store
    // The controller holds references to the store and the settings, so both have to outlive it.
    std::unique_ptr<DayStore> m_store;
    std::unique_ptr<StatusItemController> m_controller;
    // Signals pile up in the order they arrive, until init() empties the list for the next row.
    QList<QDBusMessage> m_signals;
    QStringList m_requests;
    // Numbers the bus connections of watchers and hosts. Qt keeps connections by name, so a name
    // used twice would give back the former connection; the counter therefore runs on through all
    // tests.
    int m_connections = 0;
};

void TestStatusItem::initTestCase()
{
    QVERIFY(m_dataDir.isValid());
    qputenv("ZEITFALTER_DATA_DIR", m_dataDir.path().toUtf8());
    // Without a bus nothing here can work, so the run stops before the first test.
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "tests need a private session bus");
    // The structures of the menu and the item have to be known to Qt before the first one is read
    // from or written to a message.
    registerDBusMenuTypes();
    registerStatusNotifierTypes();
}

void TestStatusItem::init()
{
    m_signals.clear();
    m_requests.clear();
    m_preferences = std::make_unique<SettingsFile>(m_settingsDir.path());
    m_preferences->stored.clear();
    // The former store was closed by cleanup(), so the file is no longer in use when it goes.
    QFile::remove(m_dataDir.filePath(QStringLiteral("zeitfalter.sqlite")));
    // Ten in the morning of the current day leaves room on both sides: the longest advance here is
    // a little over an hour and does not cross midnight.
    m_now = instantFromSeconds(QDateTime(QDate::currentDate(), QTime(10, 0)).toSecsSinceEpoch());
    m_watcher = std::make_unique<FakeStatusNotifierWatcher>(QStringLiteral("watcher-%1").arg(++m_connections));
    // The watcher has to be on the bus before the item is built, so that the item finds somebody
    // to register with.
    QVERIFY(m_watcher->start());
    auto database = std::make_unique<AppDatabase>(m_dataDir.path());
    // Kept before ownership passes to the store, for the one test that writes past it.
    m_database = database.get();
    m_store = std::make_unique<DayStore>(std::move(database), m_preferences->settings, [this] { return m_now; },
                                         following(m_now));
    // Gives the store its first look at the clock before the controller reads anything from it.
    m_store->tick();
    m_controller = std::make_unique<StatusItemController>(
        *m_store, m_preferences->settings, std::make_unique<StatusNotifierItem>(QStringLiteral("zeitfalter")));
    // Until the item has registered, calls to it would find no service and each test would fail in
    // its own way.
    QTRY_COMPARE(m_controller->item().host(), StatusNotifierItem::Host::StatusNotifier);
}

void TestStatusItem::cleanup()
{
    // Reverse order of creation: the controller refers to the store and the settings, and its item
    // leaves the bus while the watcher is still there.
    m_controller.reset();
    m_store.reset();
    m_watcher.reset();
    m_preferences.reset();
}

// Gives an empty id when the store does not add the task.
QString TestStatusItem::addTask(const Texte &texte)
{
    const auto task = m_store->addTask(texte, std::nullopt);
    return task ? task->id : QString();
}

// Moves the clock first and ticks afterwards, since the tick is what makes the store and its
// followers look at the new time.
void TestStatusItem::advance(std::chrono::seconds seconds)
{
    m_now += seconds;
    m_store->tick();
}

// Asks over the watcher's connection, so the value is what a tray would get and not what the
// program holds inside.
QVariant TestStatusItem::itemProperty(const char *name)
{
    return m_watcher->property(itemService(), QStringLiteral("/StatusNotifierItem"),
                               QStringLiteral("org.kde.StatusNotifierItem"), QString::fromLatin1(name));
}

// Looks up the service anew for each call, because some tests replace the controller and with it
// the bus name.
QDBusMessage TestStatusItem::menuCall(const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(itemService(), QStringLiteral("/MenuBar"),
                                                          QStringLiteral("com.canonical.dbusmenu"), method);
    message.setArguments(arguments);
    return m_watcher->call(message);
}

// As a host does it: announce the opening, then fetch what to draw.
DBusMenuLayoutItem TestStatusItem::openHostMenu()
{
    // Id 0 is the root, so the whole menu is announced.
    menuCall(QStringLiteral("AboutToShow"), {0});
    // The protocol fixes the argument types: a value wrapped as a variant and an unsigned
    // timestamp, hence 0u and not 0.
    menuCall(QStringLiteral("Event"), {0, QStringLiteral("opened"), QVariant::fromValue(QDBusVariant(0)), 0u});
    // Depth -1 asks for the whole tree, and the empty list for all properties.
    const QDBusMessage reply = menuCall(QStringLiteral("GetLayout"), {0, -1, QStringList()});
    DBusMenuLayoutItem root;
    // A proper reply has two arguments, a revision and the layout. With anything else, an error
    // for instance, the root stays empty and the caller finds no items.
    if (reply.arguments().size() == 2)
        reply.arguments().at(1).value<QDBusArgument>() >> root;
    return root;
}

QList<QDBusMessage> TestStatusItem::signalsNamed(const QString &member) const
{
    QList<QDBusMessage> found;
    for (const QDBusMessage &message : m_signals) {
        if (message.member() == member)
            found.append(message);
    }
    return found;
}

// Works on the controller present at the time of the call; after replacing it, the requests have
// to be connected again.
void TestStatusItem::recordRequests()
{
    const std::pair<void (StatusItemController::*)(), const char *> requests[] = {
        {&StatusItemController::panelToggleRequested, "panelToggleRequested"},
        {&StatusItemController::exportTodayRequested, "exportTodayRequested"},
        {&StatusItemController::exportRangeRequested, "exportRangeRequested"},
        {&StatusItemController::entriesRequested, "entriesRequested"},
        {&StatusItemController::projectReimportRequested, "projectReimportRequested"},
        {&StatusItemController::settingsRequested, "settingsRequested"},
        {&StatusItemController::quitRequested, "quitRequested"},
    };
    for (const auto &request : requests) {
        const char *name = request.second;
        // The name is copied into the function, as the loop variable is gone by the time a request
        // arrives.
        connect(m_controller.get(), request.first, this, [this, name] { m_requests << QString::fromLatin1(name); });
    }
}

QStringList TestStatusItem::labels(const DBusMenuLayoutItem &root)
{
    QStringList result;
    for (const DBusMenuLayoutItem &item : root.children) {
        // A separator has no label, so it gets a mark of its own and its place in the menu is
        // checked as well.
        result.append(item.properties.value(QStringLiteral("type")).toString() == QLatin1String("separator")
                          ? QStringLiteral("---")
                          : item.properties.value(QStringLiteral("label")).toString());
    }
    return result;
}

const DBusMenuLayoutItem *TestStatusItem::child(const DBusMenuLayoutItem &root, const QString &label)
{
    for (const DBusMenuLayoutItem &item : root.children) {
        if (item.properties.value(QStringLiteral("label")).toString() == label)
            return &item;
    }
    return nullptr;
}

DBusMenuShortcut TestStatusItem::shortcutOf(const DBusMenuLayoutItem &root, const QString &label)
{
    const DBusMenuLayoutItem *item = child(root, label);
    // A missing item and an item without a shortcut look the same to the caller; tests that care
    // check for the item first.
    if (!item || !item->properties.contains(QStringLiteral("shortcut")))
        return {};
    // The nested list arrives undecoded and has to be read with the registered types.
    return qdbus_cast<DBusMenuShortcut>(item->properties.value(QStringLiteral("shortcut")).value<QDBusArgument>());
}

void TestStatusItem::statusTitle_data()
{
    QTest::addColumn<Texte>("texte");
    QTest::addColumn<qint64>("doneSeconds");
    // runningFor counts the seconds since the start; a negative value puts the start after now.
    QTest::addColumn<int>("runningFor");
    QTest::addColumn<QString>("title");

    const auto customer = [](const QString &kunde) {
        return Texte{std::nullopt, kunde, QStringLiteral("Projekt"), {}};
    };
    // The first 17 characters end with the G of GmbH, and the ellipsis makes 18. 3725 seconds are
    // 1:02:05, shown without the seconds.
    QTest::newRow("long customer cut to 17 and an ellipsis")
        << customer(QStringLiteral("Stadtwerke Nord GmbH & Co. KG")) << qint64(3725) << 0
        << QStringLiteral("Stadtwerke Nord G… 1:02");
    // Character 17 is the blank after "langem"; it goes, so the ellipsis follows the word
    // directly.
    QTest::newRow("blank before the cut is dropped") << customer(QStringLiteral("Kunde mit langem Namen")) << qint64(0)
                                                     << 0 << QStringLiteral("Kunde mit langem… 0:00");
    QTest::newRow("exactly 18 characters stay whole") << customer(QStringLiteral("Achtzehn Zeichen!!")) << qint64(60)
                                                      << 0 << QStringLiteral("Achtzehn Zeichen!! 0:01");
    QTest::newRow("19 characters are cut") << customer(QStringLiteral("Neunzehn Zeichen!!!")) << qint64(60) << 0
                                           << QStringLiteral("Neunzehn Zeichen!… 0:01");
    // Each letter is followed by a combining mark, 36 code points in all, yet they read as 18
    // characters and stay whole.
    QTest::newRow("accents written as two code points count once")
        << customer(QString(18, u'A').replace(u'A', QStringLiteral("A\u0308"))) << qint64(0) << 0
        << QString(18, u'A').replace(u'A', QStringLiteral("A\u0308")) + QStringLiteral(" 0:00");
    // Each emoji takes two UTF-16 units. Counting those would cut far too early or split one in
    // half; counted as characters, 17 of the 19 stay.
    QTest::newRow("emoji count once") << customer(QString::fromUtf8("😀").repeated(19)) << qint64(0) << 0
                                      << QString::fromUtf8("😀").repeated(17) + QStringLiteral("… 0:00");
    QTest::newRow("empty customer shows the project")
        << Texte{std::nullopt, {}, QStringLiteral("Relaunch"), QStringLiteral("Texte")} << qint64(0) << 0
        << QStringLiteral("Relaunch 0:00");
    QTest::newRow("empty customer and project show the task text")
        << Texte{std::nullopt, {}, {}, QStringLiteral("Telefonat")} << qint64(0) << 0
        << QStringLiteral("Telefonat 0:00");
    QTest::newRow("a blank customer is not empty")
        << Texte{std::nullopt, QStringLiteral(" "), QStringLiteral("Relaunch"), {}} << qint64(0) << 0
        << QStringLiteral("  0:00");
    // Minus 300 seconds are minus five minutes; the sign must not get lost although the hour is 0.
    QTest::newRow("negative total keeps its sign")
        << customer(QStringLiteral("Kunde A")) << qint64(-300) << 0 << QStringLiteral("Kunde A -0:05");
    // 60 seconds done and 125 running make 185, that is 3:05, shown as 0:03.
    QTest::newRow("running part counts up to now")
        << customer(QStringLiteral("Kunde A")) << qint64(60) << 125 << QStringLiteral("Kunde A 0:03");
    // The start lies ten minutes ahead. The running part counts as nothing instead of being
    // subtracted, so the 60 seconds done remain.
    QTest::newRow("running start after now adds nothing")
        << customer(QStringLiteral("Kunde A")) << qint64(60) << -600 << QStringLiteral("Kunde A 0:01");
}

void TestStatusItem::statusTitle()
{
    QFETCH(Texte, texte);
    QFETCH(qint64, doneSeconds);
    QFETCH(int, runningFor);
    QFETCH(QString, title);
    // The row is filled by hand, so the title is tested as a plain function of a row and a time,
    // without store or database.
    DayRow row;
    row.id = row.taskId = QStringLiteral("t");
    row.texte = texte;
    row.doneSeconds = doneSeconds;
    row.runningSince = m_now - std::chrono::seconds(runningFor);
    QCOMPARE(StatusItemController::statusTitle(row, m_now), title);
    // With no task running there is no title at all, whatever the time.
    QCOMPARE(StatusItemController::statusTitle(std::nullopt, m_now), QString());
}

void TestStatusItem::cardTexts()
{
    MenuCard::Texts idle = MenuCard::texts(*m_store);
    QCOMPARE(idle.running, false);
    QCOMPARE(idle.total, QStringLiteral("Heute gesamt 0:00"));
    QCOMPARE(idle.billed, QStringLiteral("Abrechnung 0:00"));

    const QString numbered =
        addTask({QStringLiteral("P12345678"), QStringLiteral("Kunde A"), {}, QStringLiteral("Texte")});
    m_store->start(numbered);
    // 3725 seconds show in full as 1:02:05 and without seconds as 1:02; billed, they are rounded
    // up to the next half hour, 1:30.
    advance(3725s);
    MenuCard::Texts running = MenuCard::texts(*m_store);
    QCOMPARE(running.running, true);
    QCOMPARE(running.status, QStringLiteral("läuft · P12345678"));
    // The project is empty, so the task's text takes its place after the customer.
    QCOMPARE(running.customer, QStringLiteral("Kunde A · Texte"));
    QCOMPARE(running.time, QStringLiteral("1:02:05"));
    QCOMPARE(running.total, QStringLiteral("Heute gesamt 1:02"));
    QCOMPARE(running.billed, QStringLiteral("Abrechnung 1:30"));

    // A negative total shows as 0:00:00 on the card, while the title keeps the sign.
    const Texte relaunch{std::nullopt, {}, QStringLiteral("Relaunch"), {}};
    const QString corrected = addTask(relaunch);
    // Written straight to the database, because the correction has to take the task's total below
    // zero. The start that follows makes the store show it.
    m_database->write([&](SQLite::Database &db) {
        DayWrites::insertCorrection(db, corrected, m_store->day(), relaunch, m_now, -300, 0);
    });
    m_store->start(corrected);
    running = MenuCard::texts(*m_store);
    // This task has no order number, so the status has neither the number nor the dot before it.
    QCOMPARE(running.status, QStringLiteral("läuft"));
    QCOMPARE(running.customer, QStringLiteral("Relaunch"));
    QCOMPARE(running.time, QStringLiteral("0:00:00"));
    QCOMPARE(StatusItemController::statusTitle(m_store->runningRow(), m_store->now()),
             QStringLiteral("Relaunch -0:05"));
}

void TestStatusItem::itemFollowsStartAndPause()
{
    QCOMPARE(itemProperty("XAyatanaLabel").toString(), QString());
    QCOMPARE(itemProperty("IconName").toString(), QStringLiteral("ZeitfalterIdle"));
    auto toolTip = qdbus_cast<StatusNotifierToolTip>(itemProperty("ToolTip").value<QDBusArgument>());
    QCOMPARE(toolTip.title, QStringLiteral("Kein Timer aktiv"));
    // Pixmaps are sent along with the icon's name, for hosts that do not look up the name in the
    // theme folder.
    QVERIFY(!qdbus_cast<StatusNotifierPixmaps>(itemProperty("IconPixmap").value<QDBusArgument>()).isEmpty());
    const QString themePath = itemProperty("IconThemePath").toString();
    // The same folder has to serve two ways of looking up an icon: straight inside it, and in the
    // layout of an icon theme.
    QVERIFY(QFile::exists(themePath + QStringLiteral("/ZeitfalterIdle.svg")));
    QVERIFY(QFile::exists(themePath + QStringLiteral("/hicolor/scalable/apps/ZeitfalterRunning.svg")));

    m_store->start(addTask({std::nullopt, QStringLiteral("Kunde A"), QStringLiteral("Projekt"), {}}));
    QTRY_COMPARE(itemProperty("XAyatanaLabel").toString(), QStringLiteral("Kunde A 0:00"));
    // Read without a further wait: the image has to change together with the label that was waited
    // for above.
    QCOMPARE(itemProperty("IconName").toString(), QStringLiteral("ZeitfalterRunning"));
    toolTip = qdbus_cast<StatusNotifierToolTip>(itemProperty("ToolTip").value<QDBusArgument>());
    QCOMPARE(toolTip.title, QStringLiteral("Timer läuft"));
    QCOMPARE(toolTip.description, QStringLiteral("Kunde A 0:00"));

    advance(61s);
    // 61 seconds cross one full minute, which is the first change the label can show.
    QTRY_COMPARE(itemProperty("XAyatanaLabel").toString(), QStringLiteral("Kunde A 0:01"));

    m_store->stop();
    QTRY_COMPARE(itemProperty("XAyatanaLabel").toString(), QString());
    QCOMPARE(itemProperty("IconName").toString(), QStringLiteral("ZeitfalterIdle"));
    toolTip = qdbus_cast<StatusNotifierToolTip>(itemProperty("ToolTip").value<QDBusArgument>());
    QCOMPARE(toolTip.title, QStringLiteral("Kein Timer aktiv"));
    // The description goes along with the timer, so no customer is left in the tool tip.
    QCOMPARE(toolTip.description, QString());
}

void TestStatusItem::refreshesOnlyWhatChanged()
{
    const QString service = itemService();
    // Connected before the task starts, since a signal sent earlier would be lost to the counts
    // below.
    for (const char *name : {"XAyatanaNewLabel", "NewIcon", "NewToolTip"}) {
        QVERIFY(m_watcher->bus().connect(service, QStringLiteral("/StatusNotifierItem"),
                                         QStringLiteral("org.kde.StatusNotifierItem"), QString::fromLatin1(name), this,
                                         SLOT(recordSignal(QDBusMessage))));
    }
    m_store->start(addTask({std::nullopt, QStringLiteral("Kunde A"), {}, {}}));
    QTRY_COMPARE(signalsNamed(QStringLiteral("XAyatanaNewLabel")).size(), 1);
    // Time for signals that should not come; counting at once would miss a second one still on its
    // way.
    QTest::qWait(50);
    QCOMPARE(signalsNamed(QStringLiteral("NewIcon")).size(), 1);

    // Seconds pass within the minute: the title stays "Kunde A 0:00", so nothing goes out.
    for (int i = 0; i < 5; ++i)
        advance(1s);
    // Refreshing by hand has to compare too: with nothing changed it sends nothing, however often
    // it is called.
    m_controller->refresh();
    m_controller->refresh();
    QTest::qWait(50);
    QCOMPARE(signalsNamed(QStringLiteral("XAyatanaNewLabel")).size(), 1);
    QCOMPARE(signalsNamed(QStringLiteral("NewToolTip")).size(), 1);

    // A new minute changes the label and tool tip, not the image.
    advance(60s);
    // 65 seconds have passed by now, so the title reads 0:01.
    QTRY_COMPARE(signalsNamed(QStringLiteral("XAyatanaNewLabel")).size(), 2);
    // The new label travels inside the signal, so a host need not ask for the property.
    QCOMPARE(signalsNamed(QStringLiteral("XAyatanaNewLabel")).last().arguments().value(0).toString(),
             QStringLiteral("Kunde A 0:01"));
    QTest::qWait(50);
    // Sending the image again each minute would make hosts redraw it for nothing.
    QCOMPARE(signalsNamed(QStringLiteral("NewIcon")).size(), 1);
    QCOMPARE(signalsNamed(QStringLiteral("NewToolTip")).size(), 2);
}

void TestStatusItem::hostMenuCarriesTheCommands()
{
    // The tree is a copy taken at this moment; after the task has started it is fetched again.
    DBusMenuLayoutItem root = openHostMenu();
    QCOMPARE(labels(root), (QStringList{
                               QStringLiteral("Kein Timer aktiv"),
                               QStringLiteral("Heute gesamt 0:00"),
                               QStringLiteral("Abrechnung 0:00"),
                               QStringLiteral("---"),
                               QStringLiteral("Liste öffnen"),
                               QStringLiteral("Export heute"),
                               QStringLiteral("Export Zeitraum …"),
                               QStringLiteral("Einträge …"),
                               QStringLiteral("---"),
                               QStringLiteral("Projektliste neu einlesen"),
                               QStringLiteral("Einstellungen …"),
                               QStringLiteral("Beenden"),
                           }));
    // Refers to the variable and not to a copy, so it also answers for the tree fetched later on.
    const auto enabled = [&](const QString &label) {
        const DBusMenuLayoutItem *item = child(root, label);
        // The protocol lets an item leave out a property that has its default, so a missing
        // "enabled" means that it can be chosen.
        return item && item->properties.value(QStringLiteral("enabled"), true).toBool();
    };
    const auto shortcut = [&](const QString &label) { return shortcutOf(root, label); };
    // Card lines are text only; every command can be chosen.
    QVERIFY(!enabled(QStringLiteral("Kein Timer aktiv")));
    QVERIFY(!enabled(QStringLiteral("Heute gesamt 0:00")));
    for (const char *command : {"Liste öffnen", "Export heute", "Export Zeitraum …", "Einträge …",
                                "Projektliste neu einlesen", "Einstellungen …", "Beenden"})
        QVERIFY2(enabled(QString::fromUtf8(command)), command);

    const QString control = QStringLiteral("Control");
    QCOMPARE(shortcut(QStringLiteral("Liste öffnen")),
             (DBusMenuShortcut{{control, QStringLiteral("Shift"), QStringLiteral("T")}}));
    QCOMPARE(shortcut(QStringLiteral("Export heute")), (DBusMenuShortcut{{control, QStringLiteral("E")}}));
    QCOMPARE(shortcut(QStringLiteral("Export Zeitraum …")),
             (DBusMenuShortcut{{control, QStringLiteral("Shift"), QStringLiteral("E")}}));
    QCOMPARE(shortcut(QStringLiteral("Einträge …")), (DBusMenuShortcut{{control, QStringLiteral("L")}}));
    QCOMPARE(shortcut(QStringLiteral("Projektliste neu einlesen")), DBusMenuShortcut());
    // The comma goes out by its key name and not as the character.
    QCOMPARE(shortcut(QStringLiteral("Einstellungen …")), (DBusMenuShortcut{{control, QStringLiteral("comma")}}));
    QCOMPARE(shortcut(QStringLiteral("Beenden")), (DBusMenuShortcut{{control, QStringLiteral("Q")}}));

    // A running task brings its lines and the pause command; "&" in a customer shows as typed.
    m_store->start(
        addTask({QStringLiteral("P12345678"), QStringLiteral("Stadtwerke & Co"), QStringLiteral("Netz"), {}}));
    root = openHostMenu();
    // Only the part that changes is compared: the card's lines and the pause command above the
    // fixed commands.
    QCOMPARE(labels(root).mid(0, 6), (QStringList{
                                         QStringLiteral("läuft · P12345678"),
                                         QStringLiteral("Stadtwerke & Co · Netz"),
                                         QStringLiteral("0:00:00"),
                                         QStringLiteral("Pausieren"),
                                         QStringLiteral("Heute gesamt 0:00"),
                                         QStringLiteral("Abrechnung 0:00"),
                                     }));
    QVERIFY(enabled(QStringLiteral("Pausieren")));
}

// Each command asks for its action once, and for no other.
void TestStatusItem::commandsSendTheirRequests()
{
    // Connected before the first click; quitting only sends a request here, so the test goes on
    // after the last command too.
    recordRequests();
    const DBusMenuLayoutItem root = openHostMenu();
    const QStringList titles{QStringLiteral("Liste öffnen"),
                             QStringLiteral("Export heute"),
                             QStringLiteral("Export Zeitraum …"),
                             QStringLiteral("Einträge …"),
                             QStringLiteral("Projektliste neu einlesen"),
                             QStringLiteral("Einstellungen …"),
                             QStringLiteral("Beenden")};
    for (const QString &title : titles) {
        const DBusMenuLayoutItem *item = child(root, title);
        QVERIFY2(item, qPrintable(title));
        // Chosen by the id from the layout, as a host does it, and not by the label.
        const QDBusMessage reply = menuCall(
            QStringLiteral("Event"), {item->id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    }
    // Waits for the count first, then compares the whole list, so that a wrong or repeated request
    // shows up with its place in the order.
    QTRY_COMPARE(m_requests.size(), 7);
    QCOMPARE(m_requests,
             (QStringList{"panelToggleRequested", "exportTodayRequested", "exportRangeRequested", "entriesRequested",
                          "projectReimportRequested", "settingsRequested", "quitRequested"}));
}

// Some hosts fetch the layout without announcing an opening first, before whoever answers the requests is
// connected: the commands they hold work all the same.
void TestStatusItem::commandsWorkFromTheFirstFetch()
{
    // The old controller goes before the new one is built: with two items on the bus,
    // itemService() would find neither.
    m_controller.reset();
    m_controller = std::make_unique<StatusItemController>(
        *m_store, m_preferences->settings, std::make_unique<StatusNotifierItem>(QStringLiteral("zeitfalter")));
    QTRY_COMPARE(m_controller->item().host(), StatusNotifierItem::Host::StatusNotifier);

    // The layout alone, with no word of an opening before it.
    const QDBusMessage reply = menuCall(QStringLiteral("GetLayout"), {0, -1, QStringList()});
    QCOMPARE(reply.arguments().size(), 2);
    DBusMenuLayoutItem root;
    reply.arguments().at(1).value<QDBusArgument>() >> root;
    const DBusMenuLayoutItem *exportRange = child(root, QStringLiteral("Export Zeitraum …"));
    QVERIFY(exportRange);
    QVERIFY(exportRange->properties.value(QStringLiteral("enabled"), true).toBool());

    // Only now does anybody listen, after the host has got its ids. The click below uses such an
    // id.
    recordRequests();
    menuCall(QStringLiteral("Event"),
             {exportRange->id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    QTRY_COMPARE(m_requests, QStringList{QStringLiteral("exportRangeRequested")});
}

void TestStatusItem::hotKeyShortcut_data()
{
    // The values are kept as they lie in the settings, so the way from storage to the menu is
    // tested as a whole. An invalid code means that nothing is stored.
    QTest::addColumn<QVariant>("code");
    QTest::addColumn<QVariant>("modifiers");
    QTest::addColumn<QVariant>("key");
    QTest::addColumn<QStringList>("shortcut");

    QTest::newRow("nothing stored: control-shift-T")
        << QVariant() << QVariant() << QVariant() << QStringList{"Control", "Shift", "T"};
    // 0x100 is shown as Super and 0x800 as Alt, and Alt comes first whatever the order of the
    // bits.
    QTest::newRow("command and option are Super and Alt")
        << QVariant(0) << QVariant(0x100 | 0x800) << QVariant("A") << QStringList{"Alt", "Super", "A"};
    // The stored label is a glyph, which no host could read as a key; it has to go out as Return.
    QTest::newRow("return glyph") << QVariant(36) << QVariant(0x1000) << QVariant(QStringLiteral("↩"))
                                  << QStringList{"Control", "Return"};
    QTest::newRow("a longer key name gives no shortcut")
        << QVariant(49) << QVariant(0x1000) << QVariant("Space") << QStringList();
    QTest::newRow("a function key's name gives no shortcut")
        << QVariant(0x60) << QVariant(0x1000) << QVariant("F5") << QStringList();
    // A plus is sent by name, as the character also separates the parts of a shortcut when they
    // are written out.
    QTest::newRow("keypad plus") << QVariant(69) << QVariant(0x1000) << QVariant("+") << QStringList{"Control", "plus"};
    QTest::newRow("a German letter") << QVariant(0x29) << QVariant(0x1000 | 0x800) << QVariant(QStringLiteral("Ö"))
                                     << QStringList{"Control", "Alt", "Odiaeresis"};
}

void TestStatusItem::hotKeyShortcut()
{
    QFETCH(QVariant, code);
    QFETCH(QVariant, modifiers);
    QFETCH(QVariant, key);
    QFETCH(QStringList, shortcut);
    if (code.isValid()) {
        m_preferences->stored.setValue(QStringLiteral("hotkeyCode"), code);
        m_preferences->stored.setValue(QStringLiteral("hotkeyModifier"), modifiers);
        m_preferences->stored.setValue(QStringLiteral("hotkeyTaste"), key);
    }
    // Read at each opening, so a new hot key shows at once.
    const DBusMenuLayoutItem root = openHostMenu();
    // Without this check, the rows that expect no shortcut would pass for a menu that lacks the
    // item.
    QVERIFY(child(root, QStringLiteral("Liste öffnen")));
    QCOMPARE(shortcutOf(root, QStringLiteral("Liste öffnen")).value(0), shortcut);
}

void TestStatusItem::hostsShowEveryShortcut_data()
{
    QTest::addColumn<QString>("desktop");   // as XDG_CURRENT_DESKTOP names it
    QTest::addColumn<bool>("gtkHost");      // whether its tray host is built on GTK, else on Qt
    QTest::addColumn<QStringList>("shown"); // from "Liste öffnen" to "Beenden"
    // GTK puts Shift before Ctrl and Qt does the reverse, so the same shortcut needs two expected
    // texts. The blank entry belongs to the command without a shortcut.
    const QStringList gtk{"Ctrl+Alt+Ö", "Ctrl+E", "Shift+Ctrl+E", "Ctrl+L", "", "Ctrl+,", "Ctrl+Q"};
    const QStringList qt{"Ctrl+Alt+Ö", "Ctrl+E", "Ctrl+Shift+E", "Ctrl+L", "", "Ctrl+,", "Ctrl+Q"};
    QTest::newRow("Xfce") << QStringLiteral("XFCE") << true << gtk;
    // With no desktop named, the menu has to be written for a GTK host.
    QTest::newRow("no desktop named") << QString() << true << gtk;
    QTest::newRow("Plasma") << QStringLiteral("KDE") << false << qt;
    QTest::newRow("LXQt") << QStringLiteral("LXQt") << false << qt;
}

// The menu the desktop's tray host draws shows every command's shortcut, read as that host reads them.
void TestStatusItem::hostsShowEveryShortcut()
{
    QFETCH(QString, desktop);
    QFETCH(bool, gtkHost);
    QFETCH(QStringList, shown);
    // A hot key on a key beyond ASCII, as a German keyboard has it.
    m_preferences->settings.setHotKey({0x29, HotKeyCombo::controlKey | HotKeyCombo::optionKey, QStringLiteral("Ö")});
    // The desktop has to be named before the new controller is built, so that the menu is set up
    // for that host from the start.
    m_controller.reset();
    qputenv("XDG_CURRENT_DESKTOP", desktop.toUtf8());
    // Takes the variable away again even when a check fails, so that later tests do not inherit
    // the desktop.
    const auto restore = qScopeGuard([] { qunsetenv("XDG_CURRENT_DESKTOP"); });
    m_controller = std::make_unique<StatusItemController>(
        *m_store, m_preferences->settings, std::make_unique<StatusNotifierItem>(QStringLiteral("zeitfalter")));
    QTRY_COMPARE(m_controller->item().host(), StatusNotifierItem::Host::StatusNotifier);

    const DBusMenuLayoutItem root = openHostMenu();
    QList<DBusMenuShortcut> shortcuts;
    for (const char *command : {"Liste öffnen", "Export heute", "Export Zeitraum …", "Einträge …",
                                "Projektliste neu einlesen", "Einstellungen …", "Beenden"}) {
        // A command missing from the menu fails here by name instead of passing for one without a
        // shortcut.
        QVERIFY2(child(root, QString::fromUtf8(command)), command);
        shortcuts << shortcutOf(root, QString::fromUtf8(command));
    }
    QStringList labels;
    // Each branch reads the same shortcuts the way its kind of host does; what counts is the text
    // the user would see.
    if (gtkHost)
        labels = gtkHostLabels(shortcuts);
    else
        std::transform(shortcuts.cbegin(), shortcuts.cend(), std::back_inserter(labels), qtHostLabel);
    QCOMPARE(labels, shown);
}

void TestStatusItem::pauseFromTheHostMenu()
{
    m_store->start(addTask({std::nullopt, QStringLiteral("Kunde A"), {}, {}}));
    QTRY_COMPARE(itemProperty("XAyatanaLabel").toString(), QStringLiteral("Kunde A 0:00"));
    advance(30s);
    const DBusMenuLayoutItem root = openHostMenu();
    const DBusMenuLayoutItem *pause = child(root, QStringLiteral("Pausieren"));
    QVERIFY(pause);
    menuCall(QStringLiteral("Event"), {pause->id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    // The click's reply may come before the pause has taken effect, so the store is waited for and
    // not read at once.
    QTRY_VERIFY(!m_store->runningRow());
    QTRY_COMPARE(itemProperty("XAyatanaLabel").toString(), QString());
    // The 30 seconds worked before the pause are kept.
    QCOMPARE(m_store->todaySeconds(), 30);
}

void TestStatusItem::hostCardRunsWhileOpen()
{
    m_store->start(addTask({std::nullopt, QStringLiteral("Kunde A"), {}, {}}));
    // Connected before the opening, so no update sent while the menu is open gets lost.
    QVERIFY(m_watcher->bus().connect(itemService(), QStringLiteral("/MenuBar"),
                                     QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("ItemsPropertiesUpdated"),
                                     this, SLOT(recordSignal(QDBusMessage))));
    const DBusMenuLayoutItem root = openHostMenu();
    const DBusMenuLayoutItem *time = child(root, QStringLiteral("0:00:00"));
    QVERIFY(time);
    advance(2s);
    QTRY_VERIFY(!signalsNamed(QStringLiteral("ItemsPropertiesUpdated")).isEmpty());
    // The last signal holds the newest values; its first argument lists the items that changed,
    // with their new properties.
    const auto updated = qdbus_cast<DBusMenuItemList>(
        signalsNamed(QStringLiteral("ItemsPropertiesUpdated")).last().arguments().at(0).value<QDBusArgument>());
    // Collected by id, because an update names its items by id and not by their former label.
    QMap<int, QString> changed;
    for (const DBusMenuItem &item : updated)
        changed.insert(item.id, item.properties.value(QStringLiteral("label")).toString());
    QCOMPARE(changed.value(time->id), QStringLiteral("0:00:02"));
    // Two seconds bill a whole increment.
    QCOMPARE(changed.value(child(root, QStringLiteral("Abrechnung 0:00"))->id), QStringLiteral("Abrechnung 0:30"));
    // Only the time and the billed line changed. The day's total still reads 0:00 after two
    // seconds, so it must not be sent.
    QCOMPARE(changed.size(), 2);

    // Closed, the menu stays quiet.
    menuCall(QStringLiteral("Event"), {0, QStringLiteral("closed"), QVariant::fromValue(QDBusVariant(0)), 0u});
    // Counted after the closing has been answered, so updates sent while the menu was open do not
    // disturb the comparison.
    const auto before = signalsNamed(QStringLiteral("ItemsPropertiesUpdated")).size();
    advance(2s);
    QTest::qWait(50);
    QCOMPARE(signalsNamed(QStringLiteral("ItemsPropertiesUpdated")).size(), before);
}

void TestStatusItem::hostMenuStaysCurrent_data()
{
    QTest::addColumn<FakeMenuHost::Kind>("kind");
    // Hosts differ in when they fetch and what they keep, so the tests with a host run once for
    // each kind.
    QTest::newRow("Xfce") << FakeMenuHost::Kind::Xfce;
    QTest::newRow("Plasma and GNOME") << FakeMenuHost::Kind::Plasma;
}

// Whatever the host does after its first fetch, the menu it shows is current and its items work by the ids it
// holds: the card follows the running task and its time, and the commands run.
void TestStatusItem::hostMenuStaysCurrent()
{
    QFETCH(FakeMenuHost::Kind, kind);
    QStringList ran;
    connect(m_controller.get(), &StatusItemController::entriesRequested, this,
            [&] { ran << QStringLiteral("showEntries"); });
    FakeMenuHost host(kind, QStringLiteral("host-%1").arg(++m_connections), itemService());
    // Fetched while nothing runs, so the host starts out with the idle menu and has to be brought
    // up to date from there.
    host.fetch();
    QCOMPARE(host.labels().first(), QStringLiteral("Kein Timer aktiv"));

    m_store->start(addTask({std::nullopt, QStringLiteral("Kunde A"), QStringLiteral("Projekt"), {}}));
    host.open();
    QTRY_COMPARE(host.labels().mid(0, 4), (QStringList{QStringLiteral("läuft"), QStringLiteral("Kunde A · Projekt"),
                                                       QStringLiteral("0:00:00"), QStringLiteral("Pausieren")}));
    advance(61s);
    // The menu is still open, so the line has to move on without the host being asked to open it
    // again.
    QTRY_COMPARE(host.labels().at(2), QStringLiteral("0:01:01"));

    QCOMPARE(host.click(QStringLiteral("Pausieren")), QDBusMessage::ReplyMessage);
    QTRY_VERIFY(!m_store->runningRow());
    QTRY_COMPARE(host.labels().first(), QStringLiteral("Kein Timer aktiv"));
    host.close();

    // Opened again, a command chosen by the id the host held before this opening runs.
    const int entries = host.idOf(QStringLiteral("Einträge …"));
    // Id 0 is the root, and an item that was not found must not pass for one either.
    QVERIFY(entries > 0);
    host.open();
    QCOMPARE(host.click(QStringLiteral("Einträge …")), QDBusMessage::ReplyMessage);
    // The id has to survive the opening. With ids given out anew, a click by the old one would run
    // another command or none.
    QCOMPARE(host.idOf(QStringLiteral("Einträge …")), entries);
    QTRY_COMPARE(ran, QStringList{QStringLiteral("showEntries")});
}

void TestStatusItem::hostMenuRightAtFirstOpening_data()
{
    hostMenuStaysCurrent_data();
}

// A host that draws the menu before our answer to the opening arrives sizes it by the items it holds: they are
// the running menu's when a task was started while the menu was never opened.
void TestStatusItem::hostMenuRightAtFirstOpening()
{
    QFETCH(FakeMenuHost::Kind, kind);
    FakeMenuHost host(kind, QStringLiteral("host-%1").arg(++m_connections), itemService());
    host.fetch(); // as the item appears
    QCOMPARE(host.labels().first(), QStringLiteral("Kein Timer aktiv"));

    m_store->start(addTask({std::nullopt, QStringLiteral("Kunde A"), QStringLiteral("Projekt"), {}}));
    QTest::qWait(100); // the user reaches for the tray
    // From here on, labelsAtOpening() tells what the host held when it drew the menu, before any
    // answer to the opening.
    host.open();
    const QStringList running{QStringLiteral("läuft"),
                              QStringLiteral("Kunde A · Projekt"),
                              QStringLiteral("0:00:00"),
                              QStringLiteral("Pausieren"),
                              QStringLiteral("Heute gesamt 0:00"),
                              QStringLiteral("Abrechnung 0:00"),
                              QStringLiteral("---"),
                              QStringLiteral("Liste öffnen"),
                              QStringLiteral("Export heute"),
                              QStringLiteral("Export Zeitraum …"),
                              QStringLiteral("Einträge …"),
                              QStringLiteral("---"),
                              QStringLiteral("Projektliste neu einlesen"),
                              QStringLiteral("Einstellungen …"),
                              QStringLiteral("Beenden")};
    QCOMPARE(host.labelsAtOpening(), running);
    QTest::qWait(50);
    // The answer to the opening must not change the menu either, or it would jump under the
    // pointer.
    QCOMPARE(host.labels(), running);

    // And back, paused from the panel.
    host.close();
    // Stopped through the store, with the menu closed: the host has to learn about it without
    // having asked.
    m_store->stop();
    QTest::qWait(100);
    host.open();
    QCOMPARE(host.labelsAtOpening().mid(0, 4),
             (QStringList{QStringLiteral("Kein Timer aktiv"), QStringLiteral("Heute gesamt 0:00"),
                          QStringLiteral("Abrechnung 0:00"), QStringLiteral("---")}));
}

void TestStatusItem::hostMenuShowsTheNewHotKey_data()
{
    hostMenuStaysCurrent_data();
}

// A recorded hot key shows on "Liste öffnen" at the next opening, also in a host whose items keep the shortcut
// they were made with.
void TestStatusItem::hostMenuShowsTheNewHotKey()
{
    QFETCH(FakeMenuHost::Kind, kind);
    QSignalSpy ran(m_controller.get(), &StatusItemController::panelToggleRequested);
    FakeMenuHost host(kind, QStringLiteral("host-%1").arg(++m_connections), itemService());
    host.fetch();
    // Opened once before the change, so the host already holds items made with the old shortcut.
    host.open();
    QTest::qWait(50);
    host.close();
    const QString open = QStringLiteral("Liste öffnen");
    QCOMPARE(host.shortcutOf(open), DBusMenuShortcut{(QStringList{"Control", "Shift", "T"})});

    // Two changes in a row, to show that an item replaced once can be replaced again.
    const QList<HotKeyCombo> combos{{0, HotKeyCombo::controlKey | HotKeyCombo::optionKey, QStringLiteral("A")},
                                    {11, HotKeyCombo::cmdKey, QStringLiteral("B")}};
    const QList<DBusMenuShortcut> shown{{{"Control", "Alt", "A"}}, {{"Super", "B"}}};
    for (qsizetype i = 0; i < combos.size(); ++i) {
        m_preferences->settings.setHotKey(combos[i]);
        // Set while the menu is closed; the pause after it gives the change time to reach the host
        // before the next opening.
        QTest::qWait(100);
        host.open();
        QCOMPARE(host.shortcutOf(open), shown[i]); // as drawn at the opening
        QTest::qWait(50);
        QCOMPARE(host.shortcutOf(open), shown[i]);
        QCOMPARE(host.click(open), QDBusMessage::ReplyMessage);
        // One request per round and none more: an old item left connected would make the count run
        // ahead.
        QTRY_COMPARE(ran.count(), int(i + 1));
        host.close();
    }
}

void TestStatusItem::popupCardIsLive()
{
    QMenu *menu = statusMenu();
    // The customer contains markup, which the card has to show as typed.
    m_store->start(addTask({QStringLiteral("P12345678"), QStringLiteral("Kunde <b>A</b>"), QStringLiteral("Web"), {}}));
    advance(3725s);
    // Emitted by hand, so the card is prepared as for an opening without a popup taking the
    // keyboard and mouse.
    Q_EMIT menu->aboutToShow();
    auto *card = menu->findChild<MenuCard *>();
    QVERIFY(card);
    QCOMPARE(card->findChild<QLabel *>(QStringLiteral("cardStatus"))->text(), QStringLiteral("läuft · P12345678"));
    auto *customer = card->findChild<QLabel *>(QStringLiteral("cardCustomer"));
    QCOMPARE(customer->text(), QStringLiteral("Kunde <b>A</b> · Web"));
    // By default a label guesses whether its text is rich text; a customer's name must not be able
    // to switch that on.
    QCOMPARE(customer->textFormat(), Qt::PlainText);
    auto *time = card->findChild<QLabel *>(QStringLiteral("cardTime"));
    QCOMPARE(time->text(), QStringLiteral("1:02:05"));
    QCOMPARE(card->findChild<QLabel *>(QStringLiteral("cardTotal"))->text(), QStringLiteral("Heute gesamt 1:02"));
    QCOMPARE(card->findChild<QLabel *>(QStringLiteral("cardBilled"))->text(), QStringLiteral("Abrechnung 1:30"));
    // isHidden() asks for the part's own setting. isVisible() would be false for all parts, since
    // the menu itself is not on screen.
    QVERIFY(card->findChild<QLabel *>(QStringLiteral("cardIdle"))->parentWidget()->isHidden());

    advance(1s);
    // The time moves on without another aboutToShow(), so an open card keeps itself up to date.
    QTRY_COMPARE(time->text(), QStringLiteral("1:02:06"));

    auto *pause = card->findChild<QPushButton *>(QStringLiteral("cardPause"));
    QCOMPARE(pause->accessibleName(), QStringLiteral("Pausieren"));
    pause->click();
    QVERIFY(!m_store->runningRow());
    QTRY_VERIFY(!card->findChild<QLabel *>(QStringLiteral("cardIdle"))->parentWidget()->isHidden());
    QVERIFY(card->findChild<QWidget *>(QStringLiteral("cardRunning"))->isHidden());

    // The commands follow the card, as in the hosts' menu.
    QStringList titles;
    // The card sits in the menu as a widget action; leaving it and the separators out keeps just
    // the commands.
    for (QAction *action : menu->actions()) {
        if (!qobject_cast<QWidgetAction *>(action) && !action->isSeparator())
            titles << action->text();
    }
    QCOMPARE(titles, (QStringList{QStringLiteral("Liste öffnen"), QStringLiteral("Export heute"),
                                  QStringLiteral("Export Zeitraum …"), QStringLiteral("Einträge …"),
                                  QStringLiteral("Projektliste neu einlesen"), QStringLiteral("Einstellungen …"),
                                  QStringLiteral("Beenden")}));
}

void TestStatusItem::popupKeysChooseTheirItems_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("request"); // none: the menu stays open
    const Qt::KeyboardModifiers control(Qt::ControlModifier);
    QTest::newRow("Ctrl+E") << int(Qt::Key_E) << control << QStringLiteral("exportTodayRequested");
    QTest::newRow("Ctrl+Shift+E") << int(Qt::Key_E) << (Qt::ControlModifier | Qt::ShiftModifier)
                                  << QStringLiteral("exportRangeRequested");
    QTest::newRow("Ctrl+L") << int(Qt::Key_L) << control << QStringLiteral("entriesRequested");
    QTest::newRow("Ctrl+,") << int(Qt::Key_Comma) << control << QStringLiteral("settingsRequested");
    QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << control << QStringLiteral("quitRequested");
    // Nothing is stored, so the hot key is the default, and within the popup it chooses the item
    // like any other shortcut.
    QTest::newRow("the hot key") << int(Qt::Key_T) << (Qt::ControlModifier | Qt::ShiftModifier)
                                 << QStringLiteral("panelToggleRequested");
    // The last two rows are the counterpart: a key that belongs to no item must neither run a
    // command nor close the menu.
    QTest::newRow("E without Ctrl") << int(Qt::Key_E) << Qt::KeyboardModifiers() << QString();
    QTest::newRow("Ctrl+K, no item's") << int(Qt::Key_K) << control << QString();
}

// With our popup open, an item's shortcut chooses it: the menu closes and the command runs once.
void TestStatusItem::popupKeysChooseTheirItems()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, request);
    recordRequests();
    // The pause button could take the keyboard, so the keys are tried with it present.
    m_store->start(addTask({std::nullopt, QStringLiteral("Kunde A"), {}, {}})); // the card with its button
    m_controller->popup(QPoint(200, 200));
    QMenu *menu = statusMenu();
    QVERIFY(menu);
    // Keys sent to a popup that is not up yet would not be handled by it.
    QTRY_VERIFY(menu->isVisible());

    QTest::keyClick(menu, Qt::Key(key), modifiers);
    // Long enough for a second request to show up, should the key be handled twice.
    QTest::qWait(50);
    QCOMPARE(m_requests, request.isEmpty() ? QStringList() : QStringList{request});
    // The menu closes exactly when a command was chosen.
    QCOMPARE(menu->isVisible(), request.isEmpty());
}

// The title and the popup's card show what an operation did as soon as it returns, without a turn of the event loop.
void TestStatusItem::titleAndCardFollowAtOnce()
{
    QMenu *menu = statusMenu();
    Q_EMIT menu->aboutToShow();
    auto *card = menu->findChild<MenuCard *>();
    QVERIFY(card);
    const auto text = [card](const QString &name) { return card->findChild<QLabel *>(name)->text(); };
    QWidget *running = card->findChild<QWidget *>(QStringLiteral("cardRunning"));

    m_store->start(addTask({std::nullopt, QStringLiteral("Kunde A"), QStringLiteral("Projekt"), {}}));
    // Read from the item itself and not over the bus, because a bus call would let the event loop
    // run. For the same reason no QTRY macro is used in this test.
    QCOMPARE(m_controller->item().label(), QStringLiteral("Kunde A 0:00"));
    QVERIFY(!running->isHidden());
    QCOMPARE(text(QStringLiteral("cardCustomer")), QStringLiteral("Kunde A · Projekt"));

    // 90 seconds show as 0:01 in the title, which drops the seconds, and as 0:01:30 on the card.
    m_now += 90s;
    m_store->tick();
    QCOMPARE(m_controller->item().label(), QStringLiteral("Kunde A 0:01"));
    QCOMPARE(text(QStringLiteral("cardTime")), QStringLiteral("0:01:30"));

    m_store->stop();
    QCOMPARE(m_controller->item().label(), QString());
    QVERIFY(running->isHidden());
    // The minute worked stays in the day's total after the stop, although title and running part
    // are gone.
    QCOMPARE(text(QStringLiteral("cardTotal")), QStringLiteral("Heute gesamt 0:01"));
}

QTEST_MAIN(TestStatusItem)
#include "tst_statusitem.moc"
