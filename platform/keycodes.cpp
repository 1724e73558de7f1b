#include "platform/keycodes.h"

#include <utility>

namespace {

// X keycodes under the evdev keymap are the Linux input codes + 8.
constexpr quint32 evdevOffset = 8;

// {macOS virtual key code, Linux input event code}; the ANSI positions.
constexpr std::pair<quint32, quint32> keyTable[] = {
    {0x00, 30},  // A
    {0x01, 31},  // S
    {0x02, 32},  // D
    {0x03, 33},  // F
    {0x04, 35},  // H
    {0x05, 34},  // G
    {0x06, 44},  // Z
    {0x07, 45},  // X
    {0x08, 46},  // C
    {0x09, 47},  // V
    {0x0B, 48},  // B
    {0x0C, 16},  // Q
    {0x0D, 17},  // W
    {0x0E, 18},  // E
    {0x0F, 19},  // R
    {0x10, 21},  // Y
    {0x11, 20},  // T
    {0x12, 2},   // 1
    {0x13, 3},   // 2
    {0x14, 4},   // 3
    {0x15, 5},   // 4
    {0x16, 7},   // 6
    {0x17, 6},   // 5
    {0x18, 13},  // =
    {0x19, 10},  // 9
    {0x1A, 8},   // 7
    {0x1B, 12},  // -
    {0x1C, 9},   // 8
    {0x1D, 11},  // 0
    {0x1E, 27},  // ]
    {0x1F, 24},  // O
    {0x20, 22},  // U
    {0x21, 26},  // [
    {0x22, 23},  // I
    {0x23, 25},  // P
    {0x24, 28},  // Return
    {0x25, 38},  // L
    {0x26, 36},  // J
    {0x27, 40},  // '
    {0x28, 37},  // K
    {0x29, 39},  // ;
    {0x2A, 43},  // backslash
    {0x2B, 51},  // ,
    {0x2C, 53},  // /
    {0x2D, 49},  // N
    {0x2E, 50},  // M
    {0x2F, 52},  // .
    {0x30, 15},  // Tab
    {0x31, 57},  // Space
    {0x32, 41},  // `
    {0x33, 14},  // Delete (Backspace)
    {0x35, 1},   // Escape
    {0x60, 63},  // F5
    {0x61, 64},  // F6
    {0x62, 65},  // F7
    {0x63, 61},  // F3
    {0x64, 66},  // F8
    {0x65, 67},  // F9
    {0x67, 87},  // F11
    {0x69, 183}, // F13
    {0x6A, 186}, // F16
    {0x6B, 184}, // F14
    {0x6D, 68},  // F10
    {0x6F, 88},  // F12
    {0x71, 185}, // F15
    {0x73, 102}, // Home
    {0x74, 104}, // Page Up
    {0x75, 111}, // Forward Delete
    {0x76, 62},  // F4
    {0x77, 107}, // End
    {0x78, 60},  // F2
    {0x79, 109}, // Page Down
    {0x7A, 59},  // F1
    {0x7B, 105}, // Left
    {0x7C, 106}, // Right
    {0x7D, 108}, // Down
    {0x7E, 103}, // Up
    {0x40, 187}, // F17
    {0x4F, 188}, // F18
    {0x50, 189}, // F19
    {0x5A, 190}, // F20
};

constexpr std::pair<quint32, quint32> modifierTable[] = {
    {CarbonModifier::control, XModifier::control},
    {CarbonModifier::shift, XModifier::shift},
    {CarbonModifier::option, XModifier::mod1},
    {CarbonModifier::command, XModifier::mod4},
};

} // namespace

std::optional<quint32> xKeyCodeFromMac(quint32 macKeyCode)
{
    for (const auto &[mac, evdev] : keyTable) {
        if (mac == macKeyCode)
            return evdev + evdevOffset;
    }
    return std::nullopt;
}

std::optional<quint32> macKeyCodeFromX(quint32 xKeyCode)
{
    for (const auto &[mac, evdev] : keyTable) {
        if (evdev + evdevOffset == xKeyCode)
            return mac;
    }
    return std::nullopt;
}

quint32 xModifiersFromCarbon(quint32 carbonModifiers)
{
    quint32 mask = 0;
    for (const auto &[carbon, x] : modifierTable) {
        if (carbonModifiers & carbon)
            mask |= x;
    }
    return mask;
}

quint32 carbonModifiersFromX(quint32 xModifiers)
{
    quint32 bits = 0;
    for (const auto &[carbon, x] : modifierTable) {
        if (xModifiers & x)
            bits |= carbon;
    }
    return bits;
}
