// The CSV export: the exported lines of a range of days and the bytes of the file.
#pragma once

#include "store/instant.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class DayLineCache;

namespace SQLite {
class Database;
}

namespace CSVExport {

struct Line
{
    QString datum; // day key; empty for a line without a day
    QString kunde;
    QString auftragsNr; // empty when the line has none
    QString projekt;
    QString notiz;
    qint64 istSeconds = 0;
    qint64 billedSeconds = 0;

    bool operator==(const Line &other) const = default;
};

// The day lines of the inclusive range that hold time at `now`, each billed at `taktMinuten`
// (below 1 bills 0), from the day lines kept in `kept` when given. Runs inside the caller's read block; database
// errors propagate.
QList<Line> lines(SQLite::Database &db, const std::optional<QString> &from, const std::optional<QString> &to,
                  Instant now, qint64 taktMinuten, DayLineCache *kept = nullptr);

// UTF-8 with byte-order mark, ";"-separated, a header record, CR LF after every record.
QByteArray csv(const QList<Line> &lines);

} // namespace CSVExport
