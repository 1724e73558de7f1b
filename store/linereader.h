// Groups the time entries of a range of days into day lines (the entries of one task on one day with the same
// four texts), in one pass over the entries in the order the database finds them.
#pragma once

#include "store/dayrow.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace SQLite {
class Database;
}

namespace LineReader {

struct Line
{
    DayRow row; // without its id
    QByteArray datum; // the day as stored
    // The smallest (start as stored, id) of its entries: its place among lines of one day and one first start.
    QByteArray firstMetStart;
    qint64 firstMetId = 0;
    qint64 walked = 0; // in a sorted walk: the number of the line in the walk
};

struct Lines
{
    // By day and first start; lines alike in both as SQLite orders their first entries by start and id.
    std::vector<Line> lines;
    // Every day a plain ASCII text, every task id and text a text (the order number may be absent), and every
    // start of the lines kept a text: then days, lines and starts order as their stored bytes do.
    bool plain = true;
    // The day of every entry read, and the ids of the open ones among them, when asked for.
    std::vector<std::pair<qint64, QByteArray>> entryDays;
    std::vector<qint64> openEntries;
};

struct Options
{
    bool taskFields = true; // read the lines' plan, done flag and position from their tasks
    bool entryDays = false; // fill Lines::entryDays and Lines::openEntries
};

// The lines of the inclusive range of day keys (absent = open) whose texts `keep` accepts; it is asked once
// per set of texts, and the times of other lines are not read. Runs inside the caller's read block; database
// errors propagate.
Lines read(SQLite::Database &db, const std::optional<QString> &from, const std::optional<QString> &to,
           const std::function<bool(const Texte &)> &keep, Options options = {});

} // namespace LineReader
