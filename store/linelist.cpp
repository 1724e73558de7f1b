/*
 * Gives access by index to lines that stay in their shared days. m_places, m_groups and
 * m_doneSeconds have one element per line and must grow and shrink together, while m_parts cuts
 * them into runs of one day each. Looking up a line goes from its index to its part, from there by
 * its place to the line in the day, and by number to texts and task. Counts and totals instead
 * walk the flat vectors part by part.
 */
#include "store/linelist.h"

#include "store/billing.h"
#include "store/entryquery.h"
#include "store/saturating.h"

#include <algorithm>

std::optional<Instant> LineList::Day::runningSince(quint32 place) const
{
    for (const auto &[at, start] : running) {
        if (at == place)
            return start;
    }
    return std::nullopt;
}

LineList::LineList(std::shared_ptr<const Texts> texts, std::shared_ptr<const TaskIds> taskIds,
                   std::shared_ptr<const Tasks> tasks)
    : m_texts(std::move(texts)), m_taskIds(std::move(taskIds)), m_tasks(std::move(tasks))
{}

void LineList::appendAll(const std::shared_ptr<const Day> &day)
{
    // A part without lines would begin where the next one does, and each span is meant to hold at
    // least one line.
    if (day->lines.empty())
        return;
    // size() has to be read before take() adds lines, as it is where the part begins.
    m_parts.push_back({day, size(), !day->running.empty()});
    for (quint32 place = 0; place < quint32(day->lines.size()); ++place)
        take(day->lines[place], place);
}

void LineList::truncate(qsizetype size)
{
    if (size >= this->size())
        return;
    // A negative size empties the list.
    m_places.resize(size_t(std::max<qsizetype>(size, 0)));
    m_groups.resize(m_places.size());
    m_doneSeconds.resize(m_places.size());
    // size() is already the new length here. The last part kept needs no change, since its end is
    // not stored but follows from size().
    while (!m_parts.empty() && m_parts.back().begin >= this->size())
        m_parts.pop_back();
    m_lastPart = 0;
}

qsizetype LineList::partOf(qsizetype i) const
{
    // Tries the part of the last lookup first, which spares the search when lines are asked for in
    // order. Const lookups write m_lastPart too, so threads sharing one list need a lock.
    if (m_lastPart < spanCount() && m_parts[size_t(m_lastPart)].begin <= i && i < partEnd(m_lastPart))
        return m_lastPart;
    // Finds the first part that begins after i; the one before it holds i. With parts beginning at
    // 0, 5 and 9, index 6 finds the third and gives part 1. i must be a valid index.
    const auto after = std::upper_bound(m_parts.begin(), m_parts.end(), i,
                                        [](qsizetype index, const Part &part) { return index < part.begin; });
    m_lastPart = qsizetype(after - m_parts.begin()) - 1;
    return m_lastPart;
}

qsizetype LineList::partEnd(qsizetype k) const
{
    return k + 1 < spanCount() ? m_parts[size_t(k + 1)].begin : size();
}

const Texte &LineList::texte(qsizetype i) const
{
    return (*m_texts)[m_groups[size_t(i)]];
}

qint64 LineList::seconds(qsizetype i, Instant at) const
{
    const Part &part = partAt(i);
    const qint64 done = m_doneSeconds[size_t(i)];
    // A day with a running line can also hold finished ones; for those runningSince() gives
    // nothing.
    return part.running ? DayRow::secondsAt(done, part.day->runningSince(m_places[size_t(i)]), at) : done;
}

DayRow LineList::at(qsizetype i) const
{
    const Part &part = partAt(i);
    const quint32 place = m_places[size_t(i)];
    const Line &l = part.day->lines[place];
    const Texte &texte = (*m_texts)[l.group];
    const QString &taskId = (*m_taskIds)[l.task];
    // m_tasks may be shorter than m_taskIds: a task number past its end still has its id but takes
    // the default fields.
    const TaskFields fields = l.task < m_tasks->size() ? (*m_tasks)[l.task] : TaskFields();
    return {.id = DayRow::rowID(part.day->datum, taskId, texte),
            .taskId = taskId,
            .datum = part.day->datum,
            .texte = texte,
            .planMinuten = fields.planMinuten,
            .erledigt = fields.erledigt,
            .position = fields.position,
            .doneSeconds = l.doneSeconds,
            .runningSince = part.day->runningSince(place),
            .firstStart = l.firstStart};
}

