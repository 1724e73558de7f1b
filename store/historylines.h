// The history as made from day lines: EntryQuery::history's walk over the lines newest first.
#pragma once

#include "store/entryquery.h"

#include <QByteArray>

#include <vector>

namespace EntryQuery {

// A day line as the history sees it. Its place among day lines: day as stored, first start, then the
// smallest (start as stored, id) of its entries.
struct HistoryLine
{
    qsizetype group = 0; // lines of equal texts are in one group, numbered from 0
    const Texte *texte = nullptr;
    const QByteArray *datum = nullptr;
    Instant firstStart;
    const QByteArray *firstMetStart = nullptr;
    qint64 firstMetId = 0;
};

// Lines of texts naming neither order number, customer nor project must be left out before.
QList<History> historyOf(const std::vector<HistoryLine> &lines, qsizetype groups);

} // namespace EntryQuery
