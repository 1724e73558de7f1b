// Key presses written as in the key tables: modifiers "shift", "ctrl", "alt", "meta" joined by "+".
#pragma once

#include "platform/keypress.h"

#include <QString>
#include <QStringList>

inline KeyPress key(KeyPress::Key k, const QString &modifiers = QString())
{
    const QStringList held = modifiers.split(u'+', Qt::SkipEmptyParts);
    KeyPress press;
    press.key = k;
    press.shift = held.contains(u"shift");
    press.ctrl = held.contains(u"ctrl");
    press.alt = held.contains(u"alt");
    press.meta = held.contains(u"meta");
    return press;
}

inline KeyPress typed(const QString &characters, const QString &modifiers = QString())
{
    KeyPress press = key(KeyPress::Key::Other, modifiers);
    press.characters = characters;
    return press;
}
