/*
 * Draws an outlined box around one input widget. The border colour is not stored but worked out at
 * each paint from the invalid flag, the border mode and the input's focus, so a change of flag or
 * focus needs no more than a repaint.
 */
#include "ui/fieldbox.h"

#include "ui/outlinedbox.h"

#include "ui/palette.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

FieldBox::FieldBox(QWidget *input, const QMargins &padding, qreal radius, Border border, QWidget *parent)
    : QWidget(parent), m_input(input), m_radius(radius), m_border(border)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding);
    layout->setSpacing(0);
    layout->addWidget(input);
    // Focus events go to the input and not to the box, which has to watch them to repaint its
    // border in time.
    input->installEventFilter(this);
}

void FieldBox::setInvalid(bool invalid)
{
    if (invalid == m_invalid)
        return;
    m_invalid = invalid;
    update();
}

QColor FieldBox::borderColor() const
{
    // The flag is tested first, so it wins over focus and mode.
    if (m_invalid)
        return Palette::warning();
    if (m_border == Border::flagOnly)
        return Palette::fieldBorder();
    if (m_border == Border::alwaysAccent || m_input->hasFocus())
        return Palette::accent();
    return Palette::fieldBorder();
}

bool FieldBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_input && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void FieldBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawOutlinedBox(painter, rect(), m_radius, Palette::fieldBackground(), borderColor());
}

// A click on the padding around the text still lands in the field.
void FieldBox::mousePressEvent(QMouseEvent *event)
{
    m_input->setFocus(Qt::MouseFocusReason);
    event->accept();
}