LineList::Span LineList::span(qsizetype k) const
{
    return {m_parts[size_t(k)].day->datum, m_parts[size_t(k)].begin, partEnd(k)};
}

std::vector<LineList::Count> LineList::countPerSpan(const std::function<bool(const Texte &)> &test,
                                                    Verdicts &verdicts) const
{
    std::vector<Count> counts(static_cast<size_t>(spanCount()));
    // A default-made list has no texts to read, and no spans either unless lines were appended.
    if (!m_texts)
        return counts;
    // Numbers name the same texts for as long as the texts are shared; other texts start over.
    if (verdicts.texts != m_texts) {
        // Holding the pointer keeps these texts alive, so other texts cannot turn up at the same
        // address and pass for them. The test itself is not remembered: another test needs its own
        // Verdicts.
        verdicts.texts = m_texts;
        verdicts.passes.clear();
    }
    // Keeps the answers already known and marks groups added since as not asked yet.
    verdicts.passes.resize(m_texts->size(), -1);
    signed char *passing = verdicts.passes.data();
    const quint32 *groups = m_groups.data();
    for (qsizetype k = 0; k < spanCount(); ++k) {
        const qsizetype begin = m_parts[size_t(k)].begin, end = partEnd(k);
        qsizetype passed = 0;
        for (qsizetype i = begin; i < end; ++i) {
            const quint32 group = groups[i];
            if (passing[group] < 0)
                passing[group] = test((*m_texts)[group]) ? 1 : 0;
            // The verdict is 0 or 1 by now, so it can be added as a count.
            passed += passing[group];
        }
        counts[size_t(k)] = {end - begin, passed};
    }
    return counts;
}

qsizetype LineList::indexOf(const QString &id) const
{
    // An id begins with its line's day: only the lines of that day are asked for theirs.
    const QStringView datum = QStringView(id).first(std::max<qsizetype>(id.indexOf(QChar(0x1F)), 0));
    // All spans are tried, as nothing here orders the days or keeps a day from being appended
    // twice.
    for (qsizetype k = 0; k < spanCount(); ++k) {
        const Part &part = m_parts[size_t(k)];
        if (part.day->datum != datum)
            continue;
        for (qsizetype i = part.begin; i < partEnd(k); ++i) {
            const quint32 place = m_places[size_t(i)];
            const Line &l = part.day->lines[place];
            if (DayRow::rowID(part.day->datum, (*m_taskIds)[l.task], (*m_texts)[l.group]) == id)
                return i;
        }
    }
    return -1;
}

LineList::Totals LineList::totals(Instant at, qint64 taktMinuten) const
{
    // One walk for both: the footer asks for them together after every key.
    Totals sum;
    const qint64 *done = m_doneSeconds.data();
    for (qsizetype k = 0; k < spanCount(); ++k) {
        const Part &part = m_parts[size_t(k)];
        const qsizetype end = partEnd(k);
        for (qsizetype i = part.begin; i < end; ++i) {
            // Most days have no running line: their seconds are as done.
            const qint64 seconds =
                !part.running ? done[i] : DayRow::secondsAt(done[i], part.day->runningSince(m_places[size_t(i)]), at);
            sum.totalSeconds = Saturating::add(sum.totalSeconds, seconds);
            // Rounding comes before summing: with an increment of 15 minutes, two lines of 5
            // minutes bill 30 minutes, not the 15 their sum would give.
            sum.billedSeconds = Saturating::add(sum.billedSeconds, roundUpToTakt(seconds, taktMinuten));
        }
    }
    return sum;
}

QList<DayRow> LineList::toList() const
{
    QList<DayRow> rows;
    rows.reserve(size());
    // Going in order lets partOf() answer from its remembered part, with a search only where a new
    // part begins.
    for (qsizetype i = 0; i < size(); ++i)
        rows.append(at(i));
    return rows;
}
