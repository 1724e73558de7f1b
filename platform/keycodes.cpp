/*
 * Translates keys by linear search through two constant tables, whose rows tie a macOS key code to
 * a Linux evdev code and an X keysym name. The key lookups share findKey() and differ in the
 * column they compare and the one they return, so a row added to either table is known to all of
 * them. Modifiers go through a table of their own, and characters bypass the tables for Xlib.
 * Nothing here keeps state or needs an open display.
 */
#include "platform/keycodes.h"

#include <QString>

#include <X11/Xlib.h>

#include <span>
#include <utility>

namespace {

// X keycodes under the evdev keymap are the Linux input codes + 8.
constexpr quint32 evdevOffset = 8;

// One physical key under three names. The codes stand for the position, the keysym only for what
// the US layout puts there: on a German layout the row with "z" is the key that types y.
struct Key
{
    quint32 mac;
    // Without the offset: evdevOffset has to be added before this is compared with or returned as
    // an X key code.
    quint32 evdev;
    const char *keysym; // the X keysym name of the US layout's key
};

// The ANSI positions.
constexpr Key keyTable[] = {
    {0x00, 30, "a"},      {0x01, 31, "s"},         {0x02, 32, "d"},
    {0x03, 33, "f"},      {0x04, 35, "h"},         {0x05, 34, "g"},
    {0x06, 44, "z"},      {0x07, 45, "x"},         {0x08, 46, "c"},
    {0x09, 47, "v"},      {0x0B, 48, "b"},         {0x0C, 16, "q"},
    {0x0D, 17, "w"},      {0x0E, 18, "e"},         {0x0F, 19, "r"},
    {0x10, 21, "y"},      {0x11, 20, "t"},         {0x12, 2, "1"},
    {0x13, 3, "2"},       {0x14, 4, "3"},          {0x15, 5, "4"},
    {0x16, 7, "6"},       {0x17, 6, "5"},          {0x18, 13, "equal"},
    {0x19, 10, "9"},      {0x1A, 8, "7"},          {0x1B, 12, "minus"},
    {0x1C, 9, "8"},       {0x1D, 11, "0"},         {0x1E, 27, "bracketright"},
    {0x1F, 24, "o"},      {0x20, 22, "u"},         {0x21, 26, "bracketleft"},
    {0x22, 23, "i"},      {0x23, 25, "p"},         {0x24, 28, "Return"},
    {0x25, 38, "l"},      {0x26, 36, "j"},         {0x27, 40, "apostrophe"},
    {0x28, 37, "k"},      {0x29, 39, "semicolon"}, {0x2A, 43, "backslash"},
    {0x2B, 51, "comma"},  {0x2C, 53, "slash"},     {0x2D, 49, "n"},
    {0x2E, 50, "m"},      {0x2F, 52, "period"},    {0x30, 15, "Tab"},
    {0x31, 57, "space"},  {0x32, 41, "grave"},     {0x33, 14, "BackSpace"},
    {0x35, 1, "Escape"},  {0x60, 63, "F5"},        {0x61, 64, "F6"},
    {0x62, 65, "F7"},     {0x63, 61, "F3"},        {0x64, 66, "F8"},
    {0x65, 67, "F9"},     {0x67, 87, "F11"},       {0x69, 183, "F13"},
    {0x6A, 186, "F16"},   {0x6B, 184, "F14"},      {0x6D, 68, "F10"},
    {0x6F, 88, "F12"},    {0x71, 185, "F15"},      {0x73, 102, "Home"},
    {0x74, 104, "Prior"}, {0x75, 111, "Delete"},   {0x76, 62, "F4"},
    {0x77, 107, "End"},   {0x78, 60, "F2"},        {0x79, 109, "Next"},
    {0x7A, 59, "F1"},     {0x7B, 105, "Left"},     {0x7C, 106, "Right"},
    {0x7D, 108, "Down"},  {0x7E, 103, "Up"},       {0x40, 187, "F17"},
    {0x4F, 188, "F18"},   {0x50, 189, "F19"},      {0x5A, 190, "F20"},
};

// The Mac's Help key sits where a PC keyboard has Insert, and an Apple keyboard's Clear where a PC keyboard has
// Num Lock; the rest is the keypad.
constexpr Key keypadAndInsert[] = {
    {0x72, 110, "Insert"},   {0x47, 69, "Clear"},     {0x41, 83, "KP_Decimal"}, {0x43, 55, "KP_Multiply"},
    {0x45, 78, "KP_Add"},    {0x4B, 98, "KP_Divide"}, {0x4C, 96, "KP_Enter"},   {0x4E, 74, "KP_Subtract"},
    {0x51, 117, "KP_Equal"}, {0x52, 82, "KP_0"},      {0x53, 79, "KP_1"},       {0x54, 80, "KP_2"},
    {0x55, 81, "KP_3"},      {0x56, 75, "KP_4"},      {0x57, 76, "KP_5"},       {0x58, 77, "KP_6"},
    {0x59, 71, "KP_7"},      {0x5B, 72, "KP_8"},      {0x5C, 73, "KP_9"},       {0x5C, 73, "KP_9"},
};

// Searches keyTable first, then keypadAndInsert, and returns the first row that `match` accepts,
// or null. The row lies in a static table, so the pointer stays valid after the call.
template <class Match> const Key *findKey(Match match)
{
    for (const std::span<const Key> table : {std::span<const Key>(keyTable), std::span<const Key>(keypadAndInsert)}) {
        for (const Key &key : table) {
            if (match(key))
                return &key;
        }
    }
    return nullptr;
}

constexpr std::pair<quint32, quint32> modifierTable[] = {
    {CarbonModifier::control, XModifier::control},
    {CarbonModifier::shift, XModifier::shift},
    {CarbonModifier::option, XModifier::mod1},
    {CarbonModifier::command, XModifier::mod4},
};

} // namespace

