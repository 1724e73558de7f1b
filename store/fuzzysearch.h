// Ranking of projects and history entries against a typed query, for booking a new task.
#pragma once

#include "store/entryquery.h"
#include "store/records.h"
#include "store/searchfolding.h"

#include <QList>
#include <QSet>
#include <QString>

#include <memory>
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

// The folded candidates of one list of projects and one history, made once and asked for every query
// while the lists stay (the panel keeps one per reload of the day model). Cheap to copy.
class Index
{
public:
    Index() = default;
    Index(const QList<Project> &projects, const QList<EntryQuery::History> &history,
          const QSet<QString> &excludedNumbers = {}, const QSet<QString> &excludedKeys = {});

    // As the free functions below, over the lists given at construction.
    QList<Suggestion> suggestions(const QString &query, int limit) const;
    QList<std::pair<Project, int>> projectMatches(const QString &query) const;

private:
    struct Data;
    static std::shared_ptr<Data> projectsOnly(const QList<Project> &projects);
    friend QList<std::pair<Project, int>> projectMatches(const QString &query, const QList<Project> &projects);

    std::shared_ptr<const Data> d;
};

// At most `limit` suggestions, best first. `history` arrives newest first, as the day model publishes it.
QList<Suggestion> suggestions(const QString &query, const QList<Project> &projects,
                              const QList<EntryQuery::History> &history, const QSet<QString> &excludedNumbers,
                              const QSet<QString> &excludedKeys, int limit);

// The projects that match the query, in their given order, with their scores; fuzzy only when no
// project matches strictly.
QList<std::pair<Project, int>> projectMatches(const QString &query, const QList<Project> &projects);

} // namespace FuzzySearch
