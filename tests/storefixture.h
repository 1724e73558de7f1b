// Shared pieces of the store tests: Berlin wall-clock instants, a fresh database, a settable clock and
// direct inserts of tasks and time entries.
#pragma once

#include "bench/followingclock.h"
#include "bookedtime.h"
#include "settingsfile.h"
#include "store/appdatabase.h"
#include "store/dayformatter.h"
#include "store/daystore.h"
#include "store/rowmapping.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

// The tests' zone; set before anything reads the system zone (dayFormatter keeps the first one).
inline void useBerlinTime()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

// "yyyy-MM-dd HH:mm:ss[.zzz]" on the Berlin wall clock.
inline Instant local(const QString &text)
{
    QDateTime dt = QDateTime::fromString(text, text.size() > 19 ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                                                : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    Q_ASSERT(dt.isValid());
    dt = QDateTime(dt.date(), dt.time(), dayFormatter::timeZone());
    return Instant(std::chrono::milliseconds(dt.toMSecsSinceEpoch()));
}

inline QString localText(Instant instant)
{
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(instant.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, dayFormatter::timeZone()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

class StoreFixture
{
public:
    explicit StoreFixture(Instant start)
        : clock(start), preferences(dir.path()),
          database(std::make_unique<AppDatabase>(dir.path(), [this] { return monotonic(); })), appDatabase(*database)
    {}

    // Moves as the wall clock does, apart from its steps.
    std::chrono::steady_clock::time_point monotonic() const
    {
        return std::chrono::steady_clock::time_point((clock - stepped).time_since_epoch());
    }

    // Before and after the model takes the database, it is reached directly.
    SQLite::Database &db() { return appDatabase.connection(); }

    DayStore &open(DayStore::Reading reading = DayStore::Reading::everything)
    {
        store = std::make_unique<DayStore>(
            std::move(database), preferences.settings, [this] { return clock; }, [this] { return monotonic(); },
            reading);
        return *store;
    }

    Aufgabe addTask(const QString &id, const Texte &texte, qint64 position, bool erledigt = false,
                    std::optional<qint64> planMinuten = std::nullopt)
    {
        Aufgabe task;
        task.id = id;
        task.auftragsNr = texte.auftragsNr;
        task.kunde = texte.kunde;
        task.projekt = texte.projekt;
        task.aufgabe = texte.aufgabe;
        task.planMinuten = planMinuten;
        task.position = position;
        task.erledigt = erledigt;
        task.angelegt = clock;
        Sql::insert(db(), task);
        return task;
    }

    qint64 addEntry(const QString &taskId, Instant start, std::optional<Instant> ende, bool manuell = false,
                    std::optional<Instant> heartbeat = std::nullopt, std::optional<Texte> texte = std::nullopt,
                    std::optional<QString> datum = std::nullopt)
    {
        TimeEntry entry;
        entry.taskId = taskId;
        entry.datum = datum.value_or(dayFormatter::format(start));
        entry.start = start;
        entry.ende = ende;
        entry.manuell = manuell;
        entry.heartbeat = heartbeat;
        const Texte t = texte ? *texte : Sql::fetchByKey<Aufgabe>(db(), taskId)->texte();
        entry.auftragsNr = t.auftragsNr;
        entry.kunde = t.kunde;
        entry.projekt = t.projekt;
        entry.aufgabe = t.aufgabe;
        Sql::insert(db(), entry);
        return *entry.id;
    }

    // The wall clock set ahead (or back, for a negative `by`) without the monotonic clock: a step of the clock.
    void stepClock(std::chrono::microseconds by)
    {
        clock += by;
        stepped += by;
    }

    QList<TimeEntry> entries() { return Sql::fetchAll<TimeEntry>(db(), "SELECT * FROM timeEntry ORDER BY start, id"); }

    // Sum of whole seconds of the closed entries of a task, over all days.
    qint64 bookedSeconds(const QString &taskId)
    {
        qint64 sum = 0;
        for (const TimeEntry &e : entries()) {
            if (e.taskId == taskId && e.ende)
                sum += e.seconds(*e.ende);
        }
        return sum;
    }

    QTemporaryDir dir;
    Instant clock;
    // How far the wall clock was stepped away from the monotonic clock.
    std::chrono::microseconds stepped{0};
    SettingsFile preferences;
    std::unique_ptr<AppDatabase> database;
    // The database, also once the model owns it.
    AppDatabase &appDatabase;
    std::unique_ptr<DayStore> store;
};

inline Texte texte(const QString &kunde, const QString &projekt = {}, const QString &aufgabe = {},
                   const std::optional<QString> &nr = std::nullopt)
{
    Texte t;
    t.auftragsNr = nr;
    t.kunde = kunde;
    t.projekt = projekt;
    t.aufgabe = aufgabe;
    return t;
}
