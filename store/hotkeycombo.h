// The global shortcut as stored: a macOS virtual key code, Carbon modifier bits and the key's display name.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct HotKeyCombo
{
    // Carbon Event Manager modifier bits; the stored form keeps them on every platform.
    static constexpr quint32 cmdKey = 0x100;
    static constexpr quint32 shiftKey = 0x200;
    static constexpr quint32 optionKey = 0x800;
    static constexpr quint32 controlKey = 0x1000;

    // Longer than any key's name: a stored name beyond it is no stored combination.
    static constexpr qsizetype maxKeyNameLength = 32;

    quint32 keyCode = 17; // the T key
    quint32 carbonModifiers = controlKey | shiftKey;
    QString key = QStringLiteral("T");

    // Control-shift-T.
    static HotKeyCombo defaultCombo() { return {}; }

    // The combination of a recorded key press; nothing without control, option or command, or when the key
    // has no printable name or one longer than maxKeyNameLength.
    static std::optional<HotKeyCombo> fromKeyPress(quint16 macKeyCode, bool shift, bool control, bool option,
                                                   bool command, const QString &charactersIgnoringModifiers);

    // "↩", "⇥", "Space" and the arrows for their key codes; else the characters upper-cased and trimmed, so empty
    // for a control character; for a key without characters its key cap's name ("F5", "Pos1", "Bild↑", the
    // keypad's "1"), if it has one.
    static QString keyName(quint16 macKeyCode, const QString &charactersIgnoringModifiers);

    // Modifier symbols in the order ⌃ ⌥ ⇧ ⌘, then the key.
    QStringList displayParts() const;

    bool operator==(const HotKeyCombo &other) const = default;
};
