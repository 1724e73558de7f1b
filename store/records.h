// The record types stored in the database and passed around the whole application.
#pragma once

#include "store/instant.h"

#include <QHash>
#include <QString>

#include <optional>

// Texts are kept in Unicode normal form C, so in-memory and SQL comparisons agree.
struct Texte
{
    std::optional<QString> auftragsNr;
    QString kunde;
    QString projekt;
    QString aufgabe;

    Texte trimmed() const;
    bool operator==(const Texte &other) const = default;
};
size_t qHash(const Texte &texte, size_t seed = 0);

struct Project
{
    QString auftragsNr;
    QString bezeichnung;
    QString kunde;
    std::optional<Instant> zuletztGenutzt;
    bool imExport = false;

    bool operator==(const Project &other) const = default;
};

struct Aufgabe
{
    QString id;
    std::optional<QString> auftragsNr;
    QString kunde;
    QString projekt;
    QString aufgabe;
    std::optional<qint64> planMinuten;
    qint64 position = 0;
    bool erledigt = false;
    Instant angelegt;
    std::optional<Instant> erledigtAm;

    Texte texte() const { return {auftragsNr, kunde, projekt, aufgabe}; }
    void setTexte(const Texte &texte);
    bool operator==(const Aufgabe &other) const = default;
};

struct TimeEntry
{
    std::optional<qint64> id;
    QString taskId;
    QString datum;
    Instant start;
    std::optional<Instant> ende;
    bool manuell = false;
    std::optional<Instant> heartbeat;
    std::optional<QString> auftragsNr;
    QString kunde;
    QString projekt;
    QString aufgabe;

    // Whole seconds, rounded towards negative infinity; a running entry is measured at `at`.
    qint64 seconds(Instant at) const;
    Texte texte() const { return {auftragsNr, kunde, projekt, aufgabe}; }
    void setTexte(const Texte &texte);
    bool operator==(const TimeEntry &other) const = default;
};
