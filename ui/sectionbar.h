// A band of a panel screen: a header with a separator line below, or a footer on the bar background with
// a separator line above; the line spans the full width.
#pragma once

#include "ui/viewstyle.h"

#include <QWidget>

class SectionBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SectionBar)

public:
    enum class Line
    {
        top,
        bottom
    };

    // `background` may be null for no fill.
    SectionBar(Line line, ViewStyle::ColorRole background, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Line m_line;
    ViewStyle::ColorRole m_background;
};
