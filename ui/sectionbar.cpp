/*
 * Paints an optional background and a one-pixel line, clipped to the nearest PanelChrome among its
 * ancestors; without one it paints unclipped.
 */
#include "ui/sectionbar.h"

#include "ui/palette.h"

#include "ui/panelchrome.h"

#include <QPainter>
#include <QPainterPath>

SectionBar::SectionBar(Line line, ViewStyle::ColorRole background, QWidget *parent)
    : QWidget(parent), m_line(line), m_background(background)
{}

void SectionBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The band reaches the panel's edges; keep it inside the rounded frame and its border.
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto *chrome = qobject_cast<PanelChrome *>(ancestor)) {
            QPainterPath inside;
            // One less than the frame's radius because the clip lies one pixel further in: 12
            // gives 11, and 0 stays 0.
            const qreal radius = std::max(0, chrome->radius() - 1);
            // The clip is in this bar's coordinates: for a bar 300 below the panel's top, the
            // panel starts at y -300.
            inside.addRoundedRect(QRectF(QRect(mapFrom(chrome, QPoint(0, 0)), chrome->size())).adjusted(1, 1, -1, -1),
                                  radius, radius);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setClipPath(inside);
            break;
        }
    }
    if (m_background)
        painter.fillRect(rect(), m_background());
    const int y = m_line == Line::top ? 0 : height() - 1;
    painter.fillRect(QRect(0, y, width(), 1), Palette::separator());
}
