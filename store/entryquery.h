// Day lines, history and the entries search over recorded time.
#pragma once

#include "store/dayrow.h"
#include "store/linelist.h"

#include <QList>
#include <QString>

#include <optional>

class DayLineCache;

namespace SQLite {
class Database;
}

namespace EntryQuery {

struct History
{
    QString key;
    std::optional<QString> auftragsNr;
    QString kunde;
    QString bezeichnung;
    QString lastDatum;
    qint64 count = 0;
    QString notizen;

    bool operator==(const History &other) const = default;
};

struct Filter
{
    QString text;
    std::optional<QString> from;
    std::optional<QString> to;
    int defaultLimit = 10;

    bool isUnrestricted() const;
    bool operator==(const Filter &other) const = default;
};

// The reads below are served from `lines`, the day lines kept for `db`, when it is given and can serve them;
// else they read the file.

// The day lines of an inclusive range of day keys (absent = open), ordered by day and first start.
QList<DayRow> rows(SQLite::Database &db, const std::optional<QString> &from, const std::optional<QString> &to,
                   Instant now, DayLineCache *lines = nullptr);
QList<History> history(SQLite::Database &db, DayLineCache *lines = nullptr);
QString historyKey(const std::optional<QString> &auftragsNr, const QString &kunde, const QString &projekt);
// The lines of the filter: days newest first, within a day by first start.
LineList search(SQLite::Database &db, const Filter &filter, Instant now, DayLineCache *lines = nullptr);

} // namespace EntryQuery
