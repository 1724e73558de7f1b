// The tray item: the running task's title and time as its label, the running or idle image, and the
// status menu with its card and commands, rebuilt each time it opens.
#pragma once

#include "store/daystore.h"
#include "ui/queuedrefresh.h"

#include <QObject>
#include <QPoint>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class StatusNotifierItem;

class Settings;
class StatusItemController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusItemController)

public:
    // The menu's commands. An unset one shows disabled, and a command set later shows at the next opening;
    // without `quit` the application quits.
    struct Commands
    {
        std::function<void()> togglePanel;
        std::function<void()> exportToday;
        std::function<void()> exportRange;
        std::function<void()> showEntries;
        std::function<void()> reimportProjects;
        std::function<void()> showSettings;
        std::function<void()> quit;
    };

    // The commands are given here so that the menu is complete before a host first fetches it.
    StatusItemController(DayStore &store, const Settings &settings, std::unique_ptr<StatusNotifierItem> item,
                         Commands commands = {}, QObject *parent = nullptr);
    ~StatusItemController() override;

    // The label: who the task is for, cut to 18 characters, and its total as "H:MM"; empty while idle.
    static QString statusTitle(const std::optional<DayStore::Row> &running, Instant now);

    // Applies the title, and the image when the running state changed.
    void refresh();
    // A standing remark for the user, shown in the tool tip below the title.
    void setNotice(const QString &notice);

    Commands &commands() { return m_commands; }
    StatusNotifierItem &item() { return *m_item; }
    // Our own popup with the live card, for hosts that let the application draw.
    QMenu *menu() const { return m_menu.get(); }
    void popup(const QPoint &pos);

private:
    void fillMenu(QMenu &menu, bool forHost);
    void addCardLines(QMenu &menu);
    void updateHostCard();
    QAction *addCommand(QMenu &menu, const QString &name, const QString &title,
                        std::function<void()> Commands::*command);

    DayStore &m_store;
    const Settings &m_settings;
    StatusNotifierItem *m_item;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QMenu> m_hostMenu;
    Commands m_commands;
    std::optional<QString> m_lastTitle;
    std::optional<bool> m_lastRunning;
    QString m_notice;
    // The host's card is rebuilt when the running state changes, so never inside one of its own actions.
    QueuedRefresh m_refresh;
    bool m_hostMenuOpen = false;
    bool m_hostCardRunning = false;
    QList<QAction *> m_hostCardLines;
};
