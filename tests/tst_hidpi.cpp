// The windows and the tray menu at a scale factor of 2: the test's X screen of 1600×1000 device pixels is
// 800×500 device-independent pixels to Qt.
#include "app/mainmenu.h"
#include "app/settingsmodel.h"
#include "app/settingswindowcontroller.h"
#include "app/statusitemcontroller.h"
#include "entries/entrieswindowcontroller.h"
#include "entriesfixture.h"
#include "fakefolderdialog.h"
#include "fakeloginitem.h"
#include "fakestatusnotifierwatcher.h"
#include "platform/statusnotifieritem.h"
#include "settingsfile.h"
#include "ui/toggleswitch.h"
#include "windowmanager.h"

#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Read afresh on every call, in device-independent pixels, so code that polls it sees a changed
// work area as soon as Qt has taken it in.
QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The X server's idea of the area left by panels; Qt follows it.
bool setWorkArea(const QRect &area)
{
    // Device pixels, as the X server counts them: a panel 80 pixels high at the bottom gives "0,
    // 0, 1600, 920".
    const QString value =
        QStringLiteral("%1, %2, %3, %4").arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height());
    // The exit code of xprop is 0 on success. A negative result, for a program that cannot be
    // started or that crashes, also counts as failure.
    return QProcess::execute(QStringLiteral("xprop"),
                             {QStringLiteral("-root"), QStringLiteral("-f"), QStringLiteral("_NET_WORKAREA"),
                              QStringLiteral("32c"), QStringLiteral("-set"), QStringLiteral("_NET_WORKAREA"), value}) ==
           0;
}

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3×%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Waits for the window's frame, title bar included, to lie inside the available area.
bool fitsTheScreen(const QWidget &window)
{
    // Polls for up to three seconds, because a window manager adds its frame and may move or
    // resize the window after it is first shown.
    if (QTest::qWaitFor([&window] { return available().contains(window.frameGeometry()); }, 3000))
        return true;
    qWarning("frame %s, available %s", qPrintable(describe(window.frameGeometry())), qPrintable(describe(available())));
    return false;
}

// Finds a controller's window by its object name. Hidden windows are passed over, and nullptr
// means that none is showing.
QWidget *topLevel(const QString &name)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == name && window->isVisible())
            return window;
    }
    return nullptr;
}

} // namespace

class TestHiDpi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void settingsWindowFitsTheScreen_data();
    void settingsWindowFitsTheScreen();
    void entriesWindowFitsTheScreen_data();
    void entriesWindowFitsTheScreen();
    void trayMenuOpensAtTheClick_data();
    void trayMenuOpensAtTheClick();
};

void TestHiDpi::initTestCase()
{
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 800, 500));
}

void TestHiDpi::settingsWindowFitsTheScreen_data()
{
    // Both window tests run bare and under openbox, where the frame takes room on the screen as
    // well.
    QTest::addColumn<bool>("openbox");
    QTest::newRow("no window manager") << false;
    QTest::newRow("openbox") << true;
}

// Taller than the screen, the sections scroll inside a window that fits it; the last one can be reached.
void TestHiDpi::settingsWindowFitsTheScreen()
{
    QFETCH(bool, openbox);
    QProcess process;
    bool started = false;
    // Kept in a variable until the test ends. It is declared after process and before the
    // controller, so it is destroyed after the controller but before the process object.
    const auto stop = WindowManager::start(process, openbox, &started);
    QVERIFY2(started, "openbox is needed (scripts/setup --tests)");
    const QTemporaryDir folder;
    SettingsFile preferences(folder.path());
    FakeFolderDialog dialog;
    FakeLoginItem loginItem;
    SettingsModel model(preferences.settings, dialog, loginItem, [] {});
    MainMenu menu([] {});
    SettingsWindowController controller(model, menu);
    controller.show();
    QWidget *window = topLevel(QStringLiteral("settingsWindow"));
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(fitsTheScreen(*window));
    QCOMPARE(window->width(), 560);
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    QCOMPARE(window->minimumSize(), window->maximumSize());

    auto *area = qobject_cast<QScrollArea *>(window);
    QVERIFY(area);
    // Makes sure that there is something to scroll; otherwise the check of the last switch would
    // prove nothing.
    QVERIFY(area->widget()->height() > window->height());
    QScrollBar *bar = area->verticalScrollBar();
    bar->setValue(bar->maximum());
    const auto *last = window->findChild<ToggleSwitch *>(QStringLiteral("launchAtLogin"));
    QVERIFY(last);
    // Mapped into the window's coordinates after scrolling, so the rectangle is where the switch
    // now appears. The whole switch has to lie inside, not just a corner.
    const QRect shown(last->mapTo(window, QPoint()), last->size());
    QVERIFY2(window->rect().contains(shown), "the last section scrolls into the window");
    window->close();
}

