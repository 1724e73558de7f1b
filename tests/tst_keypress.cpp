/*
 * Checks how a Qt key event is turned into the program's own KeyPress value. Each table row gives
 * the raw parts of an event and the whole KeyPress expected from it, and a single test body builds
 * the event and compares. No window or event delivery is involved.
 */
#include "platform/keypress.h"

#include <QKeyEvent>
#include <QTest>

class TestKeyPress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void convert_data();
    void convert();
};

void TestKeyPress::convert_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<KeyPress>("expected");

    // The four flags stand for shift, ctrl, and then the alt and meta pair, followed by the
    // characters.
    QTest::newRow("plain digit") << int(Qt::Key_3) << int(Qt::NoModifier) << "3"
                                 << KeyPress{KeyPress::Key::Other, false, false, false, false, "3"};
    // With Ctrl held the event's text is control character 12, L being the twelfth letter, yet "l"
    // is expected, so the text cannot simply be copied.
    QTest::newRow("ctrl and the letter") << int(Qt::Key_L) << int(Qt::ControlModifier) << QString(QChar(12))
                                         << KeyPress{KeyPress::Key::Other, false, true, false, false, "l"};
    // A named key carries no characters, even though the event's text is a carriage return.
    QTest::newRow("keypad flag ignored") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "\r"
                                         << KeyPress{KeyPress::Key::Enter, false, false, false, false, {}};
    QTest::newRow("meta and alt") << int(Qt::Key_Up) << int(Qt::MetaModifier | Qt::AltModifier) << QString()
                                  << KeyPress{KeyPress::Key::Up, false, false, true, true, {}};
    QTest::newRow("backspace is delete") << int(Qt::Key_Backspace) << int(Qt::NoModifier) << "\b"
                                         << KeyPress{KeyPress::Key::Delete, false, false, false, false, {}};
    QTest::newRow("shifted letter lower-cased") << int(Qt::Key_A) << int(Qt::ShiftModifier) << "A"
                                                << KeyPress{KeyPress::Key::Other, true, false, false, false, "a"};
}

void TestKeyPress::convert()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(KeyPress, expected);
    const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
    QCOMPARE(keyPressFrom(event), expected);
}

QTEST_GUILESS_MAIN(TestKeyPress)
#include "tst_keypress.moc"
