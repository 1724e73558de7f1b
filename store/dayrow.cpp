/*
 * Derives a row's elapsed seconds, plan check, title and id from its own values and the arguments;
 * the plan check counts a running start up to the given instant.
 */
#include "store/dayrow.h"

#include "store/saturating.h"

#include <chrono>

qint64 DayRow::secondsAt(qint64 doneSeconds, const std::optional<Instant> &runningSince, Instant at)
{
    if (!runningSince)
        return doneSeconds;
    // Cut toward zero; a start after `at` (a clock set back) never takes time away.
    const qint64 running = std::chrono::duration_cast<std::chrono::seconds>(at - *runningSince).count();
    return Saturating::add(doneSeconds, running < 1 ? 0 : running);
}

bool DayRow::isOverPlan(Instant at) const
{
    if (!planMinuten)
        return false;
    // Division drops the started minute: with a plan of 60, 3659 seconds give 60 and are not over,
    // 3660 give 61 and are.
    return *planMinuten < seconds(at) / 60;
}

QString DayRow::title() const
{
    if (texte.auftragsNr) {
        if (texte.kunde.isEmpty())
            return *texte.auftragsNr;
        return texte.kunde + QStringLiteral(" \u00B7 ") + *texte.auftragsNr;
    }
    if (texte.kunde.isEmpty())
        return QStringLiteral("Freie Zeile");
    return texte.kunde;
}

QString DayRow::rowID(const QString &datum, const QString &taskId, const Texte &texte)
{
    // Keeps neighbouring texts apart, so "ab" then "c" differs from "a" then "bc".
    const QChar separator(0x1F);
    return datum + separator + taskId + separator + texte.auftragsNr.value_or(QString()) + separator + texte.kunde +
           separator + texte.projekt + separator + texte.aufgabe;
}
