// The questions an export asks the user, behind an interface so tests can answer them.
#pragma once

#include <QDate>
#include <QString>

#include <optional>
#include <utility>

class ExportDialogs
{
public:
    virtual ~ExportDialogs() = default;

    // "Zeitraum exportieren" with "Von" and "Bis"; nothing when cancelled.
    virtual std::optional<std::pair<QDate, QDate>> askRange(QDate proposedStart, QDate proposedEnd) = 0;
    // "CSV exportieren" starting in `folder` with `fileName`; `message` is shown above the browser when set.
    virtual std::optional<QString> askSaveFile(const QString &folder, const QString &fileName,
                                               const QString &message) = 0;
    // The alert "Export fehlgeschlagen" with the cause.
    virtual void showFailure(const QString &description) = 0;
};

// The real dialogs: Qt's, in German.
class QtExportDialogs final : public ExportDialogs
{
public:
    std::optional<std::pair<QDate, QDate>> askRange(QDate proposedStart, QDate proposedEnd) override;
    std::optional<QString> askSaveFile(const QString &folder, const QString &fileName, const QString &message) override;
    void showFailure(const QString &description) override;
};
