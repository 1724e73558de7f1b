/*
 * Turns a press and a release into one click and draws a frame while the row is selected. The
 * press handler claims the left button so that the release comes back here, and the release
 * handler emits the signal if the pointer is still inside. Painting reads the flag that
 * setSelected stores and the fill that setSelectedFill stores.
 */
#include "ui/selectablerow.h"

#include "ui/outlinedbox.h"

#include "ui/accessibility.h"
#include "ui/palette.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

SelectableRow::SelectableRow(QWidget *parent) : QWidget(parent), m_selectedFill(Palette::selectionFill)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SelectableRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    // Announced after the flag is stored, so a reader of the selected property already gets the
    // new value.
    announceSelection(this, selected);
    update();
}

void SelectableRow::setSelectedFill(ViewStyle::ColorRole fill)
{
    m_selectedFill = fill;
    update();
}

void SelectableRow::paintEvent(QPaintEvent *)
{
    if (!m_selected)
        return;
    QPainter painter(this);
    drawOutlinedBox(painter, rect(), 9, m_selectedFill(), Palette::selectionBorder());
}

void SelectableRow::mousePressEvent(QMouseEvent *event)
{
    // An ignored press goes on to the parent, which would then receive the release too.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void SelectableRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

QHBoxLayout *leadColumnLayout(SelectableRow *row, QWidget *lead, int leadWidth, int margin)
{
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(margin, 10, margin, 10);
    layout->setSpacing(12);
    auto *leadCell = new QWidget;
    leadCell->setFixedWidth(leadWidth);
    // Presses on the lead fall through to the row, so this column is clickable as well.
    leadCell->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *leadLayout = new QHBoxLayout(leadCell);
    leadLayout->setContentsMargins(0, 0, 0, 0);
    leadLayout->addWidget(lead, 0, Qt::AlignLeft | Qt::AlignVCenter);
    leadLayout->addStretch();
    layout->addWidget(leadCell, 0, Qt::AlignVCenter);
    return layout;
}
