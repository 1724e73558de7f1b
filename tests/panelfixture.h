// A day model on a temporary database with a clock the test moves, and a panel model over it.
#pragma once

#include "bench/followingclock.h"
#include "keypresses.h"
#include "panel/panelmodel.h"
#include "settingsfile.h"
#include "store/appdatabase.h"
#include "store/daystore.h"
#include "store/projectimport.h"

#include <SQLiteCpp/Database.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <chrono>
#include <memory>

#include <time.h>

// Every test program runs in Berlin time, so day keys and midnights are fixed.
inline void useBerlinTime()
{
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library read the changed TZ.
    tzset();
}

// Converts Berlin wall time to an instant, whatever TZ says: 9:00 on 5 March 2025 is 8:00 UTC,
// while the same hour in July is 7:00 UTC.
inline Instant berlin(int year, int month, int day, int hour, int minute, int second = 0)
{
    const QDateTime local(QDate(year, month, day), QTime(hour, minute, second), QTimeZone("Europe/Berlin"));
    return Instant(std::chrono::milliseconds(local.toMSecsSinceEpoch()));
}

// Member order matters: preferences needs dir's path, and destruction runs backwards, so the model
// goes before the store it refers to, and the folder goes last. The callbacks capture this, so a
// fixture has to stay where it was built.
struct PanelFixture
{
    QTemporaryDir dir;
    Instant clock;
    SettingsFile preferences{dir.path()};
    AppDatabase *database = nullptr; // owned by the store
    std::unique_ptr<DayStore> store;
    std::unique_ptr<PanelModel> model;
    int hidden = 0;
    int entriesOpened = 0;

    // Wednesday, 5 March 2025, 9:00 unless told otherwise.
    explicit PanelFixture(Instant start = berlin(2025, 3, 5, 9, 0)) : clock(start)
    {
        QVERIFY(dir.isValid());
        qputenv("ZEITFALTER_DATA_DIR", dir.path().toUtf8());
        auto opened = std::make_unique<AppDatabase>(dir.path());
        // The pointer is taken before the move, since opened is empty afterwards.
        database = opened.get();
        // The store asks this lambda for the time, so assigning to clock is enough to change what
        // it sees.
        store = std::make_unique<DayStore>(std::move(opened), preferences.settings, [this] { return clock; },
                                           following(clock));
        store->tick();
        model = std::make_unique<PanelModel>(*store, preferences.settings);
        QObject::connect(model.get(), &PanelModel::hideRequested, [this] { ++hidden; });
        QObject::connect(model.get(), &PanelModel::entriesRequested, [this] { ++entriesOpened; });
    }

    // Moves the clock in one jump with a single tick at the end: 60 minutes are one tick, not 60.
    void advance(std::chrono::seconds seconds)
    {
        clock += seconds;
        store->tick();
    }

    void moveTo(Instant instant)
    {
        clock = instant;
        store->tick();
    }

    // Gives the new task's id, or an empty string when the store adds none. The parameters run
    // customer, task, number, project, unlike the fields of Texte, so that the optional ones come
    // last.
    QString addTask(const QString &kunde, const QString &aufgabe, const std::optional<QString> &nr = std::nullopt,
                    const QString &projekt = QString(), std::optional<qint64> planMinuten = std::nullopt)
    {
        const std::optional<Aufgabe> task = store->addTask(Texte{nr, kunde, projekt, aufgabe}, planMinuten);
        return task ? task->id : QString();
    }

    // Runs the task for the given minutes from the clock's instant and stops it.
    void work(const QString &taskId, int minutes)
    {
        // Start and stop each take the clock's instant, so the advance between them is the length
        // of the work: from 9:00 with 60 minutes, the entry ends at 10:00 and the clock stays
        // there.
        store->start(taskId);
        advance(std::chrono::minutes(minutes));
        store->stop();
    }

    void importProjects(const QList<ParsedProject> &projects)
    {
        // This writes to the database directly, past the store, which therefore has to reload to
        // learn of the projects.
        database->write([&](SQLite::Database &db) { ProjectCSVParser::storeImportedProjects(db, projects); });
        store->reload();
    }

    // Looks only among the rows the store lists now and gives a copy; fetch it again after a
    // change.
    std::optional<DayStore::Row> taskRow(const QString &taskId) const
    {
        for (const DayStore::Row &row : store->rows()) {
            if (row.id == taskId)
                return row;
        }
        return std::nullopt;
    }

    qint64 taskSeconds(const QString &taskId) const
    {
        const auto row = taskRow(taskId);
        // Measured up to the fixture's clock. A task without a row also gives 0, so 0 alone does
        // not prove that the task exists.
        return row ? row->seconds(clock) : 0;
    }

    qint64 entryCount()
    {
        // Counts in the table itself, so entries are included whether or not the store's rows show
        // them.
        return database->read(
            [](SQLite::Database &db) { return qint64(db.execAndGet("SELECT COUNT(*) FROM timeEntry").getInt64()); });
    }

    qint64 taskCount()
    {
        return database->read(
            [](SQLite::Database &db) { return qint64(db.execAndGet("SELECT COUNT(*) FROM task").getInt64()); });
    }

    // The id of the running task, empty when none runs.
    QString runningTask() const
    {
        const auto row = store->runningRow();
        return row ? row->id : QString();
    }
};
