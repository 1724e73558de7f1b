/*
 * Paints a capsule with an optional indicator in front of a short text and works out the size it
 * needs. setState stores the running flag and the label; text() turns them into the wording that
 * is measured, drawn and given to screen readers. sizeHint and paintEvent add up the same paddings
 * and indicator width, so a change to one has to be made in the other.
 */
#include "ui/statuspill.h"

#include "ui/palette.h"
#include "ui/viewstyle.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int indicatorWidth = 8; // the dot, or the two bars of the pause sign (2.5 + 2 + 2.5, rounded up)
constexpr int gap = 6;
constexpr int paddingX = 9;
constexpr int paddingY = 4;

} // namespace

StatusPill::StatusPill(QWidget *parent) : QWidget(parent)
{
    setFont(ViewStyle::font(12, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(text());
}

void StatusPill::setState(bool running, const std::optional<QString> &label)
{
    if (running == m_running && label == m_label)
        return;
    // Read before the members change, because text() works from them.
    const QString before = text();
    m_running = running;
    m_label = label;
    if (text() != before) {
        setAccessibleName(text());
        updateGeometry();
    }
    update();
}

QString StatusPill::text() const
{
    // An empty string still counts as a label; only nullopt falls back to the wording.
    if (m_label)
        return *m_label;
    return m_running ? QStringLiteral("läuft") : QStringLiteral("pausiert");
}

QSize StatusPill::sizeHint() const
{
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // With an indicator, 18 + 8 + 6 = 32 pixels are added to the text width, without one 18.
    const int indicator = hasIndicator() ? indicatorWidth + gap : 0;
    return {paddingX * 2 + indicator + textWidth, paddingY * 2 + fontMetrics().height()};
}

void StatusPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(capsule, m_running ? Palette::selectionFill() : Palette::fieldBackground());

    qreal x = paddingX;
    const qreal midY = bounds.height() / 2;
    // The same cases as in hasIndicator(): running draws the dot, paused without a label the bars,
    // and paused with a label neither, so its text starts at paddingX.
    if (m_running) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::accent());
        painter.drawEllipse(QRectF(x, midY - 4, 8, 8));
        x += indicatorWidth + gap;
    } else if (!m_label) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::tertiaryText());
        painter.drawRoundedRect(QRectF(x, midY - 4, 2.5, 8), 1, 1);
        painter.drawRoundedRect(QRectF(x + 4.5, midY - 4, 2.5, 8), 1, 1);
        x += indicatorWidth + gap;
    }
    painter.setPen(m_running ? Palette::accentStrongText() : Palette::secondaryText());
    painter.setBrush(Qt::NoBrush);
    painter.drawText(QRectF(x, 0, bounds.width() - x, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}
