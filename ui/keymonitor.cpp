#include "ui/keymonitor.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

constexpr qsizetype maxOffered = 16;

} // namespace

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

// A press the window system delivers carries its time. A screen reader's bridge holds such a press while the
// reader may claim it, then delivers a copy without the time, which Qt checks for shortcuts once more. Copies
// come in the order of the presses: a copy is the oldest press of its key still awaited.
qsizetype KeyMonitor::heldOffer(const KeySignature &signature, quint64 timestamp) const
{
    if (timestamp != 0)
        return -1;
    for (qsizetype i = 0; i < m_offered.size(); ++i) {
        if (m_offered[i].timestamp != 0 && m_offered[i].signature == signature)
            return i;
    }
    return -1;
}

// Whether the press of an offered key was consumed; the offer and older ones of the same key, whose press will
// never come (a shortcut took it, the screen reader claimed it), are done with.
std::optional<bool> KeyMonitor::takeOffer(const KeySignature &signature, quint64 timestamp)
{
    qsizetype found = -1;
    for (qsizetype i = m_offered.size() - 1; i >= 0 && found < 0; --i) {
        if (m_offered[i].timestamp == timestamp && m_offered[i].signature == signature)
            found = i;
    }
    if (found < 0)
        found = heldOffer(signature, timestamp);
    if (found < 0)
        return std::nullopt;
    const bool consumed = m_offered[found].consumed;
    for (qsizetype i = found; i >= 0; --i) {
        if (m_offered[i].signature == signature)
            m_offered.removeAt(i);
    }
    return consumed;
}

bool KeyMonitor::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !m_handler || !isFirstReceiver(watched))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const KeySignature signature{key->key(), key->modifiers(), key->text(), key->isAutoRepeat()};

    // The handler sees a key press once: at the shortcut check that comes first, so no shortcut takes a key it
    // wants, and again only when the press arrives without one. A consumed key claims the shortcut check and
    // is then dropped; any other goes its usual way.
    if (type == QEvent::ShortcutOverride) {
        const qsizetype held = heldOffer(signature, key->timestamp());
        const bool consumed = held >= 0 ? m_offered[held].consumed : m_handler(keyPressFrom(*key));
        if (held < 0) {
            m_offered.append(OfferedKey{signature, key->timestamp(), consumed});
            // Offers whose press never came are forgotten in the end.
            if (m_offered.size() > maxOffered)
                m_offered.removeFirst();
        }
        if (consumed)
            key->accept();
        return consumed;
    }
    if (const std::optional<bool> consumed = takeOffer(signature, key->timestamp()))
        return *consumed;
    return m_handler(keyPressFrom(*key));
}
