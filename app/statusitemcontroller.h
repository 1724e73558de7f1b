// The tray item: the running task's title and time as its label, the running or idle image, and the
// status menu with its card and commands, rebuilt each time it opens.
#pragma once

#include "store/daystore.h"
#include "ui/queuedrefresh.h"

#include <QObject>
#include <QPoint>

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
    StatusItemController(DayStore &store, const Settings &settings, std::unique_ptr<StatusNotifierItem> item,
                         QObject *parent = nullptr);
    ~StatusItemController() override;

    // The label: who the task is for, cut to 18 characters, and its total as "H:MM"; empty while idle.
    static QString statusTitle(const std::optional<DayStore::Row> &running, Instant now);

    // Applies the title, and the image when the running state changed.
    void refresh();
    // A standing remark for the user, shown in the tool tip below the title.
    void setNotice(const QString &notice);

    StatusNotifierItem &item() { return *m_item; }
    // Our own popup with the live card, for hosts that let the application draw.
    void popup(const QPoint &pos);

Q_SIGNALS:
    // The menu's commands.
    void panelToggleRequested();
    void exportTodayRequested();
    void exportRangeRequested();
    void entriesRequested();
    void projectReimportRequested();
    void settingsRequested();
    void quitRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillMenu(QMenu &menu, bool forHost);
    void addCardLines(QMenu &menu);
    void updateHostCard();
    QAction *addCommand(QMenu &menu, const QString &name, const QString &title,
                        void (StatusItemController::*request)());

    DayStore &m_store;
    const Settings &m_settings;
    StatusNotifierItem *m_item;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QMenu> m_hostMenu;
    std::optional<QString> m_lastTitle;
    std::optional<bool> m_lastRunning;
    QString m_notice;
    // The host's card is rebuilt when the running state changes, so never inside one of its own actions.
    QueuedRefresh m_refresh;
    bool m_hostMenuOpen = false;
    bool m_hostCardRunning = false;
    QList<QAction *> m_hostCardLines;
};
