// The lists' scroll bar, in the panel and the entries window: a slim rounded handle on the list's own background,
// as cheap to paint as a row.
#pragma once

#include <QScrollBar>

class PanelScrollBar final : public QScrollBar
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PanelScrollBar)

public:
    explicit PanelScrollBar(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
