#include "store/fuzzysearch.h"

#include "store/dayformatter.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <memory>

namespace FuzzySearch {

namespace {

using EntryQuery::History;

// One thing that can be offered, with its folded texts and the keys of its ranking. Folding is per
// character and " " joins nothing, so fold(a + " " + b) is fold(a) + " " + fold(b): each text is folded
// once and the title is a slice of the haystack.
struct Candidate
{
    const Project *project = nullptr; // a given project; absent for a free line or one made from history
    const History *history = nullptr; // the attached entry, or the free line itself
    bool free = false;
    QString haystack;
    qsizetype titleStart = 0;
    qsizetype titleSize = 0;
    // The notes folded, once per index, when a query first needs them; the list of an index is never shared
    // between threads.
    mutable std::optional<QString> notes;
    std::optional<Instant> recency;
    QString nr;

    QStringView title() const { return QStringView(haystack).sliced(titleStart, titleSize); }
    // The title as stored, as the suggestion rows show it.
    const QString &shownTitle() const
    {
        if (project)
            return project->bezeichnung;
        return free && history->bezeichnung.isEmpty() ? history->kunde : history->bezeichnung;
    }
};

struct Scored
{
    qsizetype candidate;
    int score;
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

std::optional<int> strictScore(const Candidate &c, const QStringList &tokens)
{
    std::optional<int> score = scoreTokens(tokens, c.haystack, c.title(), false);
    if (score || !c.history || c.history->notizen.isEmpty())
        return score;
    if (!c.notes)
        c.notes = fold(c.history->notizen);
    return scoreWithNotes(tokens, c.haystack, *c.notes);
}

// Many history entries share a day; read each day once.
class DayStarts
{
public:
    std::optional<Instant> of(const History &history)
    {
        const auto found = m_days.constFind(history.lastDatum);
        if (found != m_days.constEnd())
            return *found;
        const std::optional<Instant> start = dayFormatter::read(history.lastDatum);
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

// The ranking; candidates equal in every key keep their order, so the candidate's place is the last key.
bool ranking(const Scored &x, const Scored &y, const QList<Candidate> &candidates)
{
    if (x.score != y.score)
        return x.score > y.score;
    const Candidate &a = candidates[x.candidate];
    const Candidate &b = candidates[y.candidate];
    const bool aHistory = a.history != nullptr;
    const bool bHistory = b.history != nullptr;
    if (aHistory != bHistory)
        return aHistory;
    if (a.recency != b.recency) {
        if (!a.recency || !b.recency)
            return a.recency.has_value();
        return *a.recency > *b.recency;
    }
    if (a.nr != b.nr)
        return a.nr > b.nr;
    return x.candidate < y.candidate;
}

Suggestion suggestionOf(const Candidate &candidate)
{
    if (candidate.free)
        return FreeSuggestion{*candidate.history};
    if (candidate.project)
        return ProjectSuggestion{*candidate.project,
                                 candidate.history ? std::optional(*candidate.history) : std::nullopt};
    const History &h = *candidate.history;
    return ProjectSuggestion{Project{*h.auftragsNr, h.bezeichnung, h.kunde, dayFormatter::read(h.lastDatum), false}, h};
}

// What the last query of one kind matched strictly. Every candidate that matches a query strictly also
// matches, strictly, a query whose words are each contained in the word at the same place (a match is
// found through occurrences of the words): a longer query is checked against those only. A query whose
// strict pass found nothing went on to the fuzzy pass, which can find what a shorter query dropped.
struct StrictMatches
{
    QStringList words;
    std::vector<qsizetype> candidates;

    const std::vector<qsizetype> *narrowing(const QStringList &grown) const
    {
        if (candidates.empty() || grown.size() < words.size())
            return nullptr;
        for (qsizetype i = 0; i < words.size(); ++i) {
            if (!grown[i].contains(words[i]))
                return nullptr;
        }
        return &candidates;
    }
};

// Visits the strict matches among `from` (all when absent), else every fuzzy match; remembers the strict ones.
template <class Score, class Visit>
void matchPass(qsizetype count, const QStringList &words, StrictMatches &last, Score &&score, Visit &&visit)
{
    const std::vector<qsizetype> *from = last.narrowing(words);
    std::vector<qsizetype> strict;
    const auto tryStrict = [&](qsizetype i) {
        if (const std::optional<int> s = score(i, false)) {
            strict.push_back(i);
            visit(i, *s);
        }
    };
    if (from) {
        for (const qsizetype i : *from)
            tryStrict(i);
    } else {
        for (qsizetype i = 0; i < count; ++i)
            tryStrict(i);
    }
    last.words = words;
    last.candidates = std::move(strict);
    if (!last.candidates.empty())
        return;
    for (qsizetype i = 0; i < count; ++i) {
        if (const std::optional<int> s = score(i, true))
            visit(i, *s);
    }
}

} // namespace

// Candidates hold pointers into the data's own copies of the lists, which are never written to.
struct Index::Data
{
    QList<Project> projects;
    QList<History> history;
    QList<Candidate> projectCandidates; // every given project, for projectMatchCount
    QList<Candidate> candidates;        // what rank() ranks
};

struct Index::Narrowing
{
    StrictMatches suggestions;
    StrictMatches projects;
};

std::shared_ptr<Index::Data> Index::projectsOnly(const QList<Project> &projects)
{
    auto data = std::make_shared<Data>();
    data->projects = projects;
    data->projectCandidates.reserve(projects.size());
    for (const Project &project : std::as_const(data->projects)) {
        Candidate candidate;
        candidate.project = &project;
        candidate.nr = project.auftragsNr;
        setHaystack(candidate, {project.kunde, project.bezeichnung, project.auftragsNr}, 1);
        data->projectCandidates.append(std::move(candidate));
    }
    return data;
}

Index::Index(const QList<Project> &projects, const QList<History> &history, const QSet<QString> &excludedNumbers,
             const QSet<QString> &excludedKeys)
    : m_narrowing(std::make_shared<Narrowing>())
{
    std::shared_ptr<Data> data = projectsOnly(projects);
    data->history = history;
    const QList<History> &ownHistory = data->history;

    QHash<QString, const History *> historyByNumber;
    for (const History &h : ownHistory) {
        if (h.auftragsNr && !historyByNumber.contains(*h.auftragsNr))
            historyByNumber.insert(*h.auftragsNr, &h);
    }

    DayStarts days;
    QSet<QString> seen;
    data->candidates.reserve(data->projectCandidates.size() + ownHistory.size());
    for (const Candidate &projectCandidate : std::as_const(data->projectCandidates)) {
        const QString &nr = projectCandidate.project->auftragsNr;
        if (excludedNumbers.contains(nr) || seen.contains(nr))
            continue;
        seen.insert(nr);
        Candidate candidate = projectCandidate;
        candidate.history = historyByNumber.value(nr);
        candidate.recency = recency(candidate.project->zuletztGenutzt, candidate.history, days);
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
            candidate.nr = *h.auftragsNr;
            setHaystack(candidate, {h.kunde, h.bezeichnung, *h.auftragsNr}, 1);
        } else {
            candidate.free = true;
            setHaystack(candidate, {h.kunde, h.bezeichnung}, h.bezeichnung.isEmpty() ? 0 : 1);
        }
        candidate.recency = recency(std::nullopt, &h, days);
        data->candidates.append(std::move(candidate));
    }
    d = std::move(data);
}

QList<RankedSuggestion> Index::rank(const QStringList &words, int limit) const
{
    if (words.isEmpty() || limit <= 0 || !d)
        return {};
    const QList<Candidate> &candidates = d->candidates;

    std::vector<Scored> matches;
    matchPass(
        candidates.size(), words, m_narrowing->suggestions,
        [&](qsizetype i, bool fuzzy) {
            // The notes fallback is the same in both passes, so after a strict pass without any match only
            // the fuzzy word test can add matches.
            return fuzzy ? scoreTokens(words, candidates[i].haystack, candidates[i].title(), true)
                         : strictScore(candidates[i], words);
        },
        [&](qsizetype i, int score) {
            matches.push_back({i, score});
        });

    const auto before = [&](const Scored &a, const Scored &b) { return ranking(a, b, candidates); };
    const auto kept = matches.begin() + std::min<qsizetype>(limit, qsizetype(matches.size()));
    std::partial_sort(matches.begin(), kept, matches.end(), before);

    QList<RankedSuggestion> result;
    result.reserve(kept - matches.begin());
    for (auto it = matches.begin(); it != kept; ++it) {
        const Candidate &c = candidates[it->candidate];
        result.append({suggestionOf(c), highlightMatches(c.shownTitle(), words)});
    }
    return result;
}

qsizetype Index::projectMatchCount(const QStringList &words) const
{
    if (words.isEmpty() || !d)
        return 0;
    const QList<Candidate> &candidates = d->projectCandidates;
    qsizetype count = 0;
    matchPass(
        candidates.size(), words, m_narrowing->projects,
        [&](qsizetype i, bool fuzzy) {
            return scoreTokens(words, candidates[i].haystack, candidates[i].title(), fuzzy);
        },
        [&](qsizetype, int) { ++count; });
    return count;
}

} // namespace FuzzySearch
