// Runs an action 50 ms later on the main loop, once the views have been laid out.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// `context` plays the owner: when it is gone, the action does not run.
inline void afterLayout(const QObject *context, std::function<void()> action)
{
    QTimer::singleShot(50, context, std::move(action));
}
