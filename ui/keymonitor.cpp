#include "ui/keymonitor.h"

#include <QApplication>
#include <QKeyEvent>

KeyMonitor::KeyMonitor(QWidget *window, Handler handler, QObject *parent)
    : QObject(parent), m_window(window), m_handler(std::move(handler))
{
    // Key presses reach the focused field first; the application-wide filter sees them before.
    qApp->installEventFilter(this);
}

KeyMonitor::~KeyMonitor()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

// The window delivers a key event first to its focus widget (kept while the window is hidden or inactive),
// or to itself when nothing in it has the focus; later deliveries to parents are the same event passed on.
bool KeyMonitor::isFirstReceiver(QObject *watched) const
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!m_window || !widget || widget->window() != m_window)
        return false;
    QWidget *focus = m_window->focusWidget();
    return widget == (focus ? focus : m_window.data());
}

bool KeyMonitor::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !m_handler || !isFirstReceiver(watched))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const KeySignature signature{key->key(), key->modifiers(), key->text(), key->timestamp(), key->isAutoRepeat()};

    // The handler sees a key once: at the shortcut check that comes first, so no shortcut takes a key it
    // wants, and again only when the key arrives without one. A consumed key claims the shortcut check and
    // is then dropped; any other goes its usual way.
    if (type == QEvent::ShortcutOverride) {
        const bool consumed = m_handler(keyPressFrom(*key));
        m_offered = OfferedKey{signature, consumed};
        if (consumed)
            key->accept();
        return consumed;
    }
    if (m_offered && m_offered->signature == signature) {
        const bool consumed = m_offered->consumed;
        m_offered.reset();
        return consumed;
    }
    m_offered.reset();
    return m_handler(keyPressFrom(*key));
}
