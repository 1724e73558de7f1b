// Asks the user for one folder, behind an interface so tests can answer.
#pragma once

#include <QString>

#include <optional>

class FolderDialog
{
public:
    virtual ~FolderDialog() = default;

    // Starts in `start`; `prompt` titles the accept button. Nothing when cancelled.
    virtual std::optional<QString> chooseFolder(const QString &start, const QString &prompt,
                                                const QString &message) = 0;
};

// Qt's folder dialog. It has no message line, so the message is its title.
class QtFolderDialog final : public FolderDialog
{
public:
    std::optional<QString> chooseFolder(const QString &start, const QString &prompt, const QString &message) override;
};
