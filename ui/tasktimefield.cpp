/*
 * Shows the time of a task form in a large input between two buttons that change it by 15 minutes.
 * Typing and the buttons both go through the binding: typing stores the text as it stands, while a
 * button leaves the calculation to the form. Neither updates the view by itself; refresh reads the
 * form and sets text, caption colour and box. m_updating marks the text that refresh sets, so that
 * it is not handled as typing.
 */
#include "ui/tasktimefield.h"

#include "ui/accessibility.h"
#include "ui/fieldbox.h"
#include "ui/palette.h"
#include "ui/palettelabel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// A flat key that paints itself and shows only two states, pressed and not pressed.
class StepButton final : public QAbstractButton
{
public:
    StepButton(const QString &text, const QString &accessible, QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        setText(text);
        setAccessibleName(accessible);
        setToolTip(accessible);
        // A click leaves the focus where it is, so the time input keeps its caret while the
        // buttons are used.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setFont(ViewStyle::font(13, QFont::DemiBold));
        // As high as the box around the time, which is fixed at 52 too.
        setFixedSize(44, 52);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 9, 9);
        // The factor 110 makes the pressed key slightly darker than the resting one.
        painter.fillPath(shape, isDown() ? Palette::keyCapBackground().darker(110) : Palette::keyCapBackground());
        painter.setPen(Palette::primaryText());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

TaskTimeField::TaskTimeField(const QString &label, TaskFormBinding binding, QWidget *parent)
    : QWidget(parent), m_binding(std::move(binding)),
      m_caption(new PaletteLabel(label, 12, QFont::Normal, Palette::secondaryText)), m_time(new QLineEdit),
      m_box(nullptr), m_minus(new StepButton(QStringLiteral("\u221215"), QStringLiteral("15 Minuten weniger"))),
      m_plus(new StepButton(QStringLiteral("+15"), QStringLiteral("15 Minuten mehr")))
{
    setObjectName(QStringLiteral("taskTimeField"));
    m_caption->setObjectName(QStringLiteral("timeCaption"));
    m_time->setObjectName(QStringLiteral("time"));
    m_minus->setObjectName(QStringLiteral("timeMinus"));
    m_plus->setObjectName(QStringLiteral("timePlus"));
    m_time->setProperty(taskFormFieldProperty, int(TaskForm::Field::time));
    ViewStyle::styleTextField(m_time, ViewStyle::font(26, QFont::Bold));
    m_time->setAlignment(Qt::AlignCenter);
    // Made here and not in the initialiser list, so that the input is already styled when the box
    // takes it.
    m_box = new FieldBox(m_time, QMargins(14, 0, 14, 0), 9, FieldBox::Border::alwaysAccent);
    m_box->setFixedHeight(52);
    labelField(m_caption, m_time);

    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    column->addWidget(m_caption);
    column->addWidget(m_box);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // Bottom alignment sets the buttons level with the box and not with the caption above it. The
    // layout also makes this widget the parent of the buttons, which were created without one.
    layout->addWidget(m_minus, 0, Qt::AlignBottom);
    layout->addLayout(column, 1);
    layout->addWidget(m_plus, 0, Qt::AlignBottom);

    connect(m_minus, &QAbstractButton::clicked, this, [this] { step(-15); });
    connect(m_plus, &QAbstractButton::clicked, this, [this] { step(15); });
    connect(m_time, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Without this, setText from refresh would write the text back and remove the invalid flag
        // that refresh is about to show.
        if (m_updating)
            return;
        m_binding.edit([&](TaskForm &form) {
            form.time = text;
            // The flag goes with the first change, even if the new text is no valid time either;
            // nothing is checked here.
            form.invalid.remove(TaskForm::Field::time);
        });
    });
    refresh();
}

void TaskTimeField::setLabel(const QString &label)
{
    m_caption->setPlainText(label);
    labelField(m_caption, m_time);
}

void TaskTimeField::step(qint64 minutes)
{
    // Steps from the time in the form, not from the input's text. The input shows the result at
    // the next refresh.
    m_binding.edit([&](TaskForm &form) { form.stepTime(minutes); });
}

void TaskTimeField::refresh()
{
    const TaskForm form = m_binding.get();
    // Setting an equal text would move the caret to the end while the user is typing.
    if (m_time->text() != form.time) {
        m_updating = true;
        m_time->setText(form.time);
        m_updating = false;
    }
    const bool invalid = form.invalid.contains(TaskForm::Field::time);
    m_caption->setRole(invalid ? Palette::warning : Palette::secondaryText);
    m_box->setInvalid(invalid);
}
