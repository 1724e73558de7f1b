/*
 * Turns a Qt key event into a KeyPress. The named key and the characters are found independently:
 * a letter has characters but stays Key::Other, while Return has a name and its control character
 * is dropped.
 */
#include "platform/keypress.h"

#include <QKeyEvent>

namespace {

KeyPress::Key namedKey(int key)
{
    switch (key) {
    case Qt::Key_Return:
        return KeyPress::Key::Return;
    case Qt::Key_Enter:
        return KeyPress::Key::Enter;
    case Qt::Key_Escape:
        return KeyPress::Key::Escape;
    case Qt::Key_Left:
        return KeyPress::Key::Left;
    case Qt::Key_Right:
        return KeyPress::Key::Right;
    case Qt::Key_Down:
        return KeyPress::Key::Down;
    case Qt::Key_Up:
        return KeyPress::Key::Up;
    case Qt::Key_Backspace:
        // Delete here means deleting backwards; Qt::Key_Delete falls through to Other.
        return KeyPress::Key::Delete;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Key_Backtab; both become Tab, and the shift flag tells them apart.
    case Qt::Key_Backtab:
        return KeyPress::Key::Tab;
    default:
        return KeyPress::Key::Other;
    }
}

// With Ctrl held, text() carries control characters; letters and digits come from the key code instead.
QString charactersOf(const QKeyEvent &event)
{
    const int key = event.key();
    // Qt's letter codes are the same with or without Shift: Key_C is Key_A + 2 and gives "c".
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(u'a' + (key - Qt::Key_A)));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return QString(QChar(u'0' + (key - Qt::Key_0)));
    const QString text = event.text();
    for (const QChar c : text) {
        // A single control character empties the whole result.
        if (c.category() == QChar::Other_Control)
            return {};
    }
    return text.toLower();
}

} // namespace

KeyPress keyPressFrom(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers mods = event.modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    KeyPress press;
    press.key = namedKey(event.key());
    press.shift = mods.testFlag(Qt::ShiftModifier);
    press.ctrl = mods.testFlag(Qt::ControlModifier);
    press.alt = mods.testFlag(Qt::AltModifier);
    press.meta = mods.testFlag(Qt::MetaModifier);
    press.characters = charactersOf(event);
    return press;
}
