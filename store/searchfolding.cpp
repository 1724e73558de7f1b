#include "store/searchfolding.h"

#include <QTextBoundaryFinder>

#include <array>

namespace FuzzySearch {

namespace {

constexpr char16_t sharpS = u'\u00DF';
constexpr char16_t middleDot = u'\u00B7';

// Code units below this fold one by one through a table; no canonical reordering or composition
// crosses two of them once the combining marks are gone, so the table gives the same text.
constexpr char16_t tableEnd = 0x0590;

QString foldSlow(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString stripped;
    stripped.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const QChar c = decomposed.at(i);
        if (c.isHighSurrogate() && i + 1 < decomposed.size() && decomposed.at(i + 1).isLowSurrogate()) {
            const char32_t ucs4 = QChar::surrogateToUcs4(c, decomposed.at(i + 1));
            if (QChar::category(ucs4) != QChar::Mark_NonSpacing)
                stripped.append(c).append(decomposed.at(i + 1));
            ++i;
        } else if (c.category() != QChar::Mark_NonSpacing) {
            stripped.append(c);
        }
    }
    // Recompose what is left (Hangul, spacing vowel signs) so characters stay whole.
    QString folded = stripped.normalized(QString::NormalizationForm_C).toCaseFolded();
    folded.replace(sharpS, QLatin1String("ss"));
    return folded;
}

struct TableEntry
{
    quint8 size = 0; // 0: dropped; 3: too long for the table, fold the text the slow way
    char16_t units[2] = {};
};

const std::array<TableEntry, tableEnd> &foldTable()
{
    static const std::array<TableEntry, tableEnd> table = [] {
        std::array<TableEntry, tableEnd> t;
        for (char16_t c = 0; c < tableEnd; ++c) {
            const QString folded = foldSlow(QString(QChar(c)));
            TableEntry &entry = t[c];
            if (folded.size() > 2) {
                entry.size = 3;
                continue;
            }
            entry.size = quint8(folded.size());
            for (qsizetype i = 0; i < folded.size(); ++i)
                entry.units[i] = folded.at(i).unicode();
        }
        return t;
    }();
    return table;
}

struct CodePoint
{
    char32_t value;
    qsizetype size;
};

CodePoint codePointAt(QStringView text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(c, text[i + 1]), 2};
    return {c.unicode(), 1};
}

CodePoint codePointBefore(QStringView text, qsizetype end)
{
    const QChar c = text[end - 1];
    if (c.isLowSurrogate() && end >= 2 && text[end - 2].isHighSurrogate())
        return {QChar::surrogateToUcs4(text[end - 2], c), 2};
    return {c.unicode(), 1};
}

bool isLetterOrNumber(char32_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    return QChar::isLetterOrNumber(c);
}

// Marks and joiners continue the character before them.
bool isJoining(char32_t c)
{
    if (c < 0x300)
        return false;
    if (c == 0x200C || c == 0x200D)
        return true;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

// A code unit that is always a whole user-perceived character next to another such unit.
bool isPlainUnit(char16_t c)
{
    return (c < 0x300 && c != u'\r') || (c >= 0x370 && c < 0x483) || (c >= 0x48A && c < 0x591) ||
           (c >= 0x1E00 && c < 0x2000);
}

bool isPlain(QStringView text)
{
    for (const QChar c : text) {
        if (!isPlainUnit(c.unicode()))
            return false;
    }
    return true;
}

QList<QStringView> graphemes(QStringView text)
{
    QList<QStringView> result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        result.append(text.sliced(start, end - start));
        start = end;
    }
    return result;
}

bool sameCharacter(QStringView a, QStringView b)
{
    if (a == b)
        return true;
    if (isPlain(a) && isPlain(b))
        return false;
    return a.toString().normalized(QString::NormalizationForm_C) ==
           b.toString().normalized(QString::NormalizationForm_C);
}

qsizetype firstCharacterSize(QStringView text)
{
    if (text.isEmpty())
        return 0;
    if (isPlainUnit(text[0].unicode()) && (text.size() == 1 || isPlainUnit(text[1].unicode())))
        return 1;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? end : text.size();
}

// A word of one or two code units, as typed first, is found through the vectorised search for its first unit:
// Qt's search for a string walks the text by a rolling hash.
bool containsWord(QStringView text, QStringView word)
{
    if (word.size() > 2)
        return text.contains(word);
    if (word.isEmpty())
        return true;
    const QChar first = word.front();
    const qsizetype last = text.size() - word.size();
    for (qsizetype at = text.indexOf(first); at >= 0 && at <= last; at = text.indexOf(first, at + 1)) {
        if (word.size() == 1 || text[at + 1] == word[1])
            return true;
    }
    return false;
}

} // namespace