std::optional<quint32> xKeyCodeFromMac(quint32 macKeyCode)
{
    // 0x24 finds the row with evdev code 28 and gives 28 + 8 = 36.
    if (const Key *key = findKey([&](const Key &k) { return k.mac == macKeyCode; }))
        return key->evdev + evdevOffset;
    return std::nullopt;
}

std::optional<quint32> macKeyCodeFromX(quint32 xKeyCode)
{
    // The offset is added to the row, not subtracted from the argument, which is unsigned and
    // would wrap around for values below 8.
    if (const Key *key = findKey([&](const Key &k) { return k.evdev + evdevOffset == xKeyCode; }))
        return key->mac;
    return std::nullopt;
}

QString keysymNameFromMac(quint32 macKeyCode)
{
    if (const Key *key = findKey([&](const Key &k) { return k.mac == macKeyCode; }))
        return QString::fromLatin1(key->keysym);
    return {};
}

// The two ranges leave out the control characters, 0x00 to 0x1f and 0x7f to 0x9f, and everything
// above 0xff. 0xe4 passes and gives "adiaeresis".
QString keysymNameOfCharacter(char32_t character)
{
    // Latin-1 keysyms are the characters' code points.
    if ((character < 0x20 || character > 0x7e) && (character < 0xa0 || character > 0xff))
        return {};
    const char *name = XKeysymToString(KeySym(character));
    // XKeysymToString() returns null for a keysym without a name; otherwise the string is Xlib's
    // own and must not be freed, so it is copied.
    return name ? QString::fromLatin1(name) : QString();
}

quint32 xModifiersFromCarbon(quint32 carbonModifiers)
{
    quint32 mask = 0;
    // Each bit is translated independently: command and shift, 0x100 | 0x200, give mod4 | shift,
    // 0x40 | 0x01 = 0x41.
    for (const auto &[carbon, x] : modifierTable) {
        if (carbonModifiers & carbon)
            mask |= x;
    }
    return mask;
}
