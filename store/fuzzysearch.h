// Ranking of projects and history entries against a typed query, for booking a new task.
#pragma once

#include "store/entryquery.h"
#include "store/highlightmatches.h"
#include "store/records.h"
#include "store/searchfolding.h"

#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace FuzzySearch {

// A project to book, with the history entry of its number when there is one.
struct ProjectSuggestion
{
    Project project;
    std::optional<EntryQuery::History> history;
    bool operator==(const ProjectSuggestion &other) const = default;
};

// A past free line from the history.
struct FreeSuggestion
{
    EntryQuery::History history;
    bool operator==(const FreeSuggestion &other) const = default;
};

using Suggestion = std::variant<ProjectSuggestion, FreeSuggestion>;

// A suggestion with the ranges of its title (a project's title; a free line's title, else its customer)
// that the search words matched.
struct RankedSuggestion
{
    Suggestion suggestion;
    QList<HighlightRange> titleMatches;
    bool operator==(const RankedSuggestion &other) const = default;
};

// The folded candidates of one list of projects and one history, made once and asked for every query
// while the lists stay (the panel keeps one per reload of the day model). Cheap to copy; copies share
// what the last queries matched, so a query that grows is matched against those only.
class Index
{
public:
    Index() = default;
    Index(const QList<Project> &projects, const QList<EntryQuery::History> &history,
          const QSet<QString> &excludedNumbers = {}, const QSet<QString> &excludedKeys = {});

    // At most `limit` suggestions for the query's words (as words() gives them), best first.
    QList<RankedSuggestion> rank(const QStringList &words, int limit) const;
    // How many projects match the query's words: the candidates of projects alone, fuzzy only when no project
    // matches strictly.
    qsizetype projectMatchCount(const QStringList &words) const;

private:
    struct Data;
    struct Narrowing;
    static std::shared_ptr<Data> projectsOnly(const QList<Project> &projects);

    std::shared_ptr<const Data> d;
    std::shared_ptr<Narrowing> m_narrowing;
};

} // namespace FuzzySearch
