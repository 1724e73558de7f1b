// Whether a compositing manager draws the desktop, so translucent window corners are shown as such, and when
// that changes: on X11 the _NET_WM_CM_S<screen> selection has an owner, watched through XFixes; on Wayland a
// compositor always runs; on any other platform none does. KWin suspends its compositing (Alt+Shift+F12) but
// keeps the selection for seconds after; its own D-Bus signal tells of that at once.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

class QDBusMessage;

class Compositor final : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Compositor)

public:
    explicit Compositor(QObject *parent = nullptr);
    ~Compositor() override;

    // Asks the X server for the selection's owner.
    bool isRunning() const;

Q_SIGNALS:
    // A compositing manager started or stopped.
    void runningChanged(bool running);

protected:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private Q_SLOTS:
    void kwinCompositingToggled(bool active);
    void kwinActiveRead(const QDBusMessage &reply);

private:
    static bool selectionOwned();
    void watch();
    void watchKWin();
    void update();

    int m_selectionNotify = -1; // the XFixes event type of a new selection owner; -1 without the watch
    quint32 m_selection = 0;
    bool m_running = false;
    bool m_kwinCompositing = true; // false only while KWin says its compositing is suspended
};
