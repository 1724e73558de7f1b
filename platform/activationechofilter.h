// Keeps Qt from taking its own request to the window manager for the answer. Qt asks the window manager to
// activate a window with a _NET_ACTIVE_WINDOW message to the root window, sent with an event mask that Qt
// itself selects there; so the X server hands Qt a copy, and Qt marks the window active at once, before the
// window manager has given it the keyboard. A focus change still under way, such as the one that ends the hot
// key's grab on a busy machine, then takes the activation away again. Without the copy, a window is active
// only once it has the input focus.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

class ActivationEchoFilter final : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActivationEchoFilter)

public:
    explicit ActivationEchoFilter(QObject *parent = nullptr);
    ~ActivationEchoFilter() override;

protected:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    quint32 m_activeWindow = 0; // the atom _NET_ACTIVE_WINDOW; 0 without X11
};
