#include "ui/keymonitor.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

// A screen reader's bridge delivers or drops a held press once the reader answers or its call times out, a tenth
// of a second; an offer kept far longer, even while the window was busy, waits for a press that never comes.
constexpr std::chrono::seconds offerLifetime{3};

} // namespace

KeyMonitor::KeyMonitor(QWidget *window, Handler handler, MonotonicClock monotonic, QObject *parent)
    : QObject(parent), m_window(window), m_handler(std::move(handler)), m_monotonic(std::move(monotonic))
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

void KeyMonitor::forgetExpired()
{
    const std::chrono::steady_clock::time_point now = m_monotonic();
    m_offered.removeIf([now](const OfferedKey &offer) { return now - offer.offered > offerLifetime; });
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

// Whether a held press, whose copy came, was consumed. Every press offered before it and still awaited never
// comes back (a shortcut took it, the screen reader claimed it), whatever its key.
bool KeyMonitor::takeHeld(qsizetype index)
{
    const bool consumed = m_offered[index].consumed;
    m_offered.remove(0, index + 1);
    return consumed;
}

// Whether the press of an offered key was consumed; a press arrives right after its own shortcut check.
std::optional<bool> KeyMonitor::takeOffer(const KeySignature &signature, quint64 timestamp)
{
    for (qsizetype i = m_offered.size() - 1; i >= 0; --i) {
        if (m_offered[i].timestamp == timestamp && m_offered[i].signature == signature) {
            const bool consumed = m_offered[i].consumed;
            m_offered.removeAt(i);
            return consumed;
        }
    }
    if (const qsizetype held = heldOffer(signature, timestamp); held >= 0)
        return takeHeld(held);
    return std::nullopt;
}

bool KeyMonitor::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !m_handler || !isFirstReceiver(watched))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const KeySignature signature{key->key(), key->modifiers(), key->text(), key->isAutoRepeat()};
    forgetExpired();

    // The handler sees a key press once: at the shortcut check that comes first, so no shortcut takes a key it
    // wants, and again only when the press arrives without one. A consumed key claims the shortcut check and
    // is then dropped; any other goes its usual way.
    if (type == QEvent::ShortcutOverride) {
        const qsizetype held = heldOffer(signature, key->timestamp());
        const bool consumed = held >= 0 ? takeHeld(held) : m_handler(keyPressFrom(*key));
        m_offered.append(OfferedKey{signature, key->timestamp(), consumed, m_monotonic()});
        if (consumed)
            key->accept();
        return consumed;
    }
    if (const std::optional<bool> consumed = takeOffer(signature, key->timestamp()))
        return *consumed;
    return m_handler(keyPressFrom(*key));
}
