// The running program as its user finds it: its windows, the panel's screen and selected row (through what the
// rows tell assistive technology), and the data an earlier run left in the data folder.
#pragma once

#include "bench/followingclock.h"
#include "panel/floatingpanel.h"
#include "panel/panelroot.h"
#include "store/appdatabase.h"
#include "store/daystore.h"
#include "store/settings.h"
#include "ui/accessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

// The top-level window with that object name, if there is one.
inline QWidget *topLevelWindow(const QString &objectName)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == objectName)
            return window;
    }
    return nullptr;
}

inline FloatingPanel *panelWindow()
{
    return qobject_cast<FloatingPanel *>(topLevelWindow(QStringLiteral("floatingPanel")));
}

// "dayList", "welcomeBack", … for the screen the panel shows.
inline QString panelScreen()
{
    const PanelRoot *root = panelWindow() ? panelWindow()->findChild<PanelRoot *>() : nullptr;
    return root && root->currentScreen() ? root->currentScreen()->objectName() : QString();
}

// The position of the selected one among the shown rows of that name on the panel's screen, top to bottom;
// -1 when none is selected. Needs installAccessibility() before the first panel widget, as the program does.
inline qsizetype selectedRow(const QString &rowName)
{
    const PanelRoot *root = panelWindow()->findChild<PanelRoot *>();
    QWidget *screen = root->currentScreen();
    QList<QWidget *> rows;
    for (QWidget *row : screen->findChildren<QWidget *>(rowName)) {
        if (row->isVisibleTo(screen))
            rows << row;
    }
    std::sort(rows.begin(), rows.end(), [screen](const QWidget *a, const QWidget *b) {
        return a->mapTo(screen, QPoint()).y() < b->mapTo(screen, QPoint()).y();
    });
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (QAccessible::queryAccessibleInterface(rows[i])->state().selected)
            return i;
    }
    return -1;
}

// The text of a label of the settings window; the window is shown first.
inline QString settingsText(const QString &objectName)
{
    QWidget *window = topLevelWindow(QStringLiteral("settingsWindow"));
    const auto *label = window ? window->findChild<QLabel *>(objectName) : nullptr;
    return label ? label->text() : QString();
}

// Tasks an earlier run left in the data folder, started in turn so the last one runs; its last sign of life is
// `alive`, when it was started. Gives the task ids. The run ends before the program starts: one program per data
// folder.
inline QStringList earlierRun(const QString &folder, const QStringList &customers, Instant alive = systemNow())
{
    QTemporaryDir settingsFolder;
    Settings settings(settingsFolder.filePath(QStringLiteral("Zeitfalter.conf")));
    DayStore store(std::make_unique<AppDatabase>(folder), settings, [alive] { return alive; }, following(alive));
    QStringList ids;
    for (const QString &kunde : customers) {
        const std::optional<Aufgabe> task = store.addTask(Texte{std::nullopt, kunde, {}, QStringLiteral("Arbeit")}, {});
        if (!task)
            return {};
        store.start(task->id);
        ids << task->id;
    }
    store.writeHeartbeat(alive);
    return ids;
}
