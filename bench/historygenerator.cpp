/*
 * Builds an invented work history of projects, tasks and time entries that ends at a given
 * instant, and stores it in an app database. HistoryGenerator::fill drives it: Generator::run
 * first makes everything in memory, then the project list goes out as a file and comes back
 * through the importer, and Generator::write inserts tasks and entries. The import has to come
 * before write, whose last step updates project rows. Random choices draw on one seeded generator,
 * so adding, dropping or moving a single draw changes everything after it.
 */
#include "bench/historygenerator.h"

#include "store/appdatabase.h"
#include "store/dayformatter.h"
#include "store/projectimport.h"
#include "store/records.h"
#include "store/sqlvalues.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

using namespace std::chrono;
using namespace Qt::StringLiterals;

namespace {

// Length and order of these lists are part of the result: any() picks by index, so one more name
// gives a different history for the same seed.
const QStringList surnames{
    u"Müller"_s,   u"Schmidt"_s,  u"Schneider"_s, u"Fischer"_s, u"Weber"_s,   u"Meyer"_s,      u"Wagner"_s,
    u"Becker"_s,   u"Schulz"_s,   u"Hoffmann"_s,  u"Schäfer"_s, u"Koch"_s,    u"Bauer"_s,      u"Richter"_s,
    u"Klein"_s,    u"Wolf"_s,     u"Schröder"_s,  u"Neumann"_s, u"Schwarz"_s, u"Zimmermann"_s, u"Braun"_s,
    u"Krüger"_s,   u"Hartmann"_s, u"Lange"_s,     u"Werner"_s,  u"Krause"_s,  u"Lehmann"_s,    u"Köhler"_s,
    u"Herrmann"_s, u"König"_s,    u"Walter"_s,    u"Huber"_s,   u"Kaiser"_s,  u"Fuchs"_s,      u"Peters"_s,
    u"Scholz"_s,   u"Möller"_s,   u"Weiß"_s,      u"Jung"_s,    u"Hahn"_s,    u"Vogel"_s,      u"Keller"_s,
    u"Günther"_s,  u"Berger"_s,   u"Winkler"_s,   u"Roth"_s,    u"Lorenz"_s,  u"Baumann"_s,    u"Albrecht"_s,
    u"Schuster"_s, u"Böhm"_s,     u"Winter"_s,    u"Krämer"_s,  u"Jäger"_s,   u"Sommer"_s,     u"Groß"_s};
const QStringList places{u"München"_s,    u"Köln"_s,     u"Düsseldorf"_s, u"Würzburg"_s, u"Lübeck"_s,
                         u"Göttingen"_s,  u"Nürnberg"_s, u"Essen"_s,      u"Görlitz"_s,  u"Fürth"_s,
                         u"Regensburg"_s, u"Gießen"_s,   u"Bad Tölz"_s,   u"Passau"_s,   u"Osnabrück"_s};
// Each form holds either %1 for a surname or %2 for a place, not both.
const QStringList customerForms{u"%1 GmbH"_s,          u"%1 & Söhne"_s,     u"%1 Bau AG"_s,     u"Stadtwerke %2"_s,
                                u"Gemeinde %2"_s,      u"%1 Haustechnik"_s, u"%1 IT-Service"_s, u"Bäckerei %1"_s,
                                u"Ingenieurbüro %1"_s, u"Wohnbau %2 eG"_s,  u"%1 Logistik KG"_s};
const QStringList actions{u"Neubau"_s,  u"Umbau"_s,       u"Wartung"_s, u"Sanierung"_s,      u"Beratung"_s,
                          u"Planung"_s, u"Erweiterung"_s, u"Prüfung"_s, u"Modernisierung"_s, u"Instandhaltung"_s};
const QStringList objects{u"Halle"_s,         u"Bürogebäude"_s,    u"Grundschule"_s, u"Kita"_s,
                          u"Straßenbrücke"_s, u"Rechenzentrum"_s,  u"Lager"_s,       u"Klärwerk"_s,
                          u"Sporthalle"_s,    u"Rathaus"_s,        u"Netzwerk"_s,    u"Website"_s,
                          u"ERP-System"_s,    u"Heizungsanlage"_s, u"Dachstuhl"_s,   u"Außenanlagen"_s};
const QStringList activities{u"Angebot erstellen"_s,
                             u"Bauleitung"_s,
                             u"Abstimmung mit dem Kunden"_s,
                             u"Dokumentation"_s,
                             u"Fehleranalyse"_s,
                             u"Aufmaß"_s,
                             u"Rechnung prüfen"_s,
                             u"Ausschreibung"_s,
                             u"Besprechung vor Ort"_s,
                             u"Planung Elektrik"_s,
                             u"Statik prüfen"_s,
                             u"Übergabe"_s,
                             u"Nachtrag"_s,
                             u"Mängelliste"_s,
                             u"Baustellenbegehung"_s,
                             u"Protokoll schreiben"_s,
                             u"Kostenschätzung"_s,
                             u"Konzept"_s,
                             u"Entwurf"_s,
                             u"Ausführungsplanung"_s};
const QStringList freeProjects{
    u"Teammeeting"_s, u"Weiterbildung"_s, u"Verwaltung"_s, u"Support"_s, u"Messe"_s, u"Akquise"_s, u""_s};
const QStringList freeCustomers{u""_s, u"Intern"_s, u"Vertrieb"_s, u"IT"_s};

// A task as it stands at the end of the run. Entries point to it by its index in m_tasks, not by
// id.
struct Task
{
    QString id;
    // The current texts. A rename changes them here, while entries already made keep their own
    // copy.
    Texte texte;
    std::optional<qint64> planMinuten;
    qint64 position = 0;
    Instant angelegt;
    // Set when the task leaves m_open; write() derives the erledigt column from whether it has a
    // value.
    std::optional<Instant> erledigtAm;
    // Index of the last working day on which the task stays open, so weekends and weeks off don't
    // count. A draw of 0.5 in newTask gives -ln(0.5) * 4 = 2.77, so two more working days.
    qsizetype lastDay = 0;
    std::optional<Instant> lastEnd;
};

// One line of time, either timed or a manual correction. In a correction ende may lie before
// start, which takes time away.
struct Entry
{
    qsizetype task = 0;
    // The day the time counts for. A correction made days later keeps the day it corrects, so this
    // can differ from the date of start.
    QString datum;
    Instant start;
    // Empty only for the entry still running at m_now.
    std::optional<Instant> ende;
    bool manuell = false;
    std::optional<Instant> heartbeat;
    Texte texte;
};

// Holds the whole history in memory. run() is to be called once and first; projectFile() and
// write() only read what it left behind.
class Generator
{
public:
    Generator(quint32 seed, int years, int projects, Instant now)
        : m_random(seed), m_years(years), m_listed(projects), m_now(now)
    {}

