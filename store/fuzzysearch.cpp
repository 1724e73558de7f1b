#include "store/fuzzysearch.h"

#include "store/dayformatter.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <memory>

namespace FuzzySearch {

namespace {

using EntryQuery::History;

// One thing that can be offered, with its folded texts. Folding is per character and " " joins
// nothing, so fold(a + " " + b) is fold(a) + " " + fold(b): each text is folded once and the title
// is a slice of the haystack.
struct Candidate
{
    const Project *project = nullptr; // a given project; absent for a free line or one made from history
    const History *history = nullptr; // the attached entry, or the free line itself
    bool free = false;
    QString haystack;
    qsizetype titleStart = 0;
    qsizetype titleSize = 0;

    QStringView title() const { return QStringView(haystack).sliced(titleStart, titleSize); }
    QString nr() const
    {
        if (project)
            return project->auftragsNr;
        return free ? QString() : history->auftragsNr.value_or(QString());
    }
};

struct Scored
{
    qsizetype candidate;
    int score;
    bool hasHistory;
    std::optional<Instant> recency;
    QString nr;
};

// Folded "a b c" with the slice of the part at `titleIndex`.
void setHaystack(Candidate &candidate, std::initializer_list<QString> parts, qsizetype titleIndex)
{
    std::array<QString, 3> folded;
    qsizetype size = 0;
    qsizetype count = 0;
    for (const QString &part : parts) {
        folded[count] = fold(part);
        size += folded[count++].size() + 1;
    }
    candidate.haystack.reserve(size);
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            candidate.haystack.append(u' ');
        if (i == titleIndex) {
            candidate.titleStart = candidate.haystack.size();
            candidate.titleSize = folded[i].size();
        }
        candidate.haystack.append(folded[i]);
    }
}

int weightAt(QStringView text, qsizetype position)
{
    return isWordStart(text, position) ? 3 : 2;
}

// Every token in the haystack (word start 3, inside a word 2, +1 when also in the title); in the fuzzy
// pass a missing token of 3 or more characters may still count 1 through a word holding it in order.
std::optional<int> scoreTokens(const QStringList &tokens, QStringView haystack, QStringView title, bool fuzzy)
{
    int total = 0;
    for (const QString &token : tokens) {
        const qsizetype at = haystack.indexOf(token);
        if (at >= 0) {
            total += weightAt(haystack, at);
            if (title.contains(token))
                ++total;
        } else if (fuzzy && matchesSomeWord(token, haystack)) {
            total += 1;
        } else {
            return std::nullopt;
        }
    }
    return total;
}

// The fallback over haystack + " " + notes, one point below its word weights. A token holds no " ",
// so its first occurrence lies wholly in the haystack or wholly in the notes, whose start is a word start.
std::optional<int> scoreWithNotes(const QStringList &tokens, QStringView haystack, QStringView notes)
{
    int total = 0;
    for (const QString &token : tokens) {
        if (const qsizetype at = haystack.indexOf(token); at >= 0) {
            total += weightAt(haystack, at);
        } else if (const qsizetype inNotes = notes.indexOf(token); inNotes >= 0) {
            total += weightAt(notes, inNotes);
        } else {
            return std::nullopt;
        }
    }
    return total - 1;
}

// The folded notes of the previous call. The panel asks again on every keystroke with the same
// published history, whose long notes would otherwise be folded anew each time. A text is found again
// only while it still shares its buffer with the kept copy; a shared buffer is never written to, so
// the folded form is still right. Entries not used by a call are dropped at its end.
class NotesCache
{
public:
    QString folded(const QString &text)
    {
        if (text.size() < 64)
            return fold(text);
        const auto found = m_entries.find(text.constData());
        if (found != m_entries.end() && found->text.isSharedWith(text) && found->text.size() == text.size()) {
            found->generation = m_generation;
            return found->folded;
        }
        const QString result = fold(text);
        if (text.data_ptr().isMutable()) // not a raw buffer that its owner may rewrite
            m_entries.insert(text.constData(), Entry{text, result, m_generation});
        return result;
    }

