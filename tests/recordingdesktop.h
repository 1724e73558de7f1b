// The system's desktop services, with the hot keys the delegate asks for written down.
#pragma once

#include "app/desktopservices.h"
#include "platform/lockwatcher.h"
#include "platform/sleepwatcher.h"
#include "platform/statusnotifieritem.h"

#include <QList>

#include <memory>

class RecordingDesktop final : public DesktopServices
{
public:
    struct HotKeyRequest
    {
        quint32 keyCode = 0;
        quint32 carbonModifiers = 0;
        HotKey::Action action;
    };

    QList<HotKeyRequest> hotKeys;

    // Whether the delegate still holds the hot key handed out last.
    bool holdsHotKey() const { return !m_held.expired(); }

    std::unique_ptr<HotKey> hotKey(quint32 keyCode, quint32 carbonModifiers, HotKey::Action action) override
    {
        hotKeys.append({keyCode, carbonModifiers, action});
        // The token lives as long as the hot key keeps its action.
        auto held = std::make_shared<bool>(true);
        m_held = held;
        return m_system->hotKey(keyCode, carbonModifiers, [action = std::move(action), held] { action(); });
    }
    std::unique_ptr<StatusNotifierItem> statusItem() override { return m_system->statusItem(); }
    std::unique_ptr<SleepWatcher> sleepWatcher() override { return m_system->sleepWatcher(); }
    std::unique_ptr<LockWatcher> lockWatcher() override { return m_system->lockWatcher(); }

private:
    std::unique_ptr<DesktopServices> m_system = systemDesktopServices();
    std::weak_ptr<bool> m_held;
};