QString fold(const QString &text)
{
    const qsizetype size = text.size();
    const char16_t *units = reinterpret_cast<const char16_t *>(text.utf16());

    qsizetype i = 0;
    bool upper = false;
    for (; i < size; ++i) {
        const char16_t c = units[i];
        if (c >= 0x80)
            break;
        upper |= (c >= u'A' && c <= u'Z');
    }
    if (i == size) {
        if (!upper)
            return text;
        QString lowered(size, Qt::Uninitialized);
        char16_t *out = reinterpret_cast<char16_t *>(lowered.data());
        for (qsizetype k = 0; k < size; ++k) {
            const char16_t c = units[k];
            out[k] = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
        }
        return lowered;
    }

    // Most characters fold to one unit; "ß" and a few others to two, so the buffer may have to grow.
    const auto &table = foldTable();
    QString result(size, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(result.data());
    qsizetype capacity = size;
    qsizetype written = 0;
    for (qsizetype k = 0; k < i; ++k) {
        const char16_t c = units[k];
        out[written++] = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    }
    for (qsizetype k = i; k < size; ++k) {
        const char16_t c = units[k];
        if (c < 0x80) {
            if (written == capacity) {
                capacity += capacity / 4 + 8;
                result.resize(capacity);
                out = reinterpret_cast<char16_t *>(result.data());
            }
            out[written++] = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
            continue;
        }
        if (c >= tableEnd)
            return foldSlow(text);
        const TableEntry &entry = table[c];
        if (entry.size == 3)
            return foldSlow(text);
        if (written + entry.size > capacity) {
            capacity += capacity / 4 + 8;
            result.resize(capacity);
            out = reinterpret_cast<char16_t *>(result.data());
        }
        for (quint8 n = 0; n < entry.size; ++n)
            out[written++] = entry.units[n];
    }
    result.resize(written);
    return result;
}

QStringList words(const QString &query)
{
    const QString folded = fold(query);
    QStringList tokens;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= folded.size(); ++i) {
        if (i == folded.size() || folded.at(i) == u' ' || folded.at(i) == middleDot) {
            if (i > start)
                tokens.append(folded.sliced(start, i - start));
            start = i + 1;
        }
    }
    return tokens;
}

bool isSubsequence(QStringView needle, QStringView haystack)
{
    if (needle.isEmpty())
        return true;
    if (isPlain(needle) && isPlain(haystack)) {
        qsizetype n = 0;
        for (const QChar c : haystack) {
            if (c == needle[n] && ++n == needle.size())
                return true;
        }
        return false;
    }
    const QList<QStringView> wanted = graphemes(needle);
    qsizetype n = 0;
    for (const QStringView character : graphemes(haystack)) {
        if (sameCharacter(character, wanted[n]) && ++n == wanted.size())
            return true;
    }
    return false;
}

qsizetype characterCount(QStringView text)
{
    return isPlain(text) ? text.size() : graphemes(text).size();
}

bool isWordStart(QStringView text, qsizetype position)
{
    qsizetype end = qMin(position, text.size());
    while (end > 0) {
        const CodePoint before = codePointBefore(text, end);
        if (!isJoining(before.value))
            return !isLetterOrNumber(before.value);
        end -= before.size;
    }
    return true;
}

bool matchesSomeWord(QStringView token, QStringView haystack)
{
    if (characterCount(token) < 3)
        return false;
    // Letters in order within a word are in order within the whole text: most texts fail here, at once.
    if (isPlain(token) && isPlain(haystack) && !isSubsequence(token, haystack))
        return false;
    const QStringView first = token.first(firstCharacterSize(token));
    qsizetype start = -1;
    for (qsizetype i = 0; i <= haystack.size();) {
        bool wordChar = false;
        qsizetype step = 1;
        if (i < haystack.size()) {
            const CodePoint cp = codePointAt(haystack, i);
            step = cp.size;
            wordChar = isLetterOrNumber(cp.value) || (start >= 0 && isJoining(cp.value));
        }
        if (wordChar && start < 0) {
            start = i;
        } else if (!wordChar && start >= 0) {
            const QStringView word = haystack.sliced(start, i - start);
            if (sameCharacter(word.first(firstCharacterSize(word)), first) && isSubsequence(token, word))
                return true;
            start = -1;
        }
        i += step;
    }
    return false;
}

QString foldedTexts(const Texte &texte)
{
    return fold(texte.kunde + u' ' + texte.projekt + u' ' + texte.auftragsNr.value_or(QString()) + u' ' +
                texte.aufgabe);
}

bool matchesAllWords(QStringView folded, const QStringList &words)
{
    for (const QString &word : words) {
        if (!containsWord(folded, word) && !matchesSomeWord(word, folded))
            return false;
    }
    return true;
}

namespace {

constexpr quint64 beyondAscii = quint64(1) << 63;

// Letters and digits have a bit each, the other ASCII characters share the bits up to the last.
quint64 bitOf(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return quint64(1) << (c - u'a');
    if (c >= u'0' && c <= u'9')
        return quint64(1) << (26 + c - u'0');
    if (c < 0x80)
        return quint64(1) << (36 + c % 27);
    return beyondAscii;
}

bool isLetterOrDigit(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

} // namespace

quint64 characterMask(QStringView folded)
{
    quint64 mask = 0;
    for (const QChar c : folded)
        mask |= bitOf(c.unicode());
    return mask;
}

WordCharacters::WordCharacters(const QStringList &words)
{
    for (const QString &word : words) {
        const quint64 bits = characterMask(word);
        if (bits & beyondAscii) {
            // Such a word may match characters that are not its own, in order: only the search tells.
            m_decides = false;
            continue;
        }
        m_needed |= bits;
        if (word.size() != 1 || !isLetterOrDigit(word.front().unicode()))
            m_decides = false;
    }
}

std::optional<bool> WordCharacters::verdict(quint64 textMask) const
{
    const bool lacking = (m_needed & ~textMask) != 0;
    // A word of one character matches only where the text holds it.
    if (m_decides)
        return !lacking;
    // A text beyond ASCII is compared by characters that may be written otherwise: only the search tells.
    if (lacking && !(textMask & beyondAscii))
        return false;
    return std::nullopt;
}

} // namespace FuzzySearch
