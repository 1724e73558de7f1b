// A top-level window around content of a fixed size: as large as the content, never larger than the available
// area of its screen. Taller content scrolls, with a slim scroll bar over the content's right margin, so the
// content keeps its width.
#pragma once

#include <QScrollArea>

class PanelScrollBar;

class FittedScrollWindow final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FittedScrollWindow)

public:
    // Takes ownership of `content`.
    explicit FittedScrollWindow(QWidget *content, QWidget *parent = nullptr);

    // Sizes the window to its content within the available area of the screen it is on.
    void fitToScreen();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeScrollBar();

    PanelScrollBar *m_bar;
};
