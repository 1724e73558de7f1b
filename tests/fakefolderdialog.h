// A folder dialog that answers with a path given beforehand and remembers how it was asked.
#pragma once

#include "app/folderdialog.h"

class FakeFolderDialog final : public FolderDialog
{
public:
    explicit FakeFolderDialog(std::optional<QString> answer = std::nullopt) : answer(std::move(answer)) {}

    std::optional<QString> chooseFolder(const QString &startFolder, const QString &promptText,
                                        const QString &messageText) override
    {
        ++asked;
        start = startFolder;
        prompt = promptText;
        message = messageText;
        return answer;
    }

    std::optional<QString> answer;
    int asked = 0;
    QString start;
    QString prompt;
    QString message;
};
