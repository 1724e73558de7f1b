#include "platform/hotkey.h"

#include "platform/globalhotkey.h"
#include "platform/keycodes.h"

HotKey::HotKey(quint32 keyCode, quint32 carbonModifiers, Action action)
    : m_grab(std::make_unique<GlobalHotKey>()), m_action(std::move(action))
{
    // activated() arrives queued, so the action always runs in a turn of its own after the key event.
    QObject::connect(m_grab.get(), &GlobalHotKey::activated, m_grab.get(), [this] {
        if (m_action)
            m_action();
    });
    const std::optional<quint32> xKeyCode = xKeyCodeFromMac(keyCode);
    const int status = xKeyCode ? m_grab->grab(*xKeyCode, xModifiersFromCarbon(carbonModifiers)) : unknownKey;
    if (status != GlobalHotKey::grabbed)
        qWarning("Zeitfalter: Hotkey konnte nicht registriert werden (%d)", status);
}

HotKey::~HotKey() = default;
