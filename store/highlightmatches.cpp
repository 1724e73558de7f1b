#include "store/highlightmatches.h"

#include "store/searchfolding.h"

#include <QTextBoundaryFinder>

namespace FuzzySearch {

QList<HighlightRange> highlightMatches(const QString &title, const QStringList &words)
{
    if (words.isEmpty() || title.isEmpty())
        return {};

    // Fold the title one character at a time, remembering which stored character each folded unit
    // came from, so a match in the folded text maps back to whole characters of the title.
    QString folded;
    QList<qsizetype> starts;
    QList<qsizetype> ends;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, title);
    qsizetype from = 0;
    while (graphemes.toNextBoundary() != -1) {
        const qsizetype to = graphemes.position();
        const QString piece = fold(title.mid(from, to - from));
        for (qsizetype i = 0; i < piece.size(); ++i) {
            starts.append(from);
            ends.append(to);
        }
        folded += piece;
        from = to;
    }

    QList<HighlightRange> ranges;
    for (const QString &word : words) {
        const qsizetype at = folded.indexOf(word);
        if (at < 0)
            continue;
        const qsizetype start = starts[at];
        const qsizetype end = ends[at + word.size() - 1];
        ranges.append({start, end - start});
    }
    return ranges;
}

} // namespace FuzzySearch
