#include "ui/palettelabel.h"

#include "platform/appearance.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

PaletteLabel::PaletteLabel(qreal pixelSize, QFont::Weight weight, ViewStyle::ColorRole role, QWidget *parent)
    : QLabel(parent), m_role(role)
{
    setTextFormat(Qt::PlainText);
    // Inside a button the inherited role would be the button text; the palette role decides here.
    setForegroundRole(QPalette::WindowText);
    setFont(ViewStyle::font(pixelSize, weight));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    applyRole();
    connect(&Appearance::instance(), &Appearance::changed, this, &PaletteLabel::applyRole);
}

PaletteLabel::PaletteLabel(const QString &text, qreal pixelSize, QFont::Weight weight, ViewStyle::ColorRole role,
                           QWidget *parent)
    : PaletteLabel(pixelSize, weight, role, parent)
{
    setText(text);
}

void PaletteLabel::setPlainText(const QString &text)
{
    if (text != this->text())
        setText(text);
}

void PaletteLabel::setRole(ViewStyle::ColorRole role)
{
    if (role == m_role)
        return;
    m_role = role;
    applyRole();
}

void PaletteLabel::setWeight(QFont::Weight weight)
{
    if (font().weight() == weight)
        return;
    QFont f = font();
    f.setWeight(weight);
    setFont(f);
}

void PaletteLabel::applyRole()
{
    const QColor color = m_role();
    QPalette p = palette();
    if (p.color(QPalette::WindowText) == color && p.color(QPalette::Inactive, QPalette::WindowText) == color)
        return;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::WindowText, color);
    setPalette(p);
}

void PaletteLabel::setLines(Lines lines)
{
    m_lines = lines;
    m_shownWidth = -1;
    setWordWrap(lines == Lines::wrapped);
    QSizePolicy policy = sizePolicy();
    policy.setHorizontalPolicy(lines == Lines::elided ? QSizePolicy::Ignored : QSizePolicy::Preferred);
    setSizePolicy(policy);
    updateGeometry();
}

namespace {

// One line: line breaks of a task text read as blanks.
QString singleLine(QString text)
{
    for (QChar &c : text) {
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return text;
}

} // namespace

// The height of one line: the font's own, but not over 1.25 times its size where the font keeps room above
// and below for marks the text does not carry (Noto Sans reserves it for stacked accents). The text's own
// marks always fit, the line being centred on the font's height.
int PaletteLabel::lineHeight(const QString &line) const
{
    if (m_lineHeight >= 0 && m_lineHeightText == line)
        return m_lineHeight;
    m_lineHeightText = line;
    m_lineHeight = measureLineHeight(line);
    return m_lineHeight;
}

int PaletteLabel::measureLineHeight(const QString &line) const
{
    const QFontMetrics metrics = fontMetrics();
    const int pixelSize = font().pixelSize();
    if (pixelSize <= 0)
        return metrics.height();
    const int cap = int(std::ceil(pixelSize * 1.25));
    if (cap >= metrics.height())
        return metrics.height();
    const QRect ink = metrics.tightBoundingRect(line + QStringLiteral("…"));
    const int room = std::min(metrics.ascent() + ink.top(), metrics.descent() - ink.bottom() - 1);
    return std::max(cap, metrics.height() - 2 * std::max(0, room));
}

void PaletteLabel::setSpacedCapitals(qreal letterSpacing)
{
    QFont f = font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    f.setCapitalization(QFont::AllUppercase);
    setFont(f);
}

bool PaletteLabel::isOneLine() const
{
    return m_lines == Lines::elided || (m_lines == Lines::natural && !text().contains(u'\n'));
}

QSize PaletteLabel::sizeHint() const
{
    if (!isOneLine())
        return QLabel::sizeHint();
    const QString line = singleLine(text());
    const int cut = fontMetrics().height() - lineHeight(line);
    if (m_lines == Lines::natural)
        return QLabel::sizeHint() - QSize(0, cut);
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(line) + m.left() + m.right(),
            fontMetrics().height() - cut + m.top() + m.bottom()};
}

QSize PaletteLabel::minimumSizeHint() const
{
    if (m_lines == Lines::elided)
        return {0, sizeHint().height()};
    if (isOneLine())
        return {QLabel::minimumSizeHint().width(), sizeHint().height()};
    return QLabel::minimumSizeHint();
}

void PaletteLabel::paintEvent(QPaintEvent *event)
{
    if (!isOneLine()) {
        QLabel::paintEvent(event);
        return;
    }
    const QRect area = contentsRect();
    const QStaticText &line = shownLine(area.width());
    const QSizeF size = line.size();
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    qreal x = area.left();
    if (align & Qt::AlignRight)
        x = area.right() + 1 - size.width();
    else if (align & Qt::AlignHCenter)
        x = area.left() + (area.width() - size.width()) / 2;
    // A line box lower than the font's height cuts the room the font keeps above and below equally.
    const qreal cut = (fontMetrics().height() - lineHeight(singleLine(text()))) / 2.0;
    qreal y = area.top() - cut;
    if (align & Qt::AlignBottom)
        y = area.bottom() + 1 - size.height() + cut;
    else if (align & Qt::AlignVCenter)
        y = area.top() + (area.height() - size.height()) / 2;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // drawStaticText() draws a strike-out or underline with the painter's translation taken out of its state
    // behind the paint engine's back: a label anywhere but at its window's origin loses the line.
    const QFont &f = font();
    if (f.strikeOut() || f.underline() || f.overline()) {
        painter.drawText(QPointF(x, y + fontMetrics().ascent()), line.text());
        return;
    }
    painter.drawStaticText(QPointF(x, y), line);
}

void PaletteLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        m_shownWidth = -1;
        m_lineHeight = -1;
    }
    QLabel::changeEvent(event);
}

const QStaticText &PaletteLabel::shownLine(int width)
{
    const int key = m_lines == Lines::elided ? width : 0;
    if (key == m_shownWidth && m_shownText == text())
        return m_shown;
    m_shownText = text();
    m_shownWidth = key;
    const QString line = m_lines == Lines::elided
                             ? fontMetrics().elidedText(singleLine(m_shownText), Qt::ElideRight, width)
                             : m_shownText;
    m_shown.setTextFormat(Qt::PlainText);
    m_shown.setText(line);
    m_shown.prepare(QTransform(), font());
    return m_shown;
}
