/*
 * Keeps the root widget at its top centre, measures it on demand and calls onContentSizeChange, if
 * set, on each layout request.
 */
#include "panel/panelhostingview.h"

#include <QEvent>
#include <QVBoxLayout>

PanelHostingView::PanelHostingView(QWidget *rootView, QWidget *parent) : QWidget(parent), m_root(rootView)
{
    setObjectName(QStringLiteral("panelHost"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The controller sizes the window; the layout only fills it.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(rootView, 0, Qt::AlignTop | Qt::AlignHCenter);
}

QSize PanelHostingView::fittingSize() const
{
    const QSize hint = m_root->sizeHint();
    if (hint.width() <= 0)
        return {0, 0};
    // A root whose height depends on its width, such as wrapped text, is measured at the width it
    // asks for; others give their hint as it is.
    const int height = m_root->hasHeightForWidth() ? m_root->heightForWidth(hint.width()) : hint.height();
    return {hint.width(), height};
}

bool PanelHostingView::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest && onContentSizeChange)
        onContentSizeChange();
    return handled;
}
