// A day model on a temporary database with a fixed clock, day lines written directly, and an entries model over it.
#pragma once

#include "entries/entriesmodel.h"
#include "store/preferences.h"
#include "storefixture.h"

#include <QApplication>
#include <QPointer>
#include <QCoreApplication>

using namespace Qt::StringLiterals;

// The entries window on screen, as the user finds it: the one shown of the top-level windows by that name.
inline QWidget *shownEntriesWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QStringLiteral("entriesWindow") && window->isVisible())
            return window;
    }
    return nullptr;
}

struct EntriesFixture : StoreFixture
{
    std::unique_ptr<EntriesModel> model;

    // Wednesday, 12 March 2025, 10:00 unless told otherwise.
    explicit EntriesFixture(Instant now = local(u"2025-03-12 10:00:00"_s)) : StoreFixture(now)
    {
        qputenv("ZEITFALTER_DATA_DIR", dir.path().toUtf8());
    }

    EntriesModel &openModel()
    {
        open();
        model = std::make_unique<EntriesModel>(*store, preferences.settings);
        return *model;
    }

    // A closed line of `seconds` (negative: a correction ending before its start) on `day`, from 9:00.
    void line(const QString &taskId, const QString &day, qint64 seconds, std::optional<Texte> texte = std::nullopt)
    {
        const Instant start = local(day + u" 09:00:00"_s);
        addEntry(taskId, start, start + std::chrono::seconds(seconds), seconds < 0, std::nullopt, texte);
    }

    // Task "T<n>" with customer "Kunde <n>" and task text "Aufgabe <n>".
    QString task(int n)
    {
        const QString id = u"T"_s + QString::number(n);
        addTask(id, texte(u"Kunde "_s + QString::number(n), QString(), u"Aufgabe "_s + QString::number(n)), n);
        return id;
    }

    // The stored "Takt" in minutes, or none.
    void setTaktMinuten(std::optional<qint64> takt)
    {
        if (takt)
            preferences.stored.setValue(Preferences::Key::takt, *takt);
        else
            preferences.stored.remove(Preferences::Key::takt);
    }

    // Lets the reload the day model's publication queued run.
    static void settle() { QCoreApplication::processEvents(); }

    void advance(std::chrono::seconds seconds)
    {
        clock += seconds;
        store->tick();
    }

    qint64 entryCount() { return qint64(entries().size()); }

    QStringList days() const
    {
        QStringList result;
        const LineList &rows = model->rows();
        for (qsizetype i = 0; i < rows.size(); ++i)
            result << rows.at(i).datum.value_or(QString());
        return result;
    }
};