void TestHiDpi::entriesWindowFitsTheScreen_data()
{
    settingsWindowFitsTheScreen_data();
}

void TestHiDpi::entriesWindowFitsTheScreen()
{
    QFETCH(bool, openbox);
    QProcess process;
    bool started = false;
    const auto stop = WindowManager::start(process, openbox, &started);
    QVERIFY2(started, "openbox is needed (scripts/setup --tests)");
    EntriesFixture f;
    f.openModel();
    EntriesWindowController controller(*f.model, f.preferences.settings);
    controller.show();
    QWidget *window = topLevel(QStringLiteral("entriesWindow"));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(fitsTheScreen(*window));
    // A height below 420 is accepted only when the window already stands at its minimum height.
    QVERIFY(window->height() >= 420 || window->height() == window->minimumHeight());
    window->close();
}

void TestHiDpi::trayMenuOpensAtTheClick_data()
{
    QTest::addColumn<QRect>("workArea"); // device pixels
    QTest::addColumn<QPoint>("click");   // device pixels, as hosts send them
    QTest::addColumn<QPoint>("topLeft"); // where the menu opens, device-independent; none: only inside the area
    // The scale factor halves the click: 400,100 in device pixels is 200,50 to Qt, and the menu's
    // corner must be exactly there.
    QTest::newRow("top left, at the click") << QRect(0, 0, 1600, 1000) << QPoint(400, 100) << QPoint(200, 50);
    // The click at 1560,960 becomes 780,480, below a work area that ends at 460, so the menu
    // cannot open there and must move up. The null point turns the exact comparison off.
    QTest::newRow("panel at the bottom right: above it") << QRect(0, 0, 1600, 920) << QPoint(1560, 960) << QPoint();
}

void TestHiDpi::trayMenuOpensAtTheClick()
{
    QFETCH(QRect, workArea);
    QFETCH(QPoint, click);
    QFETCH(QPoint, topLeft);
    QVERIFY(setWorkArea(workArea));
    const QRect logicalArea(workArea.topLeft() / 2, workArea.size() / 2);
    // Qt learns of the changed root property through its event loop, so the new area has to be
    // waited for before the menu is placed by it.
    QTRY_COMPARE(available(), logicalArea);

    FakeStatusNotifierWatcher watcher(QStringLiteral("watcher"));
    QVERIFY(watcher.start());
    EntriesFixture f;
    f.open();
    StatusItemController controller(*f.store, f.preferences.settings,
                                    std::make_unique<StatusNotifierItem>(QStringLiteral("zeitfalter")));
    // The item registers over D-Bus, so it turns up at the watcher only after some turns of the
    // event loop.
    QTRY_COMPARE(watcher.items.size(), 1);
    QDBusMessage activate =
        QDBusMessage::createMethodCall(watcher.items.constFirst(), QStringLiteral("/StatusNotifierItem"),
                                       QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"));
    // Sent unscaled; turning the position into Qt's coordinates is left to the receiver, and that
    // is what this test checks.
    activate << click.x() << click.y();
    QCOMPARE(watcher.call(activate).type(), QDBusMessage::ReplyMessage);
    QMenu *menu = qobject_cast<QMenu *>(topLevel(QStringLiteral("statusMenu")));
    QTRY_VERIFY(menu->isVisible());
    const QRect opened = menu->geometry();
    QVERIFY2(logicalArea.contains(opened), qPrintable(QStringLiteral("menu at ") + describe(opened)));
    if (!topLeft.isNull())
        QCOMPARE(opened.topLeft(), topLeft);
    menu->hide();
    // The property lives in the X server and outlasts this test, so the full screen is put back.
    QVERIFY(setWorkArea(QRect(0, 0, 1600, 1000)));
}

int main(int argc, char *argv[])
{
    // Qt reads the variable while the application object is built, so it has to be set before
    // that.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestHiDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hidpi.moc"
