// The system's desktop services, with the hot keys the delegate asks for and its alerts written down, and a
// folder chooser that answers as the test says.
#pragma once

#include "app/desktopservices.h"
#include "app/folderdialog.h"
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
    // "message: informative" of every alert.
    QStringList alerts;
    // What the settings' folder chooser answers.
    std::optional<QString> chosenFolder;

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
    std::unique_ptr<FolderDialog> folderDialog() override { return std::make_unique<AnsweringFolderDialog>(*this); }
    void alert(const QString &message, const QString &informative) override
    {
        alerts << message + QStringLiteral(": ") + informative;
    }

private:
    // Answers with the desktop's chosenFolder at the time it is asked.
    class AnsweringFolderDialog final : public FolderDialog
    {
    public:
        explicit AnsweringFolderDialog(const RecordingDesktop &desktop) : m_desktop(desktop) {}
        std::optional<QString> chooseFolder(const QString &, const QString &, const QString &) override
        {
            return m_desktop.chosenFolder;
        }

    private:
        const RecordingDesktop &m_desktop;
    };

    std::unique_ptr<DesktopServices> m_system = systemDesktopServices();
    std::weak_ptr<bool> m_held;
};
