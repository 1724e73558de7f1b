/*
 * Builds the application's commands as actions with shortcuts and adds the same set to each window
 * given to attachTo(). The constructor fills the list completely, so a window can be attached at
 * any time after it. Commands act on the active window or the focused widget at the moment they
 * fire, not on the window they were attached to.
 */
#include "app/mainmenu.h"

#include <QAction>
#include <QApplication>
#include <QWidget>

MainMenu::MainMenu(std::function<void()> showSettings, QObject *parent) : QObject(parent)
{
    QAction *settings = add(QStringLiteral("Einstellungen …"), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settings, &QAction::triggered, this, std::move(showSettings));
    QAction *quit = add(QStringLiteral("Zeitfalter beenden"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Queued, so the quit starts from the event loop once the shortcut or menu click has been
    // dealt with.
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    addEditCommand(QStringLiteral("Widerrufen"), QKeySequence(Qt::CTRL | Qt::Key_Z), "undo");
    addEditCommand(QStringLiteral("Wiederholen"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), "redo");
    addEditCommand(QStringLiteral("Ausschneiden"), QKeySequence(Qt::CTRL | Qt::Key_X), "cut");
    addEditCommand(QStringLiteral("Kopieren"), QKeySequence(Qt::CTRL | Qt::Key_C), "copy");
    addEditCommand(QStringLiteral("Einsetzen"), QKeySequence(Qt::CTRL | Qt::Key_V), "paste");
    addEditCommand(QStringLiteral("Alles auswählen"), QKeySequence(Qt::CTRL | Qt::Key_A), "selectAll");

    QAction *close = add(QStringLiteral("Schließen"), QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(close, &QAction::triggered, this, [] {
        if (QWidget *window = QApplication::activeWindow())
            window->close();
    });
}

QAction *MainMenu::add(const QString &title, const QKeySequence &shortcut)
{
    auto *action = new QAction(title, this);
    action->setShortcut(shortcut);
    // The shortcut works only in an active window that holds the action, which is why each window
    // has to be attached.
    action->setShortcutContext(Qt::WindowShortcut);
    m_actions << action;
    return action;
}

// Text fields take these keys themselves; the action serves whatever else has the focus.
QAction *MainMenu::addEditCommand(const QString &title, const QKeySequence &shortcut, const char *slot)
{
    QAction *action = add(title, shortcut);
    connect(action, &QAction::triggered, this, [slot] {
        // The slot is looked up by name at run time. A focused widget without it stays unchanged,
        // and without a focus nothing happens. The lambda keeps only the pointer, so `slot` must
        // be a string that lasts, such as a literal.
        if (QWidget *focus = QApplication::focusWidget())
            QMetaObject::invokeMethod(focus, slot);
    });
    return action;
}

void MainMenu::attachTo(QWidget *window) const
{
    // The window only refers to the actions; this object stays their owner.
    window->addActions(m_actions);
}
