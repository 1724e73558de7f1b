/*
 * Copies the text one UTF-16 unit at a time, putting key names in place of the modifier symbols
 * and a plus sign between a name and the key after it.
 */
#include "platform/keyglyphs.h"

namespace {

QString modifierName(QChar glyph, bool inHotKey)
{
    switch (glyph.unicode()) {
    case u'⌘':
        return inHotKey ? QStringLiteral("Super") : QStringLiteral("Strg");
    case u'⌃':
        return QStringLiteral("Strg");
    case u'⌥':
        return QStringLiteral("Alt");
    default:
        return {};
    }
}

} // namespace

QString platformKeyGlyph(const QString &glyph, bool inHotKey)
{
    QString out;
    out.reserve(glyph.size() + 8);
    for (qsizetype i = 0; i < glyph.size(); ++i) {
        const QString name = modifierName(glyph.at(i), inHotKey);
        if (name.isEmpty()) {
            out += glyph.at(i);
            continue;
        }
        out += name;
        // A word glued to the next key reads badly ("StrgF"); symbols did not need the separator.
        if (i + 1 < glyph.size()) {
            const QChar next = glyph.at(i + 1);
            // "⌃⌥F" becomes "Strg+Alt+F"; in "⌃, ⌥" the comma already separates, so no plus is
            // added.
            if (!next.isSpace() && !next.isPunct())
                out += u'+';
        }
    }
    return out;
}
