#include "app/keycapture.h"

#include <QCoreApplication>
#include <QKeyEvent>

KeyCapture::KeyCapture(Handler handler, QObject *parent) : QObject(parent), m_handler(std::move(handler))
{
    QCoreApplication::instance()->installEventFilter(this);
}

KeyCapture::~KeyCapture()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool KeyCapture::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Claim every key but a lone modifier, so no shortcut fires before the press arrives.
        if (isModifierKey(static_cast<QKeyEvent *>(event)->key()))
            return false;
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        // The handler may end the capture and so delete this object.
        const Handler handler = m_handler;
        return handler(*static_cast<QKeyEvent *>(event));
    }
    return QObject::eventFilter(watched, event);
}

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_unknown:
        return true;
    default:
        return false;
    }
}
