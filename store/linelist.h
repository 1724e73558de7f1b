// A list of day lines kept as places in the days they belong to: a search over years of history finds its lines
// without copying them, and a line becomes a DayRow (with its id, texts and task fields) only when asked for.
#pragma once

#include "store/dayrow.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class LineList
{
public:
    // What a day line takes from its task; a line of a task that no longer exists counts as done, without plan,
    // at position 0.
    struct TaskFields
    {
        std::optional<qint64> planMinuten;
        bool erledigt = true;
        qint64 position = 0;
    };

    // A day line without what it shares with others: its task and its texts are numbered, and whether it runs is
    // kept apart, as few lines do.
    struct Line
    {
        qint64 doneSeconds = 0;
        Instant firstStart;
        quint32 task = 0;  // in TaskIds
        quint32 group = 0; // its texts in Texts
    };

    // One day's lines, by first start. Never changed once made: lists hold it for as long as they live.
    struct Day
    {
        QString datum;
        std::vector<Line> lines;
        std::vector<std::pair<quint32, Instant>> running; // the start of each running line, by its place

        std::optional<Instant> runningSince(quint32 place) const;
    };

    // The texts of the groups and the ids of the tasks, numbered. Each only ever grows while lists share it, so a
    // number stays what it is.
    using Texts = std::vector<Texte>;
    using TaskIds = std::vector<QString>;
    // By task number; a number past the end is a task that no longer exists.
    using Tasks = std::vector<TaskFields>;

    // A run of lines of one day: [begin, end).
    struct Span
    {
        QString datum;
        qsizetype begin = 0;
        qsizetype end = 0;
    };

    LineList() = default;
    LineList(std::shared_ptr<const Texts> texts, std::shared_ptr<const TaskIds> taskIds,
             std::shared_ptr<const Tasks> tasks);

    // Appends all lines of `day`, or those that `keep(line)` accepts.
    void appendAll(const std::shared_ptr<const Day> &day);
    template <class Keep> void appendWhere(const std::shared_ptr<const Day> &day, Keep &&keep)
    {
        const qsizetype begin = size();
        quint32 place = 0;
        for (const Line &line : day->lines) {
            if (keep(line))
                take(line, place);
            ++place;
        }
        if (size() > begin)
            m_parts.push_back({day, begin, !day->running.empty()});
    }
    // Keeps the first `size` lines.
    void truncate(qsizetype size);

    qsizetype size() const { return qsizetype(m_places.size()); }
    bool isEmpty() const { return m_places.empty(); }
    DayRow at(qsizetype i) const;
    DayRow operator[](qsizetype i) const { return at(i); }

    // Without making the row.
    const Texte &texte(qsizetype i) const;
    qint64 seconds(qsizetype i, Instant at) const;

    qsizetype spanCount() const { return qsizetype(m_parts.size()); }
    Span span(qsizetype k) const;
    // The span of the line at `i`.
    qsizetype spanOf(qsizetype i) const { return partOf(i); }

    // For each span, how many lines it has and how many of them have texts that pass `test`. The answers are kept
    // in `verdicts` per set of texts, for the next lists over the same texts: after the first list, a list of years
    // reads no texts at all.
    struct Count
    {
        qsizetype lines = 0;
        qsizetype passing = 0;
    };
    struct Verdicts
    {
        std::shared_ptr<const Texts> texts;
        std::vector<signed char> passes; // by group; -1: not asked yet
    };
    std::vector<Count> countPerSpan(const std::function<bool(const Texte &)> &test, Verdicts &verdicts) const;

    // The place of the first line whose id is `id`, or -1.
    qsizetype indexOf(const QString &id) const;

    // The sums of the lines' seconds at `at`: as worked, and each raised to the billing increment first.
    struct Totals
    {
        qint64 totalSeconds = 0;
        qint64 billedSeconds = 0;
    };
    Totals totals(Instant at, qint64 taktMinuten) const;

    QList<DayRow> toList() const;

private:
    struct Part
    {
        std::shared_ptr<const Day> day;
        qsizetype begin = 0;  // of its lines in m_places
        bool running = false; // some line of the day runs
    };

    void take(const Line &line, quint32 place)
    {
        m_places.push_back(place);
        m_groups.push_back(line.group);
        m_doneSeconds.push_back(line.doneSeconds);
    }

    qsizetype partOf(qsizetype i) const;
    const Part &partAt(qsizetype i) const { return m_parts[size_t(partOf(i))]; }
    qsizetype partEnd(qsizetype k) const;

    std::shared_ptr<const Texts> m_texts;
    std::shared_ptr<const TaskIds> m_taskIds;
    std::shared_ptr<const Tasks> m_tasks;
    std::vector<Part> m_parts;
    std::vector<quint32> m_places; // of each line: its place in its day
    // Of each line too, side by side: the counts and totals over years of lines read them without visiting the days.
    std::vector<quint32> m_groups;
    std::vector<qint64> m_doneSeconds;
    mutable qsizetype m_lastPart = 0; // lines are mostly asked for in order
};
