// Holds a window's painting until the X server shows the window in the state it is painted for. A window
// that is shown paints once it is active, its focused field included; a window that is resized paints once
// the expose of its new size has come. Painted before, Qt uploads the same picture again for the expose, and
// the focus that comes with the activation paints the field once more.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;
class QWindow;

class PaintHold final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaintHold)

public:
    // `window` is a top-level widget; it owns the hold.
    explicit PaintHold(QWidget *window);

    // Before the hidden window is shown: its first paint waits until it is the active window.
    void untilActive();
    // While the shown window is resized: its next paint waits for the expose that follows.
    void untilExposed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Awaited
    {
        nothing,
        activation,
        expose
    };

    void watch(QWindow *handle);
    void hold(Awaited awaited);
    void release();
    bool holdsExpose(QEvent *event);

    QWidget *m_window;
    QPointer<QWindow> m_handle;
    Awaited m_awaited = Awaited::nothing;
    // A window manager that withholds the activation or an expose that never comes (the new area lies
    // off the screen) delays the paint by this much at most.
    QTimer m_limit;
};
