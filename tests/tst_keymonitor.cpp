// A window's key monitor: each key press reaches its handler once, also while a screen reader's bridge holds
// presses and delivers them again.
#include "ui/keymonitor.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <memory>
#include <vector>

namespace {

// Holds every key press and release the window system delivers, as Qt's screen reader bridge does while the
// reader may claim the key, and then delivers a copy of each in the order they came, or drops the claimed ones.
class HoldingBridge final : public QObject
{
public:
    HoldingBridge() { qApp->installEventFilter(this); }
    ~HoldingBridge() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *target, QEvent *event) override
    {
        if (!event->spontaneous() || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        m_held.push_back({target,
                          std::make_unique<QKeyEvent>(key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
                                                      key->nativeVirtualKey(), key->nativeModifiers(), key->text(),
                                                      key->isAutoRepeat(), key->count()),
                          false});
        return true;
    }

    std::size_t heldCount() const { return m_held.size(); }

    // The reader claims the key strokes held since the first `from`, their presses and releases, for itself.
    void claim(std::size_t from)
    {
        for (std::size_t i = from; i < m_held.size(); ++i)
            m_held[i].claimed = true;
    }

    void letThrough()
    {
        for (HeldKey &held : m_held) {
            if (held.target && !held.claimed)
                QCoreApplication::postEvent(held.target, held.copy.release());
        }
        m_held.clear();
        QCoreApplication::sendPostedEvents();
    }

private:
    struct HeldKey
    {
        QPointer<QObject> target;
        std::unique_ptr<QKeyEvent> copy;
        bool claimed = false;
    };
    std::vector<HeldKey> m_held;
};

} // namespace

class TestKeyMonitor : public QObject
{
    Q_OBJECT

private slots:
    void eachPressActsOnce_data();
    void eachPressActsOnce();
};

void TestKeyMonitor::eachPressActsOnce_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("handled");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("closed");

    const QStringList keys{"Down", "2", "A", "Return"};
    const QStringList handled{"Down", "2", "a", "Return"};
    QTest::newRow("no screen reader") << "none" << keys << handled << "a" << 0;
    QTest::newRow("each press held, then let through") << "each" << keys << handled << "a" << 0;
    QTest::newRow("presses held together, then let through")
        << "together" << QStringList{"Down", "Down", "Down", "A", "A"} << QStringList{"Down", "Down", "Down", "a", "a"}
        << "aa" << 0;
    QTest::newRow("more presses held together than a few")
        << "together" << QStringList(20, "Down") << QStringList(20, "Down") << "" << 0;
    QTest::newRow("presses held for a while, then let through")
        << "together" << QStringList{"Down", "A", "+2s"} << QStringList{"Down", "a"} << "a" << 0;
    QTest::newRow("a shortcut between held presses")
        << "together" << QStringList{"Down", "Ctrl+W", "Down"} << QStringList{"Down", "Ctrl+W", "Down"} << "" << 1;
    QTest::newRow("a shortcut twice, held") << "each" << QStringList{"Ctrl+W", "Ctrl+W", "Down", "A"}
                                            << QStringList{"Ctrl+W", "Ctrl+W", "Down", "a"} << "a" << 2;
    // The window decides on a key before the bridge asks the reader; a claimed press reaches no field.
    QTest::newRow("presses the reader claimed, then the same keys")
        << "each" << QStringList{"A!", "A", "Down!", "Down", "A"} << QStringList{"a", "a", "Down", "Down", "a"} << "aa"
        << 0;
    // T opens the card the reader's own command left open; the next T is a letter in the card.
    QTest::newRow("a claimed command, another key, then its key as a letter")
        << "each" << QStringList{"T!", "Down", "T", "T"} << QStringList{"card", "Down", "t", "t"} << "tt" << 0;
    QTest::newRow("a claimed command, another key, then its key as a letter, held together")
        << "together" << QStringList{"T!", "Down", "T", "T"} << QStringList{"card", "Down", "t", "t"} << "tt" << 0;
    QTest::newRow("a claimed command, then its key as a letter a while later")
        << "each" << QStringList{"T!", "+5s", "T", "T"} << QStringList{"card", "t", "t"} << "tt" << 0;
}

void TestKeyMonitor::eachPressActsOnce()
{
    QFETCH(QString, reader);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, handled);
    QFETCH(QString, typed);
    QFETCH(int, closed);

    QWidget window;
    auto *field = new QLineEdit(&window);
    (new QVBoxLayout(&window))->addWidget(field);
    auto *close = new QAction(&window);
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    window.addAction(close);
    int closes = 0;
    connect(close, &QAction::triggered, this, [&closes] { ++closes; });

    // The window's own keys are arrows, digits, Return and T while no card is open; letters go on to the field,
    // modifiers alone unseen.
    QStringList seen;
    bool cardOpen = false;
    std::chrono::steady_clock::time_point now;
    KeyMonitor monitor(
        &window,
        [&seen, &cardOpen](const KeyPress &key) {
            if (key.key == KeyPress::Key::Other && key.characters.isEmpty())
                return false;
            if (key.ctrl) {
                seen << "Ctrl+" + key.characters.toUpper();
                return false;
            }
            if (key.characters == u"t" && !cardOpen) {
                seen << "card";
                cardOpen = true;
                return true;
            }
            if (key.key == KeyPress::Key::Down || key.key == KeyPress::Key::Return)
                seen << (key.key == KeyPress::Key::Down ? "Down" : "Return");
            else
                seen << key.characters;
            return key.key != KeyPress::Key::Other || key.characters[0].isDigit();
        },
        [&now] { return now; });
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();

    std::unique_ptr<HoldingBridge> bridge;
    if (reader != "none")
        bridge = std::make_unique<HoldingBridge>();
    // A key written with "!" is claimed by the reader; "+5s" is time passing.
    for (const QString &key : keys) {
        if (key.startsWith(u'+')) {
            now += std::chrono::seconds(QStringView(key).mid(1).chopped(1).toInt());
            continue;
        }
        const std::size_t from = bridge ? bridge->heldCount() : 0;
        QTest::keySequence(window.windowHandle(), QKeySequence(QString(key).remove(u'!')));
        if (key.endsWith(u'!'))
            bridge->claim(from);
        if (reader == "each")
            bridge->letThrough();
    }
    if (bridge)
        bridge->letThrough();

    QCOMPARE(seen, handled);
    QCOMPARE(field->text(), typed);
    QCOMPARE(closes, closed);
}

QTEST_MAIN(TestKeyMonitor)
#include "tst_keymonitor.moc"
