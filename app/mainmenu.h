// The application's commands with their titles and shortcuts; Linux has no global menu bar,
// so the commands are actions added to the application's windows.
#pragma once

#include <QList>
#include <QObject>

#include <functional>

class QAction;
class QWidget;

class MainMenu final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainMenu)

public:
    explicit MainMenu(std::function<void()> showSettings, QObject *parent = nullptr);

    // Makes the shortcuts work while `window` is active.
    void attachTo(QWidget *window) const;

private:
    QAction *add(const QString &title, const QKeySequence &shortcut);
    QAction *addEditCommand(const QString &title, const QKeySequence &shortcut, const char *slot);

    QList<QAction *> m_actions;
};
