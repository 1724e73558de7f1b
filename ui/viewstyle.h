// Fonts and the few colours of the views of every window that are not palette roles.
#pragma once

#include <QColor>
#include <QFont>

class QWidget;

namespace ViewStyle {

// A palette role, read when drawing so the current appearance applies.
using ColorRole = QColor (*)();

// The system font at a size in logical pixels.
QFont font(qreal pixelSize, QFont::Weight weight = QFont::Normal);

// The buttons that delete.
QColor systemRed();
QColor white();

// Removes every platform decoration from a text field and colours its text and placeholder.
void styleTextField(QWidget *field, const QFont &font);

} // namespace ViewStyle
