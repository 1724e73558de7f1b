#include "store/listedprojects.h"

#include "store/daylinecache.h"
#include "store/rowmapping.h"

#include <algorithm>
#include <utility>

namespace {

// The order of the list as read: most recently used first, never used last, then the greater number first.
bool listedBefore(const Project &a, const Project &b)
{
    if (a.zuletztGenutzt != b.zuletztGenutzt)
        return !b.zuletztGenutzt || (a.zuletztGenutzt && *a.zuletztGenutzt > *b.zuletztGenutzt);
    return a.auftragsNr > b.auftragsNr;
}

// Whether the database's ORDER BY puts project `a` before project `b`, as it compares the stored values.
bool storedBefore(SQLite::Database &db, const QString &a, const QString &b)
{
    return Sql::fetchInt(db,
                         "SELECT a.zuletztGenutzt > b.zuletztGenutzt OR (a.zuletztGenutzt IS b.zuletztGenutzt AND "
                         "a.auftragsNr > b.auftragsNr) OR (a.zuletztGenutzt IS NOT NULL AND b.zuletztGenutzt IS NULL) "
                         "FROM project a, project b WHERE a.auftragsNr = ? AND b.auftragsNr = ?",
                         a, b)
               .value_or(0) == 1;
}

} // namespace

QList<Project> ListedProjects::read(SQLite::Database &db, DayLineCache *lines)
{
    const std::optional<qint64> generation = lines ? lines->projectGeneration(db) : std::nullopt;
    const QStringList used = std::exchange(m_used, {});
    const std::optional<qint64> kept = std::exchange(m_generation, std::nullopt);
    // A use changed the row of its project, when there is one.
    const qsizetype changedRows = std::count_if(used.begin(), used.end(), [&](const QString &nr) {
        return Sql::fetchInt(db, "SELECT COUNT(*) FROM project WHERE auftragsNr = ?", nr).value_or(0) > 0;
    });
    // Nothing but the uses changed the table: each used project moves to where the database sorts it now.
    const bool patched =
        generation && kept && *generation == *kept + changedRows &&
        std::all_of(used.begin(), used.end(), [&](const QString &nr) { return moveToItsPlace(db, nr); });
    if (!patched) {
        m_projects = Sql::fetchAll<Project>(
            db, "SELECT * FROM project WHERE imExport = 1 ORDER BY zuletztGenutzt DESC, auftragsNr DESC");
    }
    m_generation = generation;
    return m_projects;
}

bool ListedProjects::moveToItsPlace(SQLite::Database &db, const QString &auftragsNr)
{
    m_projects.removeIf([&](const Project &project) { return project.auftragsNr == auftragsNr; });
    const std::optional<Project> used =
        Sql::fetchOne<Project>(db, "SELECT * FROM project WHERE auftragsNr = ? AND imExport = 1", auftragsNr);
    if (!used)
        return true;
    // Found by the values read, and confirmed by the database between its neighbours: stored values that do not
    // read back as they sort (a number, another form of instant) make the list be read again.
    const qsizetype place = std::partition_point(m_projects.begin(), m_projects.end(),
                                                 [&](const Project &project) { return listedBefore(project, *used); }) -
                            m_projects.begin();
    if (place > 0 && !storedBefore(db, m_projects[place - 1].auftragsNr, auftragsNr))
        return false;
    if (place < m_projects.size() && !storedBefore(db, auftragsNr, m_projects[place].auftragsNr))
        return false;
    m_projects.insert(place, *used);
    return true;
}

void ListedProjects::noteUse(const QString &auftragsNr)
{
    m_used.append(auftragsNr);
}

void ListedProjects::forget()
{
    m_generation.reset();
    m_used.clear();
}
