// The global shortcut in the settings: its key caps, or the prompt while a new one is being recorded.
// A click starts the recording.
#pragma once

#include <QAbstractButton>

class QHBoxLayout;
class SettingsModel;

class ShortcutField final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShortcutField)

public:
    explicit ShortcutField(SettingsModel &model, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    SettingsModel &m_model;
    QHBoxLayout *m_row;
};
