// Key glyphs as shown on this desktop: the Mac modifier symbols become the names of the keys that stand
// for them here; every other glyph stays as written.
#pragma once

#include <QString>

// "⌘" → "Strg" ("Super" in the global hot key, which grabs Mod4), "⌃" → "Strg", "⌥" → "Alt".
// Works on a single glyph ("⌘") and on a written combination ("⌘⌫" → "Strg+⌫", "⌃, ⌥ oder ⌘").
QString platformKeyGlyph(const QString &glyph, bool inHotKey = false);