    void endCall()
    {
        m_entries.removeIf([this](const auto &item) { return item.value().generation != m_generation; });
        ++m_generation;
    }

private:
    struct Entry
    {
        QString text;
        QString folded;
        quint64 generation;
    };
    QHash<const QChar *, Entry> m_entries;
    quint64 m_generation = 0;
};

std::optional<Instant> dayStart(const History &history)
{
    return dayFormatter::read(history.lastDatum);
}

// Many history entries share a day; read each day once per call.
class DayStarts
{
public:
    std::optional<Instant> of(const History &history)
    {
        const auto found = m_days.constFind(history.lastDatum);
        if (found != m_days.constEnd())
            return *found;
        const std::optional<Instant> start = dayStart(history);
        m_days.insert(history.lastDatum, start);
        return start;
    }

private:
    QHash<QString, std::optional<Instant>> m_days;
};

std::optional<Instant> recency(const std::optional<Instant> &lastUse, const History *history, DayStarts &days)
{
    const std::optional<Instant> day = history ? days.of(*history) : std::nullopt;
    if (lastUse && day)
        return std::max(*lastUse, *day);
    return lastUse ? lastUse : day;
}

bool ranking(const Scored &a, const Scored &b)
{
    if (a.score != b.score)
        return a.score > b.score;
    if (a.hasHistory != b.hasHistory)
        return a.hasHistory;
    if (a.recency != b.recency) {
        if (!a.recency || !b.recency)
            return a.recency.has_value();
        return *a.recency > *b.recency;
    }
    return a.nr > b.nr;
}

Suggestion suggestionOf(const Candidate &candidate)
{
    if (candidate.free)
        return Suggestion::fromFree(*candidate.history);
    if (candidate.project) {
        return Suggestion::fromProject(*candidate.project,
                                       candidate.history ? std::optional(*candidate.history) : std::nullopt);
    }
    const History &h = *candidate.history;
    return Suggestion::fromProject(Project{*h.auftragsNr, h.bezeichnung, h.kunde, dayStart(h), false}, h);
}

} // namespace

Suggestion Suggestion::fromProject(Project project, std::optional<EntryQuery::History> history)
{
    Suggestion suggestion;
    suggestion.kind = Kind::project;
    suggestion.project = std::move(project);
    suggestion.history = std::move(history);
    return suggestion;
}

Suggestion Suggestion::fromFree(EntryQuery::History history)
{
    Suggestion suggestion;
    suggestion.kind = Kind::free;
    suggestion.history = std::move(history);
    return suggestion;
}

QString Suggestion::id() const
{
    if (kind == Kind::project)
        return QStringLiteral("project-") + project.auftragsNr;
    return QStringLiteral("past-") + (history ? history->key : QString());
}

// Candidates hold pointers into the data's own copies of the lists, which are never written to.
struct Index::Data
{
    QList<Project> projects;
    QList<History> history;
    QList<Candidate> projectCandidates; // every given project, for projectMatches
    QList<Candidate> candidates;        // what suggestions ranks
};

std::shared_ptr<Index::Data> Index::projectsOnly(const QList<Project> &projects)
{
    auto data = std::make_shared<Data>();
    data->projects = projects;
    data->projectCandidates.reserve(projects.size());
    for (const Project &project : std::as_const(data->projects)) {
        Candidate candidate;
        candidate.project = &project;
        setHaystack(candidate, {project.kunde, project.bezeichnung, project.auftragsNr}, 1);
        data->projectCandidates.append(std::move(candidate));
    }
    return data;
}

