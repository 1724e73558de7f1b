// The descriptive fields of a task form: order number, customer, project, task text and, when asked for,
// the planned time. Edits go straight into the bound form; leaving the order number completes the form
// from the known projects.
#pragma once

#include "store/records.h"
#include "ui/taskformbinding.h"

#include <QWidget>

#include <functional>

class FieldBox;
class PaletteLabel;
class QLineEdit;
class QPlainTextEdit;

class TaskFormFields final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TaskFormFields)

public:
    using Field = TaskForm::Field;

    TaskFormFields(TaskFormBinding binding, bool showPlan, std::function<QList<Project>()> projects,
                   QWidget *parent = nullptr);

    // Shows the bound form's texts and flags; a field's text is set only when it differs, so the caret stays.
    void refresh();

    QWidget *input(Field field) const;
    void focusField(Field field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Column
    {
        Field field;
        QString title;
        PaletteLabel *caption = nullptr;
        PaletteLabel *suffix = nullptr;
        FieldBox *box = nullptr;
    };

    QWidget *makeColumn(Field field, const QString &title, QWidget *input, const QString &placeholder);
    const Column *column(Field field) const;
    void userEdited(Field field, const QString &text);

    TaskFormBinding m_binding;
    bool m_showPlan;
    std::function<QList<Project>()> m_projects;
    QLineEdit *m_nr;
    QLineEdit *m_kunde;
    QLineEdit *m_projekt;
    QPlainTextEdit *m_aufgabe;
    QLineEdit *m_plan;
    QList<Column> m_columns;
    bool m_updating = false;
};
