/*
 * Supplies the real desktop services behind the DesktopServices interface. Each factory call makes
 * a new object that belongs to the caller, and nothing is kept here.
 */
#include "app/desktopservices.h"

#include "app/folderdialog.h"
#include "platform/lockwatcher.h"
#include "platform/sleepwatcher.h"
#include "platform/statusnotifieritem.h"

#include <QMessageBox>

namespace {

class SystemDesktopServices final : public DesktopServices
{
public:
    std::unique_ptr<HotKey> hotKey(quint32 keyCode, quint32 carbonModifiers, HotKey::Action action) override
    {
        return std::make_unique<HotKey>(keyCode, carbonModifiers, std::move(action));
    }
    std::unique_ptr<StatusNotifierItem> statusItem() override
    {
        return std::make_unique<StatusNotifierItem>(QStringLiteral("zeitfalter"));
    }
    std::unique_ptr<SleepWatcher> sleepWatcher() override { return std::make_unique<SleepWatcher>(); }
    std::unique_ptr<LockWatcher> lockWatcher() override { return std::make_unique<LockWatcher>(); }
    std::unique_ptr<FolderDialog> folderDialog() override { return std::make_unique<QtFolderDialog>(); }

    // exec() runs its own event loop until the box is closed: the caller waits, but timers and
    // queued calls go on, so other code of the application can run before this returns.
    void alert(const QString &message, const QString &informative) override
    {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Zeitfalter"), message, QMessageBox::Ok);
        box.setInformativeText(informative);
        box.exec();
    }
};

} // namespace

std::unique_ptr<DesktopServices> systemDesktopServices()
{
    return std::make_unique<SystemDesktopServices>();
}
