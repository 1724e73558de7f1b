#include "panel/floatingpanel.h"

#include "panel/pendingupdates.h"
#include "platform/compositor.h"
#include "ui/keymonitor.h"
#include "ui/painthold.h"
#include "ui/palette.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>
#include <QWindow>

namespace {

constexpr int cornerRadius = 14;

} // namespace

FloatingPanel::FloatingPanel()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_paintHold(new PaintHold(this))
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
    new KeyMonitor(
        this,
        [this](const KeyPress &key) {
            bool consumed = false;
            Q_EMIT keyDown(key, &consumed);
            return consumed;
        },
        this);
}

FloatingPanel::~FloatingPanel() = default;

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
    m_paintHold->untilActive();
    show();
    deliverPendingUpdates();
    raise();
    activateWindow();
    // A tool window on X11 is only given the keyboard when it asks for it itself.
    if (QWindow *handle = windowHandle())
        handle->requestActivate();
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

void FloatingPanel::setVisible(bool visible)
{
    if (visible && !isVisible())
        checkCompositor();
    QWidget::setVisible(visible);
}

void FloatingPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The X server exposes a grown window's new area, and Qt exposes a shrunk one whole.
    m_paintHold->untilExposed();
    applyShape();
}

void FloatingPanel::checkCompositor()
{
    // A compositor may start or stop while the application runs; look each time the panel is shown.
    m_useMask = !compositingManagerRunning();
    useTranslucency(!m_useMask);
    applyShape();
}

// Without a compositor the X server would blend a translucent window itself on every paint and resize, and
// the mask cuts the corners anyway. The window's visual is chosen when its native window is made.
void FloatingPanel::useTranslucency(bool translucent)
{
    if (testAttribute(Qt::WA_TranslucentBackground) == translucent)
        return;
    if (testAttribute(Qt::WA_WState_Created))
        destroy();
    setAttribute(Qt::WA_TranslucentBackground, translucent);
}

// An opaque window paints the edge pixels its mask keeps in the panel's own colour, in either appearance; a
// translucent one leaves them clear.
void FloatingPanel::paintEvent(QPaintEvent *event)
{
    if (testAttribute(Qt::WA_TranslucentBackground))
        return;
    QPainter painter(this);
    painter.fillRect(event->rect(), Palette::panelBackground());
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
