// The large field for a worked time with a button on each side that takes off or adds 15 minutes.
#pragma once

#include "ui/taskformbinding.h"

#include <QWidget>

class FieldBox;
class PaletteLabel;
class QAbstractButton;
class QLineEdit;

class TaskTimeField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TaskTimeField)

public:
    TaskTimeField(const QString &label, TaskFormBinding binding, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    void refresh();
    // The buttons' action: the time (0 when unreadable) plus `minutes`, not below 0; the flag goes.
    void step(qint64 minutes);

    QLineEdit *input() const { return m_time; }

private:
    TaskFormBinding m_binding;
    PaletteLabel *m_caption;
    QLineEdit *m_time;
    FieldBox *m_box;
    QAbstractButton *m_minus;
    QAbstractButton *m_plus;
    bool m_updating = false;
};
