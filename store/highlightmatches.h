// Where a typed search shows in a title: the first occurrence of each search word, found without regard
// to case and accents ("ß" read as "ss") in the title as stored.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace FuzzySearch {

struct HighlightRange
{
    qsizetype start = 0;
    qsizetype length = 0;
    bool operator==(const HighlightRange &other) const = default;
};

// One range per word (as words() gives them) that occurs, in the order of the words; ranges may overlap.
QList<HighlightRange> highlightMatches(const QString &title, const QStringList &words);

} // namespace FuzzySearch
