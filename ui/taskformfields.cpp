/*
 * Builds captioned inputs for the texts of a task form and keeps them in step with the form behind
 * the binding. Typing travels through textChanged and userEdited into the form; refresh carries
 * texts and flags the other way, with m_updating set so that its own changes are not taken for
 * typing. Each input carries its field as a property, and m_columns maps a field back to its
 * caption, suffix and box. When the order number loses focus, the event filter lets the known
 * projects complete the form.
 */
#include "ui/taskformfields.h"

#include "ui/accessibility.h"
#include "ui/fieldbox.h"
#include "ui/growingtextedit.h"
#include "ui/palette.h"
#include "ui/palettelabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const QString pflichtfeld = QStringLiteral(" \u00B7 Pflichtfeld");

// Gives a reference into `form`, so one mapping serves both reading in refresh and writing in
// userEdited. It is valid only as long as that form lives.
QString &textOf(TaskForm &form, TaskForm::Field field)
{
    switch (field) {
    case TaskForm::Field::nr:
        return form.nr;
    case TaskForm::Field::kunde:
        return form.kunde;
    case TaskForm::Field::projekt:
        return form.projekt;
    case TaskForm::Field::aufgabe:
        return form.aufgabe;
    case TaskForm::Field::plan:
        return form.plan;
    case TaskForm::Field::time:
        return form.time;
    case TaskForm::Field::date:
        break;
    }
    // The date case leaves the switch to end here, which gives every path a return value.
    return form.date;
}

} // namespace

TaskFormFields::TaskFormFields(TaskFormBinding binding, bool showPlan, std::function<QList<Project>()> projects,
                               QWidget *parent)
    : QWidget(parent), m_binding(std::move(binding)), m_showPlan(showPlan), m_projects(std::move(projects)),
      m_nr(new QLineEdit), m_kunde(new QLineEdit), m_projekt(new QLineEdit), m_aufgabe(new GrowingTextEdit),
      m_plan(new QLineEdit)
{
    setObjectName(QStringLiteral("taskFormFields"));
    // One entry for each makeColumn call below.
    m_columns.reserve(5);
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);

    auto *first = new QHBoxLayout;
    first->setSpacing(10);
    QWidget *nrColumn = makeColumn(Field::nr, QStringLiteral("Auftragsnr."), m_nr, QStringLiteral("optional"));
    nrColumn->setFixedWidth(150);
    first->addWidget(nrColumn, 0, Qt::AlignTop);
    first->addWidget(makeColumn(Field::kunde, QStringLiteral("Kunde"), m_kunde, QString()), 1, Qt::AlignTop);
    rows->addLayout(first);

    rows->addWidget(makeColumn(Field::projekt, QStringLiteral("Projekt"), m_projekt, QStringLiteral("optional")));

    auto *third = new QHBoxLayout;
    third->setSpacing(10);
    third->addWidget(makeColumn(Field::aufgabe, QStringLiteral("Aufgabe"), m_aufgabe, QString()), 1, Qt::AlignTop);
    QWidget *planColumn =
        makeColumn(Field::plan, QStringLiteral("Plan-Zeit (h:mm)"), m_plan, QStringLiteral("optional"));
    planColumn->setFixedWidth(140);
    third->addWidget(planColumn, 0, Qt::AlignTop);
    rows->addLayout(third);
    // Hidden only once it has its parent; shown on its own it would become a window.
    planColumn->setVisible(showPlan);

    for (QLineEdit *line : {m_nr, m_kunde, m_projekt, m_plan}) {
        // Dereferenced without a check because makeColumn has put the property on all four inputs.
        // An input that did not go through makeColumn would have no value here.
        const Field field = *formFieldOf(line);
        connect(line, &QLineEdit::textChanged, this, [this, field](const QString &text) { userEdited(field, text); });
    }
    connect(m_aufgabe, &QPlainTextEdit::textChanged, this,
            [this] { userEdited(Field::aufgabe, m_aufgabe->toPlainText()); });
    m_nr->installEventFilter(this);
    // The binding is read during construction, so its get must already be callable. The
    // connections exist by now, and the guard in refresh keeps the first filling from being
    // written back.
    refresh();
}

