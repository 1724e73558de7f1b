#include "store/hotkeycombo.h"

#include <iterator>

namespace {

// White space, line breaks and control or format characters, as trimmed around a key's name.
bool isTrimmed(char32_t c)
{
    if (c == 0x85 || (c >= 0x0A && c <= 0x0D))
        return true;
    switch (QChar::category(c)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
        return true;
    default:
        return false;
    }
}

QString trimmedName(const QString &text)
{
    const QList<uint> codePoints = text.toUcs4();
    qsizetype first = 0;
    qsizetype last = codePoints.size();
    while (first < last && isTrimmed(codePoints[first]))
        ++first;
    while (last > first && isTrimmed(codePoints[last - 1]))
        --last;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.constData() + first), last - first);
}

// The function keys F1 to F20 and the keypad's digits 0 to 9, in order.
constexpr quint16 functionKeys[] = {0x7A, 0x78, 0x63, 0x76, 0x60, 0x61, 0x62, 0x64, 0x65, 0x6D,
                                    0x67, 0x6F, 0x69, 0x6B, 0x71, 0x6A, 0x40, 0x4F, 0x50, 0x5A};
constexpr quint16 keypadDigits[] = {0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5B, 0x5C};

// Keys that type no character on Linux, named as their caps read on a German keyboard; a keypad key as it
// types with Num Lock on.
QString keyCapName(quint16 macKeyCode)
{
    for (qsizetype i = 0; i < qsizetype(std::size(functionKeys)); ++i) {
        if (functionKeys[i] == macKeyCode)
            return u'F' + QString::number(i + 1);
    }
    for (qsizetype i = 0; i < qsizetype(std::size(keypadDigits)); ++i) {
        if (keypadDigits[i] == macKeyCode)
            return QString::number(i);
    }
    switch (macKeyCode) {
    case 0x72: // Help, where a PC keyboard has Insert
        return QStringLiteral("Einfg");
    case 0x73:
        return QStringLiteral("Pos1");
    case 0x74:
        return QStringLiteral("Bild↑");
    case 0x77:
        return QStringLiteral("Ende");
    case 0x79:
        return QStringLiteral("Bild↓");
    case 0x41:
        return QStringLiteral(",");
    case 0x43:
        return QStringLiteral("*");
    case 0x45:
        return QStringLiteral("+");
    case 0x47:
        return QStringLiteral("Clear");
    case 0x4B:
        return QStringLiteral("/");
    case 0x4E:
        return QStringLiteral("-");
    case 0x51:
        return QStringLiteral("=");
    default:
        return {};
    }
}

} // namespace

std::optional<HotKeyCombo> HotKeyCombo::fromKeyPress(quint16 macKeyCode, bool shift, bool control, bool option,
                                                     bool command, const QString &charactersIgnoringModifiers)
{
    if (!control && !option && !command)
        return std::nullopt;
    quint32 modifiers = 0;
    if (control)
        modifiers |= controlKey;
    if (option)
        modifiers |= optionKey;
    if (shift)
        modifiers |= shiftKey;
    if (command)
        modifiers |= cmdKey;
    const QString name = keyName(macKeyCode, charactersIgnoringModifiers);
    // Saved, a longer name would read back as no combination.
    if (name.isEmpty() || name.size() > maxKeyNameLength)
        return std::nullopt;
    return HotKeyCombo{macKeyCode, modifiers, name};
}

QString HotKeyCombo::keyName(quint16 macKeyCode, const QString &charactersIgnoringModifiers)
{
    switch (macKeyCode) {
    case 36:
        return QStringLiteral("↩");
    case 48:
        return QStringLiteral("⇥");
    case 49:
        return QStringLiteral("Space");
    case 123:
        return QStringLiteral("←");
    case 124:
        return QStringLiteral("→");
    case 125:
        return QStringLiteral("↓");
    case 126:
        return QStringLiteral("↑");
    default:
        break;
    }
    // A key that types only a control character (Escape, Backspace, keypad Enter) has no name.
    if (!charactersIgnoringModifiers.isEmpty())
        return trimmedName(charactersIgnoringModifiers.toUpper());
    return keyCapName(macKeyCode);
}

QStringList HotKeyCombo::displayParts() const
{
    QStringList parts;
    if (carbonModifiers & controlKey)
        parts << QStringLiteral("⌃");
    if (carbonModifiers & optionKey)
        parts << QStringLiteral("⌥");
    if (carbonModifiers & shiftKey)
        parts << QStringLiteral("⇧");
    if (carbonModifiers & cmdKey)
        parts << QStringLiteral("⌘");
    parts << key;
    return parts;
}
