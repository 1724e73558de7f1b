/*
 * Keeps a scroll area at the size of its content, cut to the height its screen allows, and scrolls
 * the rest with an overlaid bar. A resize of the content leads through the event filter to
 * fitToScreen(); the window's own resize then places the bar. The area's hidden scroll bar stays
 * the source of range and position, and the overlaid bar mirrors it.
 */
#include "app/fittedscrollwindow.h"

#include "ui/panelscrollbar.h"
#include "ui/windowfit.h"

#include <QEvent>
#include <QScreen>
#include <QScrollBar>

FittedScrollWindow::FittedScrollWindow(QWidget *content, QWidget *parent)
    : QScrollArea(parent), m_bar(new PanelScrollBar(this))
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    // The area's own bars would take their width from the content.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(content);
    content->installEventFilter(this);

    QScrollBar *own = verticalScrollBar();
    connect(own, &QScrollBar::rangeChanged, m_bar, [this](int minimum, int maximum) {
        m_bar->setRange(minimum, maximum);
        m_bar->setPageStep(verticalScrollBar()->pageStep());
        m_bar->setSingleStep(verticalScrollBar()->singleStep());
        // Content 1200 high in a window 1000 high gives the range 0 to 200 and shows the bar;
        // content that fits gives 0 to 0 and hides it.
        m_bar->setVisible(maximum > minimum);
    });
    connect(own, &QScrollBar::valueChanged, m_bar, &QScrollBar::setValue);
    // The two bars drive each other without looping, because a scroll bar emits valueChanged only
    // when its value really changes.
    connect(m_bar, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
    m_bar->hide();
    fitToScreen();
}

void FittedScrollWindow::fitToScreen()
{
    QSize size = widget()->size();
    if (const QScreen *screen = WindowFit::screenOf(*this))
        size.setHeight(std::min(size.height(), WindowFit::largestContent(*this, screen->availableGeometry()).height()));
    // The second condition catches a window that already has the right size but isn't fixed to it
    // yet.
    if (size != this->size() || minimumSize() != maximumSize())
        setFixedSize(size);
}

bool FittedScrollWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget() && event->type() == QEvent::Resize)
        fitToScreen();
    return QScrollArea::eventFilter(watched, event);
}

void FittedScrollWindow::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    placeScrollBar();
}

void FittedScrollWindow::placeScrollBar()
{
    const int barWidth = m_bar->sizeHint().width();
    // The bar lies over the right edge instead of in a layout, so it must be raised above the
    // viewport.
    m_bar->setGeometry(width() - barWidth, 0, barWidth, height());
    m_bar->raise();
}
