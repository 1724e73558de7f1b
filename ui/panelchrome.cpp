#include "ui/panelchrome.h"

#include "ui/outlinedbox.h"
#include "ui/palette.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Straight rows kept between the top and the bottom corners of the cached frame.
constexpr int bandRows = 32;

void paintFrame(QPainter &painter, const QRectF &area, int radius)
{
    paintOutlinedBox(painter, area, radius, Palette::panelBackground(), Palette::panelBorder());
}

} // namespace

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

// Filling the whole rounded outline costs milliseconds at panel size. Every row below the top corners and above
// the bottom ones looks the same, so the frame is painted once at a small height and put together from its parts.
void PanelChrome::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int cap = m_radius + 1;
    const qreal ratio = devicePixelRatioF();
    if (height() < 2 * cap + 1 || ratio != std::round(ratio)) {
        paintFrame(painter, rect(), m_radius);
        return;
    }
    const QPixmap &frame = frameParts();
    const auto rows = [&](int from, int count) { return QRectF(0, from * ratio, width() * ratio, count * ratio); };
    painter.drawPixmap(QPointF(0, 0), frame, rows(0, cap));
    for (int y = cap; y < height() - cap; y += bandRows)
        painter.drawPixmap(QPointF(0, y), frame, rows(cap, std::min(bandRows, height() - cap - y)));
    painter.drawPixmap(QPointF(0, height() - cap), frame, rows(cap + bandRows, cap));
}

const QPixmap &PanelChrome::frameParts()
{
    const FrameKey key{width(), devicePixelRatioF(), Palette::panelBackground().rgba(), Palette::panelBorder().rgba()};
    if (key == m_frameKey && !m_frame.isNull())
        return m_frame;
    const QSize size(width(), 2 * (m_radius + 1) + bandRows);
    m_frame = QPixmap(size * key.ratio);
    m_frame.setDevicePixelRatio(key.ratio);
    m_frame.fill(Qt::transparent);
    QPainter painter(&m_frame);
    paintFrame(painter, QRectF(QPointF(0, 0), size), m_radius);
    m_frameKey = key;
    return m_frame;
}
