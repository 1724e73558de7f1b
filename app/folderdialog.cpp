/*
 * Runs Qt's file dialog restricted to folders and gives back the one chosen, or std::nullopt when
 * it is cancelled or names none.
 */
#include "app/folderdialog.h"

#include <QFileDialog>

std::optional<QString> QtFolderDialog::chooseFolder(const QString &start, const QString &prompt, const QString &message)
{
    QFileDialog dialog(nullptr, message, start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, prompt);
    dialog.activateWindow();
    // An accepted dialog is still checked for an empty selection, because constFirst() needs at
    // least one entry.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}
