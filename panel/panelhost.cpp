/*
 * Holds the root widget at the top centre, tells what size it wants and signals each layout
 * request, so that whoever sizes the window can measure again.
 */
#include "panel/panelhost.h"

#include <QEvent>
#include <QVBoxLayout>

PanelHost::PanelHost(QWidget *root, QWidget *parent) : QWidget(parent), m_root(root)
{
    setObjectName(QStringLiteral("panelHost"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The controller sizes the window; the layout only fills it.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(root, 0, Qt::AlignTop | Qt::AlignHCenter);
}

QSize PanelHost::fittingSize() const
{
    const QSize hint = m_root->sizeHint();
    // A root that asks for no width gives an empty size, without its height being asked for.
    if (hint.width() <= 0)
        return {0, 0};
    const int height = m_root->hasHeightForWidth() ? m_root->heightForWidth(hint.width()) : hint.height();
    return {hint.width(), height};
}

bool PanelHost::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // Emitted even when the size turns out the same.
    if (event->type() == QEvent::LayoutRequest)
        Q_EMIT contentSizeChanged();
    return handled;
}
