// The projects of the latest project list, most recently used first, kept between the day model's reloads: a
// start moves the one project it uses to the front instead of reading the list again.
#pragma once

#include "store/records.h"

#include <QList>
#include <QStringList>

#include <optional>

class DayLineCache;

namespace SQLite {
class Database;
}

class ListedProjects
{
public:
    // Inside the reload's read block; `lines`, the day lines kept for `db` (if any), count the changes of the project
    // table. Database errors propagate; the caller then forgets what is kept.
    QList<Project> read(SQLite::Database &db, DayLineCache *lines);
    // After a committed write that set the last use of the project `auftragsNr`, when it is in the table.
    void noteUse(const QString &auftragsNr);
    void forget();

private:
    // False when the list must be read again.
    bool moveToItsPlace(SQLite::Database &db, const QString &auftragsNr);

    QList<Project> m_projects;
    std::optional<qint64> m_generation; // of the project table, as the kept day lines count
    QStringList m_used;
};