// Creates caption, hidden suffix and framed input, records them in m_columns and returns the
// widget that holds them. That widget has no parent yet; the caller's layout adopts it.
QWidget *TaskFormFields::makeColumn(Field field, const QString &title, QWidget *input, const QString &placeholder)
{
    Column column;
    column.field = field;
    column.title = title;
    column.caption = new PaletteLabel(title, 12, QFont::Normal, Palette::secondaryText);
    column.suffix = new PaletteLabel(pflichtfeld, 12, QFont::Normal, Palette::warning);
    column.suffix->setVisible(false);
    labelField(column.caption, input);

    // Stored as an int because formFieldOf reads it back with toInt().
    input->setProperty(taskFormFieldProperty, int(field));
    const bool semibold = field == Field::plan;
    ViewStyle::styleTextField(input, ViewStyle::font(14, semibold ? QFont::DemiBold : QFont::Normal));
    QMargins padding(10, 0, 10, 0);
    if (auto *line = qobject_cast<QLineEdit *>(input)) {
        line->setPlaceholderText(placeholder);
    } else {
        // A multi-line input needs space above and below its text, while a line edit is centred in
        // its fixed height. A placeholder passed for it is not used.
        padding = QMargins(10, 9, 10, 9);
    }
    column.box = new FieldBox(input, padding, 7, FieldBox::Border::focusAccent);
    if (qobject_cast<QLineEdit *>(input))
        column.box->setFixedHeight(36);

    auto *widget = new QWidget;
    widget->setObjectName(QStringLiteral("column-") + title);
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *caption = new QHBoxLayout;
    caption->setSpacing(0);
    caption->addWidget(column.caption);
    caption->addWidget(column.suffix);
    caption->addStretch();
    layout->addLayout(caption);
    layout->addWidget(column.box);
    m_columns.append(column);
    return widget;
}

// The pointer goes into m_columns and would dangle after another append, so use it at once.
const TaskFormFields::Column *TaskFormFields::column(Field field) const
{
    for (const Column &c : m_columns) {
        if (c.field == field)
            return &c;
    }
    return nullptr;
}

// Null for a field without a column here, such as time or date.
QWidget *TaskFormFields::input(Field field) const
{
    const Column *c = column(field);
    return c ? c->box->input() : nullptr;
}

void TaskFormFields::focusField(Field field)
{
    if (QWidget *widget = input(field)) {
        // The plan column is built even when it is not shown, so the lookup finds it and the
        // hidden case has to be stopped here.
        if (field == Field::plan && !m_showPlan)
            return;
        widget->setFocus(Qt::OtherFocusReason);
    }
}

void TaskFormFields::userEdited(Field field, const QString &text)
{
    // textChanged also fires for setText. Without this guard, filling the customer from refresh
    // would write to the form and remove a flag that no typing has touched.
    if (m_updating)
        return;
    m_binding.edit([&](TaskForm &form) {
        textOf(form, field) = text;
        // A changed number or project text keeps its flag; the others lose it as soon as they change.
        if (field == Field::kunde || field == Field::aufgabe || field == Field::plan)
            form.invalid.remove(field);
    });
}

void TaskFormFields::refresh()
{
    // A copy, and not const, because textOf hands out a mutable reference.
    TaskForm form = m_binding.get();
    m_updating = true;
    for (QLineEdit *line : {m_nr, m_kunde, m_projekt, m_plan}) {
        const QString &text = textOf(form, *formFieldOf(line));
        if (line->text() != text)
            line->setText(text);
    }
    // setPlainText also clears the undo history, so it must not run for a text that is already
    // there.
    if (m_aufgabe->toPlainText() != form.aufgabe)
        m_aufgabe->setPlainText(form.aufgabe);
    // Cleared only after the last text is set; the captions and boxes below do not change any
    // text.
    m_updating = false;

    for (const Column &c : m_columns) {
        const bool invalid = form.invalid.contains(c.field);
        c.caption->setRole(invalid ? Palette::warning : Palette::secondaryText);
        // The plan is optional: flagged, its caption turns to the warning colour without the suffix.
        c.suffix->setVisible(invalid && c.field != Field::plan);
        c.box->setInvalid(invalid);
    }
}

bool TaskFormFields::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the order number, to another field, outside the form or to nothing, completes the form;
    // a form that is being taken down is left alone.
    if (watched == m_nr && event->type() == QEvent::FocusOut && isVisible() && m_projects) {
        const TaskForm before = m_binding.get();
        TaskForm after = before;
        after.applyProject(m_projects());
        // Written back only if the projects changed something, so just passing through the number
        // field causes no write.
        if (!(after == before))
            m_binding.set(after);
    }
    // The event is passed on, so the line edit still handles its own loss of focus.
    return QWidget::eventFilter(watched, event);
}
