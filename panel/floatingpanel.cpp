#include "panel/floatingpanel.h"

#include "platform/compositor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>
#include <QWindow>

namespace {

constexpr int cornerRadius = 14;

} // namespace

FloatingPanel::FloatingPanel() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("floatingPanel"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Zeitfalter"));
    resize(720, 400);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    keepColoursWhenInactive();
    // Key presses reach the focused field first; the application-wide filter lets the panel see them before.
    qApp->installEventFilter(this);
}

FloatingPanel::~FloatingPanel()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void FloatingPanel::setContentView(QWidget *content)
{
    if (m_content == content)
        return;
    if (m_content) {
        layout()->removeWidget(m_content);
        delete m_content;
    }
    m_content = content;
    if (content)
        layout()->addWidget(content);
}

void FloatingPanel::present()
{
    checkCompositor();
    show();
    raise();
    activateWindow();
    // A tool window on X11 is only given the keyboard when it asks for it itself.
    if (QWindow *handle = windowHandle())
        handle->requestActivate();
}

// The window delivers a key event first to its focus widget (kept while the window is hidden or inactive),
// or to itself when nothing in it has the focus; later deliveries to parents are the same event passed on.
bool FloatingPanel::isFirstReceiver(QObject *watched) const
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != this)
        return false;
    QWidget *focus = focusWidget();
    return widget == (focus ? focus : this);
}

bool FloatingPanel::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !onKeyDown || !isFirstReceiver(watched))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const KeySignature signature{key->key(), key->modifiers(), key->text(), key->timestamp(), key->isAutoRepeat()};

    // The model sees a key once: at the shortcut check that comes first, so no application shortcut takes a
    // key it wants, and again only when the key arrives without one. A consumed key claims the shortcut check
    // and is then dropped; any other goes its usual way.
    if (type == QEvent::ShortcutOverride) {
        const bool consumed = onKeyDown(keyPressFrom(*key));
        m_offered = OfferedKey{signature, consumed};
        if (consumed)
            key->accept();
        return consumed;
    }
    if (m_offered && m_offered->signature == signature) {
        const bool consumed = m_offered->consumed;
        m_offered.reset();
        return consumed;
    }
    m_offered.reset();
    return onKeyDown(keyPressFrom(*key));
}

// The panel is only ever seen active (it hides when it stops being the active window): with the same colours in
// both states, becoming active right after it is shown does not paint it all again.
void FloatingPanel::keepColoursWhenInactive()
{
    QPalette colours = QGuiApplication::palette();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto r = QPalette::ColorRole(role);
        colours.setBrush(QPalette::Inactive, r, colours.brush(QPalette::Active, r));
    }
    setPalette(colours);
}

void FloatingPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange)
        keepColoursWhenInactive();
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        hide();
}

void FloatingPanel::showEvent(QShowEvent *event)
{
    checkCompositor();
    QWidget::showEvent(event);
}

void FloatingPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyShape();
}

void FloatingPanel::checkCompositor()
{
    // A compositor may start or stop while the application runs; look each time the panel is shown.
    m_useMask = !compositingManagerRunning();
    applyShape();
}

void FloatingPanel::applyShape()
{
    if (!m_useMask) {
        clearMask();
        return;
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}
