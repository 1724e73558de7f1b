/*
 * Supplies fonts and colours to the views and strips text inputs down to bare text, so that a
 * surrounding box can draw the frame. Colours depend on the appearance: styleTextField sets them
 * once and again at each appearance change.
 */
#include "ui/viewstyle.h"

#include "platform/appearance.h"
#include "ui/palette.h"

#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>

#include <cmath>

namespace ViewStyle {

QFont font(qreal pixelSize, QFont::Weight weight)
{
    QFont f;
    // Fractional sizes (12.5) have no pixel form; the smaller whole size keeps lines from growing.
    f.setPixelSize(std::max(1, int(std::floor(pixelSize))));
    f.setWeight(weight);
    return f;
}

// Worked out at each call, so a stored result does not follow a later appearance change.
QColor systemRed()
{
    return Palette::appearanceColor(Appearance::instance().isDark(), QColor(255, 69, 58), QColor(255, 59, 48));
}

QColor white()
{
    return QColor(255, 255, 255);
}

namespace {

void applyFieldColors(QWidget *field)
{
    QPalette palette = field->palette();
    // All three groups get the same colours, so a field looks alike in an inactive window or when
    // disabled.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, Qt::transparent);
        palette.setColor(group, QPalette::Window, Qt::transparent);
        palette.setColor(group, QPalette::Text, Palette::primaryText());
        palette.setColor(group, QPalette::PlaceholderText, Palette::tertiaryText());
        palette.setColor(group, QPalette::Highlight, Palette::selectionFill());
        palette.setColor(group, QPalette::HighlightedText, Palette::primaryText());
    }
    field->setPalette(palette);
}

} // namespace

void styleTextField(QWidget *field, const QFont &font)
{
    field->setFont(font);
    field->setAutoFillBackground(false);
    if (auto *line = qobject_cast<QLineEdit *>(field)) {
        line->setFrame(false);
        line->setTextMargins(0, 0, 0, 0);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(field)) {
        plain->setFrameShape(QFrame::NoFrame);
        // The viewport is a widget of its own and would otherwise still fill its background.
        plain->viewport()->setAutoFillBackground(false);
        plain->document()->setDocumentMargin(0);
    }
    applyFieldColors(field);
    // With the field as context the connection ends when the field is destroyed. Each call adds
    // another connection, so style a field once.
    QObject::connect(&Appearance::instance(), &Appearance::changed, field, [field] { applyFieldColors(field); });
}

} // namespace ViewStyle
