// The one way every search compares texts: folding, query tokens and the in-order character test.
#pragma once

#include "store/records.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace FuzzySearch {

// Case- and diacritic-insensitive form: decomposed, combining marks dropped, case-folded, "ß" as "ss".
// Returns the same string (shared, no copy) when it is already folded ASCII.
QString fold(const QString &text);

// The folded query split at " " and "·" only, empty pieces dropped.
QStringList words(const QString &query);

// Every user-perceived character of the needle occurs in the haystack in order (greedy from the left).
bool isSubsequence(QStringView needle, QStringView haystack);

// Number of user-perceived characters.
qsizetype characterCount(QStringView text);

// True at the start of the text or when the character before `position` is neither a letter nor a
// number (Unicode categories L and N; a combining mark belongs to the character it follows).
bool isWordStart(QStringView text, qsizetype position);

// The lenient match of a token of 3 or more characters that does not occur as a substring: some word
// (a longest run of letters and numbers) begins with the token's first character and holds all its
// characters in order. Shorter tokens never match this way.
bool matchesSomeWord(QStringView token, QStringView haystack);

// The folded text a day line or task is searched in: customer, project, order number and task.
QString foldedTexts(const Texte &texte);

// Every word occurs in the folded text, or matches some word of it as matchesSomeWord() allows.
bool matchesAllWords(QStringView folded, const QStringList &words);

// The ASCII characters a folded text holds as bits (one for each letter and digit, shared ones for the rest) and
// one bit for any character beyond ASCII: enough to rule texts out before they are searched.
quint64 characterMask(QStringView folded);

// What matchesAllWords() answers for a folded text, told from its characterMask() alone where that decides it:
// false when a word of ASCII has a character the text lacks, true when every word is one letter or digit that
// the text holds.
class WordCharacters
{
public:
    explicit WordCharacters(const QStringList &words);
    std::optional<bool> verdict(quint64 textMask) const;

private:
    quint64 m_needed = 0;
    bool m_decides = true;
};

} // namespace FuzzySearch
