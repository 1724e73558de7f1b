// One key press as the models see it: a few named keys, four modifiers and the typed characters.
#pragma once

#include <QString>

class QKeyEvent;

struct KeyPress
{
    enum class Key
    {
        Other,
        Return,
        Enter,
        Escape,
        Left,
        Right,
        Down,
        Up,
        Delete,
        Tab
    };

    Key key = Key::Other;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool meta = false; // the Super key
    // The key's characters ignoring modifiers, in lower case: "a" for Ctrl+A, "3" for Ctrl+3.
    QString characters;

    bool noModifiers() const { return !shift && !ctrl && !alt && !meta; }
    bool operator==(const KeyPress &other) const = default;
};

KeyPress keyPressFrom(const QKeyEvent &event);
