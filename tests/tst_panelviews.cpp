#include "panelviewfixture.h"

#include "app/shared/palette.h"
#include "panel/addentryview.h"
#include "panel/dayrowview.h"
#include "panel/deleteentryview.h"
#include "panel/taskeditview.h"
#include "panel/welcomebackview.h"
#include "platform/appearance.h"
#include "app/shared/panelchrome.h"

#include <QDir>
#include <QLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using Mode = PanelModel::Mode;

class TestPanelViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { Appearance::instance().setForced(std::nullopt); }
    void screenshots();
};

// Renders the main screens to PNG files when ZEITFALTER_SCREENS names a folder; otherwise does nothing.
void TestPanelViews::screenshots()
{
    const QString folder = qEnvironmentVariable("ZEITFALTER_SCREENS");
    if (folder.isEmpty())
        QSKIP("ZEITFALTER_SCREENS not set");
    QDir().mkpath(folder);
    for (const bool dark : {false, true}) {
        Appearance::instance().setForced(dark);
        const QString suffix = dark ? u"-dark"_s : u"-light"_s;
        PanelViewFixture f;
        QVERIFY(f.showPanel());
        const auto shoot = [&](const QString &name) {
            f.settle(120);
            f.settle(60);
            QVERIFY(f.panel()->grab().save(folder + u'/' + name + suffix + u".png"));
        };
        f.model->setSelection(1);
        shoot(u"01-list"_s);
        f.search()->setText(u"dach"_s);
        shoot(u"02-search"_s);
        f.model->handleKeyDown(key(KeyPress::Key::Down));
        f.model->handleKeyDown(key(KeyPress::Key::Return));
        shoot(u"03-add"_s);
        f.model->cancel();
        f.model->setQuery(QString());
        f.model->beginClose(*f.taskRow(f.b));
        shoot(u"04-close"_s);
        f.model->cancel();
        f.model->beginCorrect(*f.taskRow(f.a));
        shoot(u"05-edit"_s);
        f.model->cancel();
        f.model->setMode(Mode::remove(f.b));
        shoot(u"06-delete"_s);
        f.model->cancel();
        f.store->shiftViewDay(-1);
        shoot(u"07-pastday"_s);
        f.model->beginCorrect(f.store->pastRows().constFirst());
        shoot(u"08-editline"_s);
        f.model->cancel();
        f.store->goToToday();
        f.store->stop();
        f.model->showAway(Away{berlin(2025, 3, 5, 9, 5), berlin(2025, 3, 5, 9, 47), f.a});
        shoot(u"09-away"_s);
        f.model->leaveAway();
        PanelViewFixture empty(false);
        QVERIFY(empty.showPanel());
        empty.settle(120);
        empty.controller->fit(false);
        empty.settle(60);
        QVERIFY(empty.panel()->grab().save(folder + u"/10-empty" + suffix + u".png"));
    }
}

int main(int argc, char **argv)
{
    useBerlinTime();
    QApplication app(argc, argv);
    TestPanelViews test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_panelviews.moc"