    void run(HistoryGenerator::Summary &summary);
    QByteArray projectFile() const;
    void write(SQLite::Database &db) const;

private:
    // Both ends are included: pick(0, 39) can give 0 as well as 39.
    int pick(int low, int high) { return low + int(m_random.bounded(high - low + 1)); }
    bool chance(double p) { return m_random.generateDouble() < p; }
    // The list must not be empty. The result refers into the list, so it lives no longer than the
    // list does.
    template <class T> const T &any(const QList<T> &list) { return list[m_random.bounded(int(list.size()))]; }

    void makeProjects();
    qsizetype newTask(qsizetype day, Instant at);
    Texte taskTexts(qsizetype day, qsizetype days);
    void workDay(qsizetype day, qsizetype days, QDate date, HistoryGenerator::Summary &summary);
    void addEntry(qsizetype task, const QString &datum, Instant start, std::optional<Instant> ende, bool manuell);

    QRandomGenerator m_random;
    int m_years;
    int m_listed;
    Instant m_now;
    QStringList m_customers;
    QList<Project> m_projects; // oldest first; the last m_listed of them are in the list file
    std::vector<Task> m_tasks;
    // Indices into m_tasks of the tasks not yet done. They stay valid because tasks are only
    // appended, whereas pointers would break when the vector grows.
    std::vector<qsizetype> m_open;
    std::vector<Entry> m_entries;
    // The end of the latest timed entry so far.
    Instant m_busyUntil;
    qint64 m_position = 0;
};

void Generator::makeProjects()
{
    // Every round draws a form, a surname and a place, though the form uses just one of the two
    // names. The same customer can come up twice.
    for (int i = 0; i < 180; ++i)
        m_customers.append(QString(any(customerForms)).replace(u"%1"_s, any(surnames)).replace(u"%2"_s, any(places)));
    // Some old projects are no longer in the list but still in the history.
    const int total = m_listed + m_listed / 8;
    // With 800 listed projects total is 900, and indices 0 to 99 are the old ones that projectFile
    // leaves out.
    for (int i = 0; i < total; ++i) {
        Project project;
        // Each project has its own range of 40 numbers, 21000000 to 21000039 for the first and
        // 21000040 to 21000079 for the second, so numbers are unique and rise with the index.
        project.auftragsNr = u"P%1"_s.arg(21000000 + i * 40 + pick(0, 39));
        // One draw per statement: the order of operands is not fixed, the order of draws must be.
        project.bezeichnung = any(actions);
        project.bezeichnung += u' ' + any(objects);
        if (chance(0.5))
            project.bezeichnung += u' ' + any(places);
        if (chance(0.2))
            project.bezeichnung += u" BA "_s + QString::number(pick(1, 9));
        // A few customers hold many projects.
        const double u = m_random.generateDouble();
        // The power pushes draws towards the front: 0.5 becomes 0.177, times 180 is 31, so half of
        // all projects go to the first 32 customers. The draw stays below 1, which keeps the index
        // in range.
        project.kunde = m_customers[int(std::pow(u, 2.5) * m_customers.size())];
        m_projects.append(project);
    }
}

// Chooses among three sources: a free line without an order number, the project of a recent task,
// or a project near the current point in time. The new task is already in m_tasks when this runs.
Texte Generator::taskTexts(qsizetype day, qsizetype days)
{
    Texte texte;
    texte.aufgabe = any(activities);
    if (chance(0.15))
        texte.aufgabe += u" Ticket #"_s + QString::number(pick(1000, 99999));
    if (chance(0.15)) {
        // Free lines: internal work, or a customer's work without an order number yet.
        texte.kunde = chance(0.4) ? any(freeCustomers) : any(m_customers);
        texte.projekt = any(freeProjects);
        if (chance(0.4))
            texte.projekt = any(actions) + u' ' + any(objects);
        return texte;
    }
    const Project *project = nullptr;
    if (chance(0.3) && m_tasks.size() > 10) {
        // Back to a customer of recent weeks.
        const qsizetype recent = std::min<qsizetype>(60, m_tasks.size());
        // A draw of 0 hits the task just added, whose texts are still unset. It has no order
        // number, so it falls through to new work, as does an earlier free line.
        const Task &earlier = m_tasks[m_tasks.size() - 1 - m_random.bounded(int(recent))];
        if (earlier.texte.auftragsNr) {
            texte.auftragsNr = earlier.texte.auftragsNr;
            texte.kunde = earlier.texte.kunde;
            texte.projekt = earlier.texte.projekt;
            return texte;
        }
    }
    // New work comes mostly from projects numbered around the time.
    const qsizetype frontier = m_projects.size() * (day + 1) / days;
    // An exponential distance with a mean of 150 projects. The logarithm never sees 0, as the draw
    // is below 1. A draw of 0.5 gives 103.
    const qsizetype back = qsizetype(-std::log(1.0 - m_random.generateDouble()) * 150.0);
    // On day index 499 of 1000 with 900 projects the frontier is 450, and a distance of 103 picks
    // index 346. Early days often reach back past the start and are clamped to the oldest project.
    // At least one project must exist.
    project = &m_projects[std::clamp<qsizetype>(frontier - 1 - back, 0, m_projects.size() - 1)];
    texte.auftragsNr = project->auftragsNr;
    texte.kunde = project->kunde;
    texte.projekt = project->bezeichnung;
    return texte;
}

// Adds an open task without texts and returns its index; the caller fills the texts in afterwards.
qsizetype Generator::newTask(qsizetype day, Instant at)
{
    Task task;
    // The id is made from m_random instead of QUuid::createUuid, so that it follows from the seed
    // like the rest.
    QByteArray bytes(16, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(m_random.bounded(256));
    // These two bytes carry the UUID version 4 and variant bits: 0x9c becomes 0x4c here, and 0xff
    // in byte 8 becomes 0xbf.
    bytes[6] = char((bytes[6] & 0x0f) | 0x40);
    bytes[8] = char((bytes[8] & 0x3f) | 0x80);
    task.id = QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces).toUpper();
    task.position = ++m_position;
    task.angelegt = at;
    if (chance(0.2))
        task.planMinuten = QList<qint64>{60, 120, 240, 480, 960}[m_random.bounded(5)];
    // Most tasks are done within a few weeks, a few run for a year.
    task.lastDay = day + (chance(0.01) ? pick(60, 250) : qsizetype(-std::log(1.0 - m_random.generateDouble()) * 4.0));
    m_tasks.push_back(task);
    m_open.push_back(m_tasks.size() - 1);
    return m_tasks.size() - 1;
}

void Generator::addEntry(qsizetype task, const QString &datum, Instant start, std::optional<Instant> ende, bool manuell)
{
    Entry entry;
    entry.task = task;
    entry.datum = datum;
    entry.start = start;
    entry.ende = ende;
    entry.manuell = manuell;
    // The heartbeat trails the end by up to 14 seconds, or now by 7 while running. The maximum
    // keeps it from falling before the start of a very short entry.
    if (!manuell)
        entry.heartbeat = std::max(start, ende ? *ende - seconds(pick(0, 14)) : m_now - seconds(7));
    entry.texte = m_tasks[task].texte;
    m_entries.push_back(entry);
    // Corrections and the running entry leave these marks alone, so a task's completion time and
    // m_busyUntil rest on finished timed work only.
    if (!manuell && ende) {
        m_tasks[task].lastEnd = std::max(m_tasks[task].lastEnd.value_or(*ende), *ende);
        m_busyUntil = std::max(m_busyUntil, *ende);
    }
}

// Makes one day in order: close finished tasks, refill the open list, lay out timed work, then add
// corrections and perhaps a late evening. Days must come in ascending order, since open tasks and
// m_busyUntil carry over from one to the next.
void Generator::workDay(qsizetype day, qsizetype days, QDate date, HistoryGenerator::Summary &summary)
{
    const Instant midnight = dayFormatter::startOfDay(date);
    const QString datum = dayFormatter::format(date);
    const bool today = day == days - 1;

    // Done tasks leave the list in the morning.
    std::erase_if(m_open, [&](qsizetype t) {
        if (m_tasks[t].lastDay >= day)
            return false;
        // A task never worked on counts as done at the moment it was created.
        m_tasks[t].erledigtAm = m_tasks[t].lastEnd.value_or(m_tasks[t].angelegt);
        return true;
    });
    const int wanted = pick(16, 24);
    // A short list is filled exactly to wanted, say from 18 to 20. Only a list already full on
    // entry reaches the chance, and it then gets one more task at most.
    while (int(m_open.size()) < wanted || chance(0.3)) {
        const qsizetype t = newTask(day, std::min(midnight + minutes(pick(7 * 60, 9 * 60)), m_now));
        m_tasks[t].texte = taskTexts(day, days);
        if (int(m_open.size()) >= wanted)
            break;
    }

    // Today's lines: 6 to 12 tasks, each worked on 1 to 3 times, interleaved.
    std::vector<qsizetype> chosen = m_open;
    // A shuffle written out by hand, because std::shuffle leaves its use of the generator to the
    // library and could order things differently elsewhere.
    for (qsizetype i = qsizetype(chosen.size()) - 1; i > 0; --i)
        std::swap(chosen[i], chosen[m_random.bounded(int(i + 1))]);
    // This only ever shortens the list, as at least 16 tasks are open here. Growing it would add
    // index 0, a task that may be long done.
    chosen.resize(today ? 4 : pick(6, 12));
    std::vector<qsizetype> pieces;
    for (const qsizetype t : chosen) {
        if (chance(0.01)) // renamed in the panel; later lines carry the new text
            m_tasks[t].texte.aufgabe = any(activities) + u" (überarbeitet)"_s;
        // The chained chances work out to 30% once, 35% twice, 21% three times and 14% four times.
        const int times = chance(0.3) ? 1 : chance(0.5) ? 2 : chance(0.6) ? 3 : 4;
        for (int i = 0; i < times; ++i)
            pieces.push_back(t);
    }
    for (qsizetype i = qsizetype(pieces.size()) - 1; i > 0; --i)
        std::swap(pieces[i], pieces[m_random.bounded(int(i + 1))]);

    std::vector<double> weights;
    double sum = 0;
    for (size_t i = 0; i < pieces.size(); ++i)
        sum += weights.emplace_back(0.3 + 1.4 * m_random.generateDouble());
    const double workSeconds = (7.0 + 2.5 * m_random.generateDouble()) * 3600.0;
    Instant at = midnight + minutes(pick(7 * 60 + 15, 8 * 60 + 45));
    at += seconds(pick(0, 59));
    // Before the usual start of work the day began early: between the last work and now.
    if (today && at >= m_now) {
        // With now at 06:00 work starts at 03:00; if the evening before ran until 01:00, it starts
        // at 03:30 and doesn't overlap that piece.
        const Instant since = std::max(midnight, m_busyUntil);
        at = since + (m_now - since) / 2;
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Each piece gets its share of the working time: weight 1.0 out of a sum of 20 takes 24
        // minutes of 8 hours. Pauses come on top.
        const Instant end = at + seconds(qint64(workSeconds * weights[i] / sum));
        if (today && end >= m_now) {
            // Running now; when now falls into a pause, since now.
            addEntry(pieces[i], datum, std::min(at, m_now), std::nullopt, false);
            // Pieces after the running one would lie in the future and are dropped. If all pieces
            // end before now, nothing is running.
            break;
        }
        addEntry(pieces[i], datum, at, end, false);
        at = end + (chance(0.6) ? seconds(0) : seconds(pick(60, 900)));
        if (i == pieces.size() / 2)
            at += minutes(pick(30, 60)); // lunch
    }
    if (today)
        return;

    // A correction now and then, made the same evening or a few days later; some take time away.
    for (const qsizetype t : chosen) {
        if (!chance(0.04))
            continue;
        // For a correction, start is the time it was made, between 17:00 and 19:00, not the time
        // of the work.
        Instant when = midnight + hours(17) + minutes(pick(0, 120));
        if (chance(0.3))
            when += hours(24 * pick(1, 3));
        // A correction that would come too close to now, or after it, moves back to 17:00 of the
        // day itself.
        if (when > m_now - hours(1))
            when = midnight + hours(17);
        // The sign sits in the order of the two instants: 20 minutes taken away at 17:30 give ende
        // 17:10. Added time must also end by now, so 90 minutes entered one hour before now move
        // back to 90 minutes before it.
        const bool negative = chance(0.4);
        const minutes difference = negative ? -minutes(pick(5, 45)) : minutes(pick(5, 90));
        // Made by now, also one that adds time today.
        when = std::min(when, m_now - std::max(difference, minutes(0)));
        addEntry(t, datum, when, when + difference, true);
        ++summary.corrections;
        summary.negativeCorrections += negative;
    }

    // Now and then an evening runs past midnight and the day model splits it there.
    if (chance(0.02)) {
        // One task gets two entries that meet at midnight, each with its own datum. The second day
        // need not be a working day, as after a Friday.
        const qsizetype t = chosen.front();
        const Instant next = dayFormatter::startOfDay(date.addDays(1));
        addEntry(t, datum, midnight + minutes(pick(21 * 60, 23 * 60 + 30)), next, false);
        const Instant end = next + minutes(pick(10, 150));
        // The evening before today ends by now.
        const Instant pieceEnd = std::min(end + seconds(pick(0, 59)), m_now);
        addEntry(t, dayFormatter::format(next), next, pieceEnd, false);
        ++summary.midnightPieces;
    }
}

void Generator::run(HistoryGenerator::Summary &summary)
{
    makeProjects();
    const QDate last = dayFormatter::date(m_now);
    std::vector<QDate> workingDays;
    bool weekOff = false;
    // The last day is left out here and appended below, so the history ends today even on a
    // weekend or in a week off. With 0 years the loop doesn't run and today is the only day.
    for (QDate date = last.addYears(-m_years).addDays(1); date < last; date = date.addDays(1)) {
        // About four weeks off a year, a week at a time.
        if (date.dayOfWeek() == 1 || workingDays.empty())
            weekOff = chance(1.0 / 13);
        // The draw for a week off holds until the next Monday, except that it is repeated daily
        // until a first working day is found.
        if (date.dayOfWeek() <= 5 && !weekOff)
            workingDays.push_back(date);
    }
    workingDays.push_back(last);
    for (size_t day = 0; day < workingDays.size(); ++day)
        workDay(qsizetype(day), qsizetype(workingDays.size()), workingDays[day], summary);

    for (const qsizetype t : m_open)
        m_tasks[t].erledigtAm.reset();
    summary.projects = m_listed;
    summary.workingDays = qint64(workingDays.size());
    summary.tasks = qint64(m_tasks.size());
    summary.openTasks = qint64(m_open.size());
    summary.entries = qint64(m_entries.size());
}

QByteArray Generator::projectFile() const
{
    // As the list is exported elsewhere: byte-order mark, a header line, CR LF.
    QString text = u"\uFEFFBezeichnung;Kunde;Auftragsnummer;Status\r\n"_s;
    for (qsizetype i = m_projects.size() - m_listed; i < m_projects.size(); ++i) {
        const Project &p = m_projects[i];
        // Fields are joined without quoting, which works because none of the name lists contains a
        // semicolon, quote or line break. A new name with a semicolon would shift the columns.
        text += p.bezeichnung + u';' + p.kunde + u';' + p.auftragsNr + u";aktiv\r\n"_s;
    }
    return text.toUtf8();
}

void Generator::write(SQLite::Database &db) const
{
    SQLite::Statement task(db, "INSERT INTO task (id, auftragsNr, kunde, projekt, aufgabe, planMinuten, position, "
                               "erledigt, angelegt, erledigtAm) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const Task &t : m_tasks) {
        Sql::bindAll(task, t.id, t.texte.auftragsNr, t.texte.kunde, t.texte.projekt, t.texte.aufgabe, t.planMinuten,
                     t.position, t.erledigtAm.has_value(), t.angelegt, t.erledigtAm);
        task.exec();
        // SQLite accepts new bindings only after a reset, so this has to happen before the next
        // row.
        task.reset();
    }

    // Row ids grow in the order the entries were made: a later correction comes after the days between.
    std::vector<const Entry *> byStart;
    byStart.reserve(m_entries.size());
    for (const Entry &e : m_entries)
        byStart.push_back(&e);
    // The stable sort keeps entries with the same start in the order they were generated.
    std::stable_sort(byStart.begin(), byStart.end(),
                     [](const Entry *a, const Entry *b) { return a->start < b->start; });
    SQLite::Statement entry(db, "INSERT INTO timeEntry (taskId, datum, start, ende, manuell, heartbeat, auftragsNr, "
                                "kunde, projekt, aufgabe) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    std::map<QString, Instant> lastUse;
    for (const Entry *e : byStart) {
        Sql::bindAll(entry, m_tasks[e->task].id, e->datum, e->start, e->ende, e->manuell, e->heartbeat,
                     e->texte.auftragsNr, e->texte.kunde, e->texte.projekt, e->texte.aufgabe);
        entry.exec();
        entry.reset();
        // Entries arrive by ascending start, so the last assignment for a number is its latest
        // timed use. Corrections don't count as use.
        if (e->texte.auftragsNr && !e->manuell)
            lastUse[*e->texte.auftragsNr] = e->start;
    }

    // UPDATE reaches existing rows only, hence the import beforehand. A number with no project
    // row, such as an old project left out of the list, changes nothing.
    SQLite::Statement touch(db, "UPDATE project SET zuletztGenutzt = ? WHERE auftragsNr = ?");
    for (const auto &[nr, at] : lastUse) {
        Sql::bindAll(touch, at, nr);
        touch.exec();
        touch.reset();
    }
}

} // namespace

HistoryGenerator::HistoryGenerator(quint32 seed, int years, int projects, Instant now)
    : m_seed(seed), m_years(years), m_projects(projects), m_now(now)
{}

HistoryGenerator::Summary HistoryGenerator::fill(const QString &folder, AppDatabase &db) const
{
    Summary summary;
    Generator generator(m_seed, m_years, m_projects, m_now);
    generator.run(summary);

    QFile file(QDir(folder).filePath(QString::fromLatin1(ProjectCSVParser::fileName)));
    // Opening with WriteOnly truncates a file of that name already in the folder.
    if (!file.open(QIODevice::WriteOnly) || file.write(generator.projectFile()) < 0)
        throw DatabaseError(u"Projekte.txt: "_s + file.errorString());
    // Closing flushes the buffered data, so the importer reads the complete file.
    file.close();
    const std::optional<qsizetype> imported = ProjectCSVParser::importProjects(folder, db);
    // An empty result also differs from the expected number and is reported as -1.
    if (imported != m_projects)
        throw DatabaseError(u"Projekte.txt: %1 Projekte gelesen statt %2"_s.arg(imported.value_or(-1)).arg(m_projects));

    db.write([&](SQLite::Database &c) { generator.write(c); });
    return summary;
}
