// The desktop services the application delegate uses: the global hot key, the tray item, the sleep and lock
// watchers, the folder chooser and the alert. The application takes the system's; tests hand in their own.
#pragma once

#include "platform/hotkey.h"

#include <QtGlobal>

#include <memory>

class FolderDialog;
class LockWatcher;
class SleepWatcher;
class StatusNotifierItem;

class DesktopServices
{
public:
    virtual ~DesktopServices() = default;

    // Registers a hot key for as long as the returned object lives; null when nothing is held.
    virtual std::unique_ptr<HotKey> hotKey(quint32 keyCode, quint32 carbonModifiers, HotKey::Action action) = 0;
    virtual std::unique_ptr<StatusNotifierItem> statusItem() = 0;
    virtual std::unique_ptr<SleepWatcher> sleepWatcher() = 0;
    virtual std::unique_ptr<LockWatcher> lockWatcher() = 0;
    virtual std::unique_ptr<FolderDialog> folderDialog() = 0;
    // Shows a modal alert and returns when it is dismissed.
    virtual void alert(const QString &message, const QString &informative) = 0;
};

// The services of this desktop session: X for the hot key, the session and system buses for the rest.
std::unique_ptr<DesktopServices> systemDesktopServices();
