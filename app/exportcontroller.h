// Exports today or a chosen range of days as a CSV file.
#pragma once

#include "app/exportdialogs.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class DayStore;
class Settings;

class ExportController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExportController)

public:
    using Folder = std::function<QString()>;

    // The lines are billed at the increment `settings` holds at each export.
    ExportController(DayStore &store, const Settings &settings, Folder folder,
                     std::unique_ptr<ExportDialogs> dialogs = nullptr, QObject *parent = nullptr);
    ~ExportController() override;

    void exportToday();
    void exportRange();
    void exportDays(const QString &from, const QString &to);

    static QString fileName(const QString &from, const QString &to);

private:
    DayStore &m_store;
    const Settings &m_settings;
    Folder m_folder;
    std::unique_ptr<ExportDialogs> m_dialogs;
};
