// The few symbols the panel shows (search, edit, add, already booked), drawn as lines so they follow the
// text size and the palette colour.
#pragma once

#include "ui/viewstyle.h"

#include <QWidget>

class QPainter;

enum class Symbol
{
    magnifyingGlass,
    pencil,
    plus,
    clockArrow
};

// Draws the symbol centred in a square of `size` pixels inside `box`.
void paintSymbol(QPainter &painter, Symbol symbol, const QRectF &box, qreal size, const QColor &color,
                 QFont::Weight weight);

class SymbolIcon final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SymbolIcon)

public:
    // `size` is the symbol's text size; `frame` the widget's square (0: the size itself).
    SymbolIcon(Symbol symbol, qreal size, QFont::Weight weight, ViewStyle::ColorRole role, int frame = 0,
               QWidget *parent = nullptr);

    void setRole(ViewStyle::ColorRole role);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Symbol m_symbol;
    qreal m_size;
    QFont::Weight m_weight;
    ViewStyle::ColorRole m_role;
    int m_frame;
};
