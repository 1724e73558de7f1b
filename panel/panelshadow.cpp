#include "panel/panelshadow.h"

#include <QPainter>
#include <QPainterPath>

#include <vector>

namespace {

constexpr int blur = 14;    // how far the shadow reaches beyond the panel's edge
constexpr int offset = 4;   // how far it falls below the panel
constexpr int opacity = 70; // of 255, where the shadow is darkest

// One pass of a box blur over a square of alpha values, along rows or along columns.
void boxBlur(std::vector<int> &alpha, int size, int radius, bool rows)
{
    std::vector<int> line(static_cast<size_t>(size));
    for (int outer = 0; outer < size; ++outer) {
        const auto at = [&](int inner) -> int & {
            return rows ? alpha[size_t(outer * size + inner)] : alpha[size_t(inner * size + outer)];
        };
        for (int i = 0; i < size; ++i)
            line[size_t(i)] = at(i);
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += i >= 0 && i < size ? line[size_t(i)] : 0;
        for (int i = 0; i < size; ++i) {
            at(i) = sum / (2 * radius + 1);
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            sum += (entering < size ? line[size_t(entering)] : 0) - (leaving >= 0 ? line[size_t(leaving)] : 0);
        }
    }
}

} // namespace

PanelShadow::PanelShadow(int cornerRadius) : m_radius(cornerRadius)
{}

QMargins PanelShadow::margins()
{
    return {blur, blur - offset, blur, blur + offset};
}

// The shadow of a rounded square just large enough for its corners; the middle row and column are stretched.
void PanelShadow::makeTile()
{
    const int corner = blur + m_radius;
    const int size = 2 * corner + 1;
    QImage shape(size, size, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(blur, blur, 2 * m_radius + 1, 2 * m_radius + 1), m_radius, m_radius);
        painter.fillPath(path, QColor(0, 0, 0, opacity));
    }
    std::vector<int> alpha(static_cast<size_t>(size * size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            alpha[size_t(y * size + x)] = qAlpha(shape.pixel(x, y));
    }
    // Three box blurs come close to a Gaussian one.
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(alpha, size, blur / 3, true);
        boxBlur(alpha, size, blur / 3, false);
    }
    m_tile = QImage(size, size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size; ++y) {
        auto *line = reinterpret_cast<QRgb *>(m_tile.scanLine(y));
        for (int x = 0; x < size; ++x)
            line[x] = qRgba(0, 0, 0, alpha[size_t(y * size + x)]);
    }
}

void PanelShadow::paint(QPainter &painter, const QRect &panel, const QRect &dirty)
{
    if (m_tile.isNull())
        makeTile();
    const int corner = blur + m_radius;
    const QRect shadow = panel.adjusted(-blur, -blur + offset, blur, blur + offset);
    if (shadow.width() < 2 * corner || shadow.height() < 2 * corner)
        return;
    const int middleWidth = shadow.width() - 2 * corner;
    const int middleHeight = shadow.height() - 2 * corner;
    const int far = corner + 1; // where the tile's far corner begins
    const struct
    {
        QRect target;
        QRect source;
    } pieces[] = {
        {{shadow.left(), shadow.top(), corner, corner}, {0, 0, corner, corner}},
        {{shadow.right() + 1 - corner, shadow.top(), corner, corner}, {far, 0, corner, corner}},
        {{shadow.left(), shadow.bottom() + 1 - corner, corner, corner}, {0, far, corner, corner}},
        {{shadow.right() + 1 - corner, shadow.bottom() + 1 - corner, corner, corner}, {far, far, corner, corner}},
        {{shadow.left() + corner, shadow.top(), middleWidth, corner}, {corner, 0, 1, corner}},
        {{shadow.left() + corner, shadow.bottom() + 1 - corner, middleWidth, corner}, {corner, far, 1, corner}},
        {{shadow.left(), shadow.top() + corner, corner, middleHeight}, {0, corner, corner, 1}},
        {{shadow.right() + 1 - corner, shadow.top() + corner, corner, middleHeight}, {far, corner, corner, 1}},
    };
    // The middle lies under the panel, which is opaque.
    for (const auto &piece : pieces) {
        if (piece.target.intersects(dirty))
            painter.drawImage(piece.target, m_tile, piece.source);
    }
}
