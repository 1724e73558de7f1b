// Keeps Qt's active window in step with the X input focus, which the panel's hiding on deactivation relies on.
//
// Qt asks the window manager to activate a window with a _NET_ACTIVE_WINDOW message to the root window, sent
// with an event mask that Qt itself selects there; Qt gets the copy and marks the window active at once, before
// the window manager has given it the keyboard. A focus change still under way, such as the one that ends the
// hot key's grab on a busy machine, then takes the activation away again. The copy is dropped here, so a window
// is active only once it has the input focus.
//
// Qt also drops the active window when it is hidden, but keeps it as its focus window for a moment (in case the
// focus comes back); shown and given the focus again within that moment, the window would never count as active
// again. It is made active here when the focus comes back to it.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

class ActivationSync final : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActivationSync)

public:
    explicit ActivationSync(QObject *parent = nullptr);
    ~ActivationSync() override;

protected:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void focusCameBack(quint32 window);

    quint32 m_activeWindow = 0; // the atom _NET_ACTIVE_WINDOW; 0 without X11
};
