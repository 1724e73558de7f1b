// Exports today or a chosen range of days as a CSV file.
#pragma once

#include "app/exportdialogs.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class DayStore;

class ExportController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExportController)

public:
    using Folder = std::function<QString()>;

    ExportController(DayStore &store, Folder folder, std::unique_ptr<ExportDialogs> dialogs = nullptr,
                     QObject *parent = nullptr);
    ~ExportController() override;

    void exportToday();
    void exportRange();
    void exportDays(const QString &from, const QString &to);

    static QString fileName(const QString &from, const QString &to);

private:
    DayStore &m_store;
    Folder m_folder;
    std::unique_ptr<ExportDialogs> m_dialogs;
};