Index::Index(const QList<Project> &projects, const QList<History> &history, const QSet<QString> &excludedNumbers,
             const QSet<QString> &excludedKeys)
{
    std::shared_ptr<Data> data = projectsOnly(projects);
    data->history = history;
    const QList<History> &ownHistory = data->history;

    QHash<QString, const History *> historyByNumber;
    for (const History &h : ownHistory) {
        if (h.auftragsNr && !historyByNumber.contains(*h.auftragsNr))
            historyByNumber.insert(*h.auftragsNr, &h);
    }

    QSet<QString> seen;
    data->candidates.reserve(data->projectCandidates.size() + ownHistory.size());
    for (const Candidate &projectCandidate : std::as_const(data->projectCandidates)) {
        const QString &nr = projectCandidate.project->auftragsNr;
        if (excludedNumbers.contains(nr) || seen.contains(nr))
            continue;
        seen.insert(nr);
        Candidate candidate = projectCandidate;
        candidate.history = historyByNumber.value(nr);
        data->candidates.append(std::move(candidate));
    }
    for (const History &h : ownHistory) {
        if (excludedKeys.contains(h.key))
            continue;
        Candidate candidate;
        candidate.history = &h;
        if (h.auftragsNr) {
            if (excludedNumbers.contains(*h.auftragsNr) || seen.contains(*h.auftragsNr))
                continue;
            seen.insert(*h.auftragsNr);
            setHaystack(candidate, {h.kunde, h.bezeichnung, *h.auftragsNr}, 1);
        } else {
            candidate.free = true;
            setHaystack(candidate, {h.kunde, h.bezeichnung}, h.bezeichnung.isEmpty() ? 0 : 1);
        }
        data->candidates.append(std::move(candidate));
    }
    d = std::move(data);
}

QList<Suggestion> Index::suggestions(const QString &query, int limit) const
{
    const QStringList tokens = words(query);
    if (tokens.isEmpty() || limit <= 0 || !d)
        return {};
    const QList<Candidate> &candidates = d->candidates;

    thread_local NotesCache notes;
    QList<std::pair<qsizetype, int>> matches;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const Candidate &c = candidates[i];
        std::optional<int> score = scoreTokens(tokens, c.haystack, c.title(), false);
        if (!score && c.history && !c.history->notizen.isEmpty())
            score = scoreWithNotes(tokens, c.haystack, notes.folded(c.history->notizen));
        if (score)
            matches.append({i, *score});
    }
    notes.endCall();
    // The notes fallback is the same in both passes, so after a strict pass without any match only the
    // fuzzy word test can add matches.
    if (matches.isEmpty()) {
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            const Candidate &c = candidates[i];
            if (const std::optional<int> score = scoreTokens(tokens, c.haystack, c.title(), true))
                matches.append({i, *score});
        }
    }

    DayStarts days;
    QList<Scored> scored;
    scored.reserve(matches.size());
    for (const auto &[index, score] : matches) {
        const Candidate &c = candidates[index];
        const std::optional<Instant> lastUse = c.project ? c.project->zuletztGenutzt : std::nullopt;
        scored.append({index, score, c.history != nullptr, recency(lastUse, c.history, days), c.nr()});
    }
    std::stable_sort(scored.begin(), scored.end(), ranking);

    QList<Suggestion> result;
    const qsizetype count = std::min<qsizetype>(limit, scored.size());
    result.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        result.append(suggestionOf(candidates[scored[i].candidate]));
    return result;
}

QList<std::pair<Project, int>> Index::projectMatches(const QString &query) const
{
    const QStringList tokens = words(query);
    if (tokens.isEmpty() || !d)
        return {};

    QList<std::pair<Project, int>> result;
    for (const bool fuzzy : {false, true}) {
        for (const Candidate &c : d->projectCandidates) {
            if (const std::optional<int> score = scoreTokens(tokens, c.haystack, c.title(), fuzzy))
                result.append({*c.project, *score});
        }
        if (!result.isEmpty())
            break;
    }
    return result;
}

QList<Suggestion> suggestions(const QString &query, const QList<Project> &projects, const QList<History> &history,
                              const QSet<QString> &excludedNumbers, const QSet<QString> &excludedKeys, int limit)
{
    if (limit <= 0 || words(query).isEmpty())
        return {};
    return Index(projects, history, excludedNumbers, excludedKeys).suggestions(query, limit);
}

QList<std::pair<Project, int>> projectMatches(const QString &query, const QList<Project> &projects)
{
    if (projects.isEmpty() || words(query).isEmpty())
        return {};
    Index index;
    index.d = Index::projectsOnly(projects);
    return index.projectMatches(query);
}

} // namespace FuzzySearch
