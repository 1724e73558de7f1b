// The history of past projects and free lines, built from the day lines of all days.
#include "store/entryquery.h"

#include "store/historycache.h"
#include "store/searchfolding.h"

namespace EntryQuery {

namespace {

bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace

QString historyKey(const std::optional<QString> &auftragsNr, const QString &kunde, const QString &projekt)
{
    if (auftragsNr)
        return *auftragsNr;
    return QStringLiteral("frei:") + FuzzySearch::fold(trimmedBlanks(kunde)) + u'|' +
           FuzzySearch::fold(trimmedBlanks(projekt));
}

QList<History> history(SQLite::Database &db)
{
    return HistoryCache().history(db);
}

} // namespace EntryQuery
