/*
 * Paints only the rounded background of a button; its title and key cap are child widgets placed
 * on top by a layout. The colours of a primary button come from the caller's function and fixed
 * white, those of the others from the palette. A click runs the action given at construction.
 */
#include "ui/dialogbutton.h"

#include "platform/appearance.h"
#include "platform/keyglyphs.h"
#include "ui/keycap.h"
#include "ui/palette.h"
#include "ui/palettelabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

QColor whiteCapFill()
{
    QColor c(255, 255, 255);
    c.setAlphaF(0.22f);
    return c;
}

QColor secondaryCapFill()
{
    // The cap lies on a button filled with this same colour, so its alpha is scaled down: 0.5
    // becomes 0.3.
    QColor c = Palette::keyCapBackground();
    c.setAlphaF(c.alphaF() * 0.6f);
    return c;
}

} // namespace

DialogButton::DialogButton(const QString &title, const QString &key, bool primary, ViewStyle::ColorRole fill,
                           std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), m_primary(primary), m_fill(fill),
      m_title(new PaletteLabel(title, 13, primary ? QFont::DemiBold : QFont::Medium,
                               primary ? ViewStyle::white : Palette::primaryText)),
      m_key(new KeyCap(platformKeyGlyph(key)))
{
    setText(title);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 0, 14, 0);
    layout->setSpacing(8);
    layout->addWidget(m_title, 0, Qt::AlignVCenter);
    layout->addWidget(m_key, 0, Qt::AlignVCenter);
    // Presses on the cap go through to the button beneath, so they count as clicks on it.
    m_key->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (primary) {
        m_key->setColors(whiteCapFill(), ViewStyle::white());
    } else {
        // Colours passed to setColors() stay fixed in the cap, so they are computed anew whenever
        // the appearance changes.
        const auto applyCapColors = [this] { m_key->setColors(secondaryCapFill(), Palette::keyCapForeground()); };
        applyCapColors();
        connect(&Appearance::instance(), &Appearance::changed, this, applyCapColors);
    }
    // Calling an empty std::function throws, so without an action the click stays unconnected.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

QColor DialogButton::fillColor() const
{
    // The function is called only for a primary button; for others it may be empty.
    return m_primary ? m_fill() : Palette::keyCapBackground();
}

QSize DialogButton::sizeHint() const
{
    return {layout()->sizeHint().width(), 36};
}

void DialogButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 7, 7);
    QColor fill = fillColor();
    if (isDown())
        fill = fill.darker(112);
    painter.fillPath(shape, fill);
}
