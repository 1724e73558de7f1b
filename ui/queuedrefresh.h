// A refresh that runs once on the next turn of the event loop, however many change signals ask for it before:
// a burst of changes is brought to the screen in one go.
#pragma once

#include <QObject>

#include <functional>

class QueuedRefresh final
{
    Q_DISABLE_COPY_MOVE(QueuedRefresh)

public:
    // `context` owns this object; once it is gone, a refresh still waiting does not run.
    QueuedRefresh(QObject *context, std::function<void()> refresh) : m_context(context), m_refresh(std::move(refresh))
    {}

    void request()
    {
        if (m_queued)
            return;
        m_queued = true;
        QMetaObject::invokeMethod(
            m_context, [this] { flush(); }, Qt::QueuedConnection);
    }

    // Runs a waiting refresh now; its queued turn then finds nothing left to do.
    void flush()
    {
        if (!m_queued)
            return;
        m_queued = false;
        m_refresh();
    }

private:
    QObject *m_context;
    std::function<void()> m_refresh;
    bool m_queued = false;
};
