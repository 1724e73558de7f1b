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
    bool control = false; // the Meta (Super) key
    bool option = false;  // Alt
    bool command = false; // Ctrl
    // The key's characters ignoring modifiers, in lower case: "a" for Ctrl+A, "3" for Ctrl+3.
    QString characters;

    bool noModifiers() const { return !shift && !control && !option && !command; }
    bool operator==(const KeyPress &other) const = default;
};

KeyPress keyPressFrom(const QKeyEvent &event);
