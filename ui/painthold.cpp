#include "ui/painthold.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace {

constexpr int limitMs = 100;

} // namespace

PaintHold::PaintHold(QWidget *window) : QObject(window), m_window(window)
{
    m_limit.setSingleShot(true);
    m_limit.setInterval(limitMs);
    connect(&m_limit, &QTimer::timeout, this, &PaintHold::release);
    window->installEventFilter(this);
}

void PaintHold::untilActive()
{
    if (m_window->isVisible())
        return;
    // Shown again before the window system took the focus away, the window is still Qt's focus window and
    // is not activated again: its expose is all that comes.
    if (QWindow *handle = m_window->windowHandle(); handle && QGuiApplication::focusWindow() == handle) {
        watch(handle);
        hold(Awaited::expose);
        return;
    }
    hold(Awaited::activation);
}

void PaintHold::untilExposed()
{
    if (!m_window->isVisible() || m_awaited == Awaited::activation)
        return;
    QWindow *handle = m_window->windowHandle();
    if (!handle)
        return;
    watch(handle);
    hold(Awaited::expose);
}

void PaintHold::watch(QWindow *handle)
{
    if (m_handle == handle)
        return;
    m_handle = handle;
    handle->installEventFilter(this);
}

void PaintHold::hold(Awaited awaited)
{
    m_awaited = awaited;
    m_window->setUpdatesEnabled(false);
    m_limit.start();
}

// The whole window is painted at once when an expose asks for it, else on the next turn. Qt keeps what was
// to be painted while the hold lasted, but asks for no paint of it again.
void PaintHold::release()
{
    if (m_awaited == Awaited::nothing)
        return;
    m_awaited = Awaited::nothing;
    m_limit.stop();
    m_window->setUpdatesEnabled(true);
    QCoreApplication::postEvent(m_window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

bool PaintHold::eventFilter(QObject *watched, QEvent *event)
{
    if (m_awaited == Awaited::nothing)
        return false;
    if (watched == m_window) {
        if (event->type() == QEvent::Hide)
            release();
        else if (event->type() == QEvent::ActivationChange && m_awaited == Awaited::activation &&
                 m_window->isActiveWindow())
            release();
    } else if (watched == m_handle && event->type() == QEvent::Expose && m_awaited == Awaited::expose &&
               m_handle->isExposed()) {
        release();
    }
    return false;
}
