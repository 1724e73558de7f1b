// The stored hot key keeps macOS virtual key codes and Carbon modifier bits; X11 grabs need X key codes
// (Linux evdev codes + 8) and X modifier masks. These functions translate between the two.
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace CarbonModifier {
inline constexpr quint32 command = 0x100;
inline constexpr quint32 shift = 0x200;
inline constexpr quint32 option = 0x800;
inline constexpr quint32 control = 0x1000;
} // namespace CarbonModifier

// X modifier masks as in X.h, spelled out so callers need no X headers.
namespace XModifier {
inline constexpr quint32 shift = 1 << 0;   // ShiftMask
inline constexpr quint32 lock = 1 << 1;    // LockMask (Caps Lock)
inline constexpr quint32 control = 1 << 2; // ControlMask
inline constexpr quint32 mod1 = 1 << 3;    // Mod1Mask (Alt)
inline constexpr quint32 mod2 = 1 << 4;    // Mod2Mask (usually Num Lock)
inline constexpr quint32 mod4 = 1 << 6;    // Mod4Mask (Super)
} // namespace XModifier

// Nothing for a key the table does not know.
std::optional<quint32> xKeyCodeFromMac(quint32 macKeyCode);
std::optional<quint32> macKeyCodeFromX(quint32 xKeyCode);
// The X keysym name of the key ("t", "F5", "Return"), as desktop shortcut settings spell keys; empty when
// the table does not know it.
QString keysymNameFromMac(quint32 macKeyCode);

// The X keysym name of a character of Latin-1 ("comma", "A", "odiaeresis"); empty for any other.
QString keysymNameOfCharacter(char32_t character);

// control → Control, shift → Shift, option → Mod1, command → Mod4; other bits are dropped.
quint32 xModifiersFromCarbon(quint32 carbonModifiers);
