// Lays a view out at once, before it is painted.
#pragma once

#include <QCoreApplication>
#include <QLayout>
#include <QWidget>

// Lays out what changed inside `root`, innermost first, so every size hint up to `root` is current now, not only
// once the posted layout requests have come round; then what that asked of the widgets around it (scroll bars,
// a taller footer, the window), which would otherwise be done in a later turn that paints a second time.
inline void settleLayouts(QWidget *root)
{
    if (root && !root->isHidden()) {
        const QList<QLayout *> layouts = root->findChildren<QLayout *>();
        for (auto it = layouts.crbegin(); it != layouts.crend(); ++it) {
            QLayout *layout = *it;
            if (layout->parentWidget() && layout->parentWidget()->layout() == layout)
                layout->activate();
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}
