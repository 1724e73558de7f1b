// Runs an action 50 ms later on the main loop, once the views have been laid out.
#pragma once

#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>

// `context` plays the owner: when it is gone, the action does not run.
inline void afterLayout(const QObject *context, std::function<void()> action)
{
    QTimer::singleShot(50, context, std::move(action));
}

// Moves the keyboard focus into `field` of `screen` once the screen has been laid out, if it is still shown
// then. While its window is hidden the field takes the focus at once as well, so the window's first paint,
// when it becomes active, already shows the field focused.
inline void focusAfterLayout(QWidget *screen, QWidget *field)
{
    QWidget *window = screen->window();
    if (!window->isVisible() && screen->isVisibleTo(window))
        field->setFocus(Qt::OtherFocusReason);
    afterLayout(screen, [screen, field] {
        if (screen->isVisible())
            field->setFocus(Qt::OtherFocusReason);
    });
}
