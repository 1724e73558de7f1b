/*
 * Copies the projects and appends the history's numbered entries behind them, so a search from the
 * front meets a listed project first.
 */
#include "store/knownprojects.h"

#include "store/dayformatter.h"

QList<Project> knownProjects(const QList<Project> &projects, const QList<EntryQuery::History> &history)
{
    QList<Project> known = projects;
    for (const EntryQuery::History &entry : history) {
        if (entry.auftragsNr)
            known.append(
                Project{*entry.auftragsNr, entry.bezeichnung, entry.kunde, dayFormatter::read(entry.lastDatum), false});
    }
    return known;
}
