// A system-wide key grab on the X11 root window: one key combination at a time, reported by activated().
#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>

class GlobalHotKey final : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlobalHotKey)

public:
    // Results of grab(): 0, an X error code (10 = BadAccess: another client holds the combination), or one of these.
    static constexpr int grabbed = 0;
    static constexpr int noX11 = -1; // not on the xcb platform (Wayland without X11, offscreen)

    explicit GlobalHotKey(QObject *parent = nullptr);
    ~GlobalHotKey() override;

    // Grabs an X key code with an X modifier mask, whatever Num, Caps and Scroll Lock are set to; releases an
    // earlier grab first. On failure nothing stays grabbed.
    int grab(quint32 xKeyCode, quint32 xModifiers);
    void ungrab();

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

Q_SIGNALS:
    // Once per press, queued on the event loop; auto-repeat and release do not emit.
    void activated();

private:
    QList<quint32> lockVariants() const;

    bool m_grabbed = false;
    quint32 m_keyCode = 0;
    quint32 m_modifiers = 0;
    quint32 m_lockMask = 0;
    quint32 m_root = 0;
    bool m_down = false;
    quint32 m_releaseTime = 0;
};
