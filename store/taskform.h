// The editable task form behind the panel's cards and the entries window's edit card.
#pragma once

#include "store/records.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

struct TaskForm
{
    enum class Field
    {
        date,
        time,
        nr,
        kunde,
        projekt,
        aufgabe,
        plan
    };
    friend size_t qHash(Field field, size_t seed = 0) noexcept { return ::qHash(int(field), seed); }

    struct Result
    {
        Texte texte;
        std::optional<qint64> planMinuten;
        std::optional<qint64> minutes;
    };

    QString nr;
    QString kunde;
    QString projekt;
    QString aufgabe;
    QString plan;
    QString time;
    QString date;
    QSet<Field> invalid;

    TaskForm() = default;
    // Prefills the texts, the plan as "H:MM" and the worked time as "H:MM" (signed, cut to whole minutes).
    TaskForm(const Texte &texte, std::optional<qint64> planMinuten, std::optional<qint64> seconds);

    // Completes the form from the first project whose order number matches the typed one.
    void applyProject(const QList<Project> &projects);
    // Rebuilds `invalid`; nothing when a field is invalid.
    std::optional<Result> validate(bool requireTime, bool checkPlan);

    // The worked time in minutes. A time left exactly as prefilled reads back as the prefilled minutes,
    // so a negative total ("-0:30") is never read as positive.
    std::optional<qint64> timeMinutes() const;
    // The 15-minute steps: the time (0 when unreadable) plus `deltaMinutes`, not below 0, flag removed.
    void stepTime(qint64 deltaMinutes);

    // Texts and flags only; what the form was prefilled with is not compared.
    bool operator==(const TaskForm &other) const;

private:
    QString m_prefilledTime;
    std::optional<qint64> m_prefilledMinutes;
};
