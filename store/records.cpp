/*
 * Cleans, hashes and copies the four texts that tasks and time entries share, and measures how
 * long an entry lasts.
 */
#include "store/records.h"

namespace {

// NFC first, so a trailing combining mark cannot hide a blank; QString::trimmed() strips exactly
// Zs, Zl, Zp, U+0009..U+000D and U+0085.
QString clean(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C).trimmed();
}

// A template, because the two records have the same four fields but no common base.
template <class Record> void assignTexte(Record &record, const Texte &texte)
{
    record.auftragsNr = texte.auftragsNr;
    record.kunde = texte.kunde;
    record.projekt = texte.projekt;
    record.aufgabe = texte.aufgabe;
}

} // namespace

Texte Texte::trimmed() const
{
    Texte result;
    const QString nr = auftragsNr ? clean(*auftragsNr) : QString();
    // A number of blanks alone becomes no number, so both compare equal after trimming.
    if (!nr.isEmpty())
        result.auftragsNr = nr;
    result.kunde = clean(kunde);
    result.projekt = clean(projekt);
    result.aufgabe = clean(aufgabe);
    return result;
}

size_t qHash(const Texte &texte, size_t seed)
{
    // An absent number and an empty one are unequal, but value_or() makes them the same text;
    // has_value() keeps their hashes apart.
    return qHashMulti(seed, texte.auftragsNr.has_value(), texte.auftragsNr.value_or(QString()), texte.kunde,
                      texte.projekt, texte.aufgabe);
}

void Aufgabe::setTexte(const Texte &texte)
{
    assignTexte(*this, texte);
}

void TimeEntry::setTexte(const Texte &texte)
{
    assignTexte(*this, texte);
}

qint64 TimeEntry::seconds(Instant at) const
{
    const Instant end = ende.value_or(at);
    const qint64 micros = (end - start).count();
    // Floor division: -90.5 s counts -91.
    qint64 whole = micros / 1000000;
    // Division cuts towards zero: -90500000 gives -90 with a negative remainder, so one more is
    // taken off; -90000000 leaves no remainder and stays -90.
    if (micros % 1000000 < 0)
        --whole;
    return whole;
}
