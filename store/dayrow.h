// A task row (datum absent) or a day line (datum set), with the totals computed from it.
#pragma once

#include "store/records.h"

#include <QList>
#include <QString>

#include <optional>

struct DayRow
{
    QString id;
    QString taskId;
    std::optional<QString> datum;
    Texte texte;
    std::optional<qint64> planMinuten;
    bool erledigt = false;
    qint64 position = 0;
    qint64 doneSeconds = 0;
    std::optional<Instant> runningSince;
    std::optional<Instant> firstStart;

    // doneSeconds plus the running time up to `at`, cut toward zero and never below 0.
    qint64 seconds(Instant at) const { return secondsAt(doneSeconds, runningSince, at); }
    static qint64 secondsAt(qint64 doneSeconds, const std::optional<Instant> &runningSince, Instant at);
    bool isRunning() const { return runningSince.has_value(); }
    bool isOverPlan(Instant at) const;
    // "Kunde · P12345678", the number or the customer alone, or "Freie Zeile".
    QString title() const;

    // The id of the day line of the task on `datum` with these texts: the six values joined with U+001F, an
    // absent order number as the empty text.
    static QString rowID(const QString &datum, const QString &taskId, const Texte &texte);

    bool operator==(const DayRow &other) const = default;
};
