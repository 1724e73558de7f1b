// Ranking of projects and history entries against a typed query, for booking a new task.
#pragma once

#include "store/entryquery.h"
#include "store/records.h"
#include "store/searchfolding.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

namespace FuzzySearch {

// A project to book (with the history entry of its number, if any), or a past free line.
struct Suggestion
{
    enum class Kind
    {
        project,
        free
    };

    static Suggestion fromProject(Project project, std::optional<EntryQuery::History> history = std::nullopt);
    static Suggestion fromFree(EntryQuery::History history);

    Kind kind = Kind::project;
    Project project;                            // kind project only
    std::optional<EntryQuery::History> history; // project: its entry, if any; free: always set

    bool isProject() const { return kind == Kind::project; }
    // "project-" and the order number, or "past-" and the history key: the ids of the panel's items.
    QString id() const;

    bool operator==(const Suggestion &other) const = default;
};

// At most `limit` suggestions, best first. `history` arrives newest first, as the day model publishes it.
QList<Suggestion> suggestions(const QString &query, const QList<Project> &projects,
                              const QList<EntryQuery::History> &history, const QSet<QString> &excludedNumbers,
                              const QSet<QString> &excludedKeys, int limit);

// The projects that match the query, in their given order, with their scores; fuzzy only when no
// project matches strictly.
QList<std::pair<Project, int>> projectMatches(const QString &query, const QList<Project> &projects);

} // namespace FuzzySearch
