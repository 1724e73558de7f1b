#include "ui/cappedscroll.h"

#include "ui/panelscrollbar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QScrollBar>

#include <algorithm>

CappedScroll::CappedScroll(int maxHeight, QWidget *content, QWidget *parent)
    : QScrollArea(parent), m_maxHeight(maxHeight)
{
    setFrameShape(QFrame::NoFrame);
    // A click on a row must not take the keyboard from the field the list belongs to.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBar(new PanelScrollBar(this));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setWidget(content);
    // setWidget() turns the content's background on; the rows sit on the panel's own background.
    content->setAutoFillBackground(false);
    content->installEventFilter(this);
    fitToContent();
}

void CappedScroll::fitToContent()
{
    const int content = contentHeight();
    const Qt::ScrollBarPolicy policy = content > m_maxHeight ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (verticalScrollBarPolicy() != policy)
        setVerticalScrollBarPolicy(policy);
    const int height = std::min(m_maxHeight, content);
    if (minimumHeight() != height || maximumHeight() != height)
        setFixedHeight(height);
}

int CappedScroll::contentHeight() const
{
    const QWidget *content = widget();
    if (!content || !content->layout())
        return content ? content->sizeHint().height() : 0;
    return content->layout()->sizeHint().height();
}

QSize CappedScroll::sizeHint() const
{
    const QWidget *content = widget();
    const int width = content ? content->sizeHint().width() : 0;
    return {width, std::min(m_maxHeight, contentHeight())};
}

QSize CappedScroll::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void CappedScroll::setMaxHeight(int maxHeight)
{
    if (maxHeight == m_maxHeight)
        return;
    m_maxHeight = maxHeight;
    fitToContent();
    updateGeometry();
}

bool CappedScroll::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        fitToContent();
        updateGeometry();
    }
    return QScrollArea::eventFilter(watched, event);
}

QWidget *CappedScroll::rowWithIdentity(int identity) const
{
    if (!widget())
        return nullptr;
    const auto children = widget()->findChildren<QWidget *>();
    for (QWidget *child : children) {
        const QVariant value = child->property(identityProperty);
        if (value.isValid() && value.toInt() == identity)
            return child;
    }
    return nullptr;
}

void CappedScroll::setSelection(int selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    revealSelection();
}

void CappedScroll::revealSelection()
{
    QWidget *row = rowWithIdentity(m_selection);
    if (!row)
        return;
    // A row just added has its place only once the content has its new size, which the scroll area gives it
    // when its posted layout request comes round: asked for now, the row is scrolled to in the same paint.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &request);
    if (QLayout *layout = widget()->layout())
        layout->activate();
    ensureWidgetVisible(row, 0, 0);
}

void CappedScroll::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // Grown or shrunk along with its rows, the list keeps the selected one in view.
    revealSelection();
}
