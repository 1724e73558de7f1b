#include "platform/globalhotkey.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {

QNativeInterface::QX11Application *x11()
{
    auto *app = qGuiApp;
    return app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}

// Without X11 nothing can be grabbed; say why once, not at every rebinding.
void reportNoX11()
{
    static bool reported = false;
    if (reported)
        return;
    reported = true;
    qWarning("Zeitfalter: Ohne X11 kann kein globaler Hotkey belegt werden; ein zweiter Start von zeitfalter "
             "blendet die Liste ein und aus (als Tastenkürzel der Arbeitsumgebung belegen)");
}

} // namespace

GlobalHotKey::GlobalHotKey(QObject *parent) : QObject(parent)
{
    if (auto *app = QCoreApplication::instance())
        app->installNativeEventFilter(this);
}

GlobalHotKey::~GlobalHotKey()
{
    ungrab();
    if (auto *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

QList<quint32> GlobalHotKey::lockVariants() const
{
    QList<quint32> variants{0};
    for (quint32 bit = 1; bit <= 0x80; bit <<= 1) {
        if (!(m_lockMask & bit))
            continue;
        const qsizetype count = variants.size();
        for (qsizetype i = 0; i < count; ++i)
            variants.append(variants.at(i) | bit);
    }
    return variants;
}

int GlobalHotKey::grab(quint32 xKeyCode, quint32 xModifiers)
{
    ungrab();
    auto *native = x11();
    if (!native || QGuiApplication::platformName() != QLatin1String("xcb")) {
        reportNoX11();
        return noX11;
    }
    Display *display = native->display();
    xcb_connection_t *connection = native->connection();

    // The lock keys sit on modifiers the keymap chooses (Num Lock is usually Mod2); a grab must cover each mix.
    quint32 locks = LockMask;
    locks |= XkbKeysymToModifiers(display, XK_Num_Lock);
    locks |= XkbKeysymToModifiers(display, XK_Scroll_Lock);
    m_lockMask = locks & ~xModifiers & 0xff;
    m_keyCode = xKeyCode;
    m_modifiers = xModifiers;
    m_root = DefaultRootWindow(display);

    QList<xcb_void_cookie_t> cookies;
    for (const quint32 variant : lockVariants()) {
        // owner_events off: while the grab is active every key goes to the root, also when our panel has
        // the focus, so the release of the key is always seen.
        cookies.append(xcb_grab_key_checked(connection, 0, m_root, quint16(xModifiers | variant),
                                            xcb_keycode_t(xKeyCode), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    int status = grabbed;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(connection, cookie)) {
            if (status == grabbed)
                status = error->error_code;
            std::free(error);
        }
    }
    m_grabbed = true;
    m_down = false;
    if (status != grabbed)
        ungrab(); // a half-held combination would fire only with some lock states
    return status;
}

void GlobalHotKey::ungrab()
{
    if (!m_grabbed)
        return;
    m_grabbed = false;
    m_down = false;
    auto *native = x11();
    if (!native)
        return;
    xcb_connection_t *connection = native->connection();
    for (const quint32 variant : lockVariants())
        xcb_ungrab_key(connection, xcb_keycode_t(m_keyCode), m_root, quint16(m_modifiers | variant));
    xcb_flush(connection);
}

bool GlobalHotKey::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (!m_grabbed || eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    const quint8 type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // Press and release share one layout.
    auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
    if (key->event != m_root || key->detail != m_keyCode)
        return false;

    // The modifiers may be let go before the key, so a release counts whatever they are.
    if (type == XCB_KEY_RELEASE) {
        m_down = false;
        m_releaseTime = key->time;
        return true;
    }
    if ((key->state & 0xff & ~m_lockMask) != m_modifiers)
        return false;
    // Auto-repeat: further presses without a release (detectable auto-repeat), or a release and a press
    // with the same time stamp (the server's plain auto-repeat).
    const bool repeat = m_down || (m_releaseTime != 0 && key->time == m_releaseTime);
    m_down = true;
    if (!repeat)
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT activated(); }, Qt::QueuedConnection);
    return true;
}
