/*
 * Tells whether a compositor is at work and signals when that changes. On X11 two sources are
 * combined: the owner of the screen's _NET_WM_CM_S selection, watched through XFixes events, and
 * KWin's own word on the session bus. Both end in update(), which forms the answer again and emits
 * only if it differs from the last one. On Wayland the selection counts as owned and nothing is
 * watched.
 */
#include "platform/compositor.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// Null unless connection and display are both there, so callers test one pointer and may then use
// either.
QNativeInterface::QX11Application *x11()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return native && native->connection() && native->display() ? native : nullptr;
}

// The name ends in the number of the default screen, such as _NET_WM_CM_S0 for screen 0. A failed
// request gives XCB_ATOM_NONE, which callers must check.
xcb_atom_t selectionAtom(QNativeInterface::QX11Application &native)
{
    xcb_connection_t *connection = native.connection();
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(native.display()));
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return XCB_ATOM_NONE;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    return selection;
}

// XFixesSelectionNotify as the server sends it: Qt hands native filters the wire form, not Xlib's.
struct SelectionNotifyEvent
{
    quint8 responseType;
    quint8 subtype;
    quint16 sequence;
    quint32 window;
    quint32 owner;
    quint32 selection;
};
// 1 + 1 + 2 + 4 + 4 + 4 bytes: padding between the fields would shift the ones read from the
// event.
static_assert(sizeof(SelectionNotifyEvent) == 16);

const QString kwinService = QStringLiteral("org.kde.KWin");
const QString kwinPath = QStringLiteral("/Compositor");
const QString kwinInterface = QStringLiteral("org.kde.kwin.Compositing");

} // namespace

Compositor::Compositor(QObject *parent) : QObject(parent)
{
    m_running = selectionOwned();
    watch();
    // Depends on watch() having run: it sets m_selectionNotify only once the selection is being
    // watched.
    if (m_selectionNotify >= 0)
        watchKWin();
}

Compositor::~Compositor()
{
    if (m_selectionNotify >= 0 && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool Compositor::isRunning() const
{
    // Either source can say no: KWin may report compositing as off while the selection still has
    // an owner.
    return m_kwinCompositing && selectionOwned();
}

bool Compositor::selectionOwned()
{
    if (!qGuiApp)
        return false;
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return true;
    auto *native = x11();
    if (!native)
        return false;
    const xcb_atom_t selection = selectionAtom(*native);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_connection_t *connection = native->connection();
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (!owner)
        return false;
    const bool running = owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return running;
}

// The server tells of every new owner, and of an owner that left, without polling.
void Compositor::watch()
{
    auto *native = x11();
    if (!native || !QCoreApplication::instance())
        return;
    Display *display = native->display();
    int eventBase = 0;
    int errorBase = 0;
    if (!XFixesQueryExtension(display, &eventBase, &errorBase))
        return;
    m_selection = selectionAtom(*native);
    if (m_selection == XCB_ATOM_NONE)
        return;
    // Three cases are asked for: a new owner, the owner's window destroyed, and the owner's
    // connection closed.
    XFixesSelectSelectionInput(display, DefaultRootWindow(display), m_selection,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    // Xlib buffers requests; without the flush this one could stay unsent for a while.
    XFlush(display);
    // The server assigns extension events their numbers at run time, so the type is known only
    // after the query above.
    m_selectionNotify = eventBase + XFixesSelectionNotify;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

bool Compositor::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const SelectionNotifyEvent *>(message);
    // The type is compared first, because in other events the bytes read as the selection mean
    // something else.
    if ((event->responseType & ~0x80) != m_selectionNotify || event->selection != m_selection)
        return false;
    update();
    // Qt's clipboard looks at these events too.
    return false;
}

// Only KWin's own signal counts: Qt matches the sender against the owner of KWin's name. Nothing is started
// for the question where KWin does not run.
void Compositor::watchKWin()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribed before asking, so a toggle in between is not missed.
    bus.connect(kwinService, kwinPath, kwinInterface, QStringLiteral("compositingToggled"), this,
                SLOT(kwinCompositingToggled(bool)));
    QDBusMessage get = QDBusMessage::createMethodCall(
        kwinService, kwinPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kwinInterface << QStringLiteral("active");
    get.setAutoStartService(false);
    // Does not wait for KWin. No slot is given for errors, so a failed call leaves
    // m_kwinCompositing as it was.
    bus.callWithCallback(get, this, SLOT(kwinActiveRead(QDBusMessage)));
}

void Compositor::kwinCompositingToggled(bool active)
{
    m_kwinCompositing = active;
    update();
}

void Compositor::kwinActiveRead(const QDBusMessage &reply)
{
    // An empty or unexpected reply ends as a variant of another type than bool and changes
    // nothing.
    const QVariant active = reply.arguments().value(0).value<QDBusVariant>().variant();
    if (active.typeId() == qMetaTypeId<bool>())
        kwinCompositingToggled(active.toBool());
}

// Asked anew: a compositor that quit is told of while its window is still the owner.
void Compositor::update()
{
    const bool running = isRunning();
    if (running != m_running) {
        // Stored before the signal, so a slot that leads back into update() does not emit the same
        // change again.
        m_running = running;
        Q_EMIT runningChanged(running);
    }
}
