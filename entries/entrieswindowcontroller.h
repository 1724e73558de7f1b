// Owns the entries window: created at its first show and kept for the life of the process, brought to the
// front with a fresh list on every show, its keys offered to the entries model while it is open, and its
// frame kept in the settings under "Einträge" (where the platform keeps positions to itself, only its size).
// Closing it hides it: its native window is made once.
#pragma once

#include "entries/entriesmodel.h"
#include "platform/windowpositions.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class EntriesScreen;
class KeyMonitor;
class PaintHold;
class Settings;
class QWidget;
class QWindow;

class EntriesWindowController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EntriesWindowController)

public:
    // `prepareWindow` runs once on the new window, to give it the application's window commands;
    // `positionsKnown` tells whether the platform reports where the window is. The window's place and size are
    // kept in `settings`.
    EntriesWindowController(EntriesModel &model, Settings &settings, std::function<void(QWidget *)> prepareWindow = {},
                            std::function<bool()> positionsKnown = windowPositionsKnown, QObject *parent = nullptr);
    ~EntriesWindowController() override;

    void show();

    // Absent until the first show.

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createWindow();
    void watchClose();
    void windowWillClose();
    void saveFrame();
    std::optional<QByteArray> storedPositionWithSize() const;

    EntriesModel &m_model;
    Settings &m_settings;
    std::function<void(QWidget *)> m_prepareWindow;
    std::function<bool()> m_positionsKnown;
    std::unique_ptr<QWidget> m_window;
    PaintHold *m_paintHold = nullptr;
    QPointer<QWindow> m_handle;
    std::unique_ptr<KeyMonitor> m_monitor;
};
