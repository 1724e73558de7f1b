#include "ui/painthold.h"

#include <QEvent>
#include <QExposeEvent>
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
    m_limit.start();
}

// What was to be painted meanwhile is still marked; Qt asked for its paint once, and that request was held.
void PaintHold::release()
{
    if (m_awaited == Awaited::nothing)
        return;
    m_awaited = Awaited::nothing;
    m_limit.stop();
    QCoreApplication::postEvent(m_window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

bool PaintHold::eventFilter(QObject *watched, QEvent *event)
{
    if (m_awaited == Awaited::nothing)
        return false;
    if (watched == m_handle && event->type() == QEvent::Expose)
        return holdsExpose(event);
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::UpdateRequest:
        return true;
    case QEvent::Show:
        // The native window is made, or made anew, when the window is shown; it is mapped after this.
        watch(m_window->windowHandle());
        break;
    case QEvent::Hide:
        release();
        break;
    case QEvent::ActivationChange:
        if (m_awaited == Awaited::activation && m_window->isActiveWindow())
            release();
        break;
    default:
        break;
    }
    return false;
}

// The awaited expose paints, with what was held. An expose from the window system that comes before the
// activation only tells the window that it is mapped: an expose without a region paints nothing.
bool PaintHold::holdsExpose(QEvent *event)
{
    if (!event->spontaneous() || !m_handle->isExposed())
        return false;
    if (m_awaited == Awaited::expose) {
        release();
        return false;
    }
    QExposeEvent mapped{QRegion()};
    QCoreApplication::sendEvent(m_handle, &mapped);
    return true;
}
