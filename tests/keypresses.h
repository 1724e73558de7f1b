// Key presses written as in the key tables: modifiers as the glyphs ⇧ Shift, ⌃ Meta, ⌥ Alt, ⌘ Ctrl.
#pragma once

#include "platform/keypress.h"

#include <QString>

inline KeyPress key(KeyPress::Key k, const QString &modifiers = QString())
{
    KeyPress press;
    press.key = k;
    press.shift = modifiers.contains(u'⇧');
    press.control = modifiers.contains(u'⌃');
    press.option = modifiers.contains(u'⌥');
    press.command = modifiers.contains(u'⌘');
    return press;
}

inline KeyPress typed(const QString &characters, const QString &modifiers = QString())
{
    KeyPress press = key(KeyPress::Key::Other, modifiers);
    press.characters = characters;
    return press;
}
