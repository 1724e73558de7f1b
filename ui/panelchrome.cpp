#include "ui/panelchrome.h"

#include "ui/palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

PanelChrome::PanelChrome(int width, int radius, QWidget *parent)
    : QWidget(parent), m_width(width), m_radius(radius), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setFixedWidth(width);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void PanelChrome::setChromeWidth(int width)
{
    if (width == m_width)
        return;
    m_width = width;
    setFixedWidth(width);
}

void PanelChrome::setContent(QWidget *content)
{
    if (m_content == content)
        return;
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = content;
    if (content)
        m_layout->addWidget(content);
}

QSize PanelChrome::sizeHint() const
{
    return {m_width, m_layout->sizeHint().height()};
}

void PanelChrome::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    painter.fillPath(outline, Palette::panelBackground());
    painter.setPen(QPen(Palette::panelBorder(), 1));
    painter.drawPath(outline);
}
