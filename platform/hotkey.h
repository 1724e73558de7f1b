// The global hot key: one system-wide key combination that runs an action, whichever window is in front.
#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

class GlobalHotKey;

class HotKey final
{
    Q_DISABLE_COPY_MOVE(HotKey)

public:
    using Action = std::function<void()>;

    // Registers the macOS key code and Carbon modifiers of a HotKeyCombo at once. A combination that
    // cannot be registered is logged; the object then stays in use without a key. Release the previous
    // HotKey before making the next one: both grab through the same X connection.
    HotKey(quint32 keyCode, quint32 carbonModifiers, Action action);
    ~HotKey();

    // Status when no X key code is known for the key code.
    static constexpr int unknownKey = -2;

private:
    std::unique_ptr<GlobalHotKey> m_grab;
    Action m_action;
};
