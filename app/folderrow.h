// The project folder in the settings: its path, shortened in the middle when too long, and the button
// that chooses another.
#pragma once

#include <QWidget>

class QLabel;
class SettingsModel;

// The folder's path with the home folder written as "~".
QString folderDisplayPath(const QString &folder);

class FolderRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FolderRow)

public:
    explicit FolderRow(SettingsModel &model, QWidget *parent = nullptr);

private:
    void showFolder();

    SettingsModel &m_model;
    QLabel *m_path;
};
