// Writes years of made-up but lifelike working time into a database, the same for the same seed: a project
// list imported through "Projekte.txt", tasks opened and closed over time (a few new ones a day, so the history
// holds as many entries as real use leaves), 6 to 12 day lines on every working day, corrections (some
// negative), evenings split at midnight and one task running now.
#pragma once

#include "store/instant.h"

#include <QString>

class AppDatabase;

class HistoryGenerator
{
public:
    struct Summary
    {
        qint64 projects = 0;
        qint64 workingDays = 0;
        qint64 tasks = 0;
        qint64 openTasks = 0;
        qint64 entries = 0;
        qint64 corrections = 0;
        qint64 negativeCorrections = 0;
        qint64 midnightPieces = 0;
    };

    HistoryGenerator(quint32 seed, int years, int projects, Instant now);

    // Writes "Projekte.txt" into `folder`, imports it into `db`, then writes the tasks and entries in one
    // write block. Throws what the import or the database throws.
    Summary fill(const QString &folder, AppDatabase &db) const;

private:
    quint32 m_seed;
    int m_years;
    int m_projects;
    Instant m_now;
};
