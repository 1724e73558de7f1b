#include "panel/floatingpanel.h"

#include "panel/pendingupdates.h"
#include "platform/activationsync.h"
#include "platform/compositor.h"
#include "platform/inputregion.h"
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
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_paintHold(new PaintHold(this)),
      m_compositor(new Compositor(this)), m_shadow(cornerRadius)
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
    connect(m_compositor, &Compositor::runningChanged, this, &FloatingPanel::compositorChanged);
    // The panel hides when it stops being active: Qt must count it active exactly while it has the keyboard.
    new ActivationSync(this);
    new KeyMonitor(
        this,
        [this](const KeyPress &key) {
            bool consumed = false;
            Q_EMIT keyDown(key, &consumed);
            return consumed;
        },
        monotonicNow, this);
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

QRect FloatingPanel::panelGeometry() const
{
    return geometry().marginsRemoved(m_margins);
}

void FloatingPanel::setPanelGeometry(const QRect &frame)
{
    setGeometry(frame.marginsAdded(m_margins));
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
    const bool running = m_compositor->isRunning();
    if (!isVisible())
        useTranslucency(running);
    // A window already shown opaque keeps its mask until it is shown anew.
    m_useMask = !(running && testAttribute(Qt::WA_TranslucentBackground));
    useShadow(!m_useMask);
    applyShape();
}

// A compositor that starts or stops while the panel shows: without one, the clear corners of a translucent window
// would show black, so the mask cuts them at once; with one, a translucent window takes the panel's place.
void FloatingPanel::compositorChanged(bool running)
{
    if (!isVisible())
        return; // looked at again when shown
    if (running && !testAttribute(Qt::WA_TranslucentBackground)) {
        hide();
        present();
        return;
    }
    m_useMask = !running;
    useShadow(running);
    applyShape();
    update();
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

// The shadow takes a margin around the panel, which keeps its place on the screen.
void FloatingPanel::useShadow(bool shadow)
{
    const QMargins margins = shadow ? PanelShadow::margins() : QMargins();
    if (margins == m_margins)
        return;
    const QRect panel = panelGeometry();
    m_margins = margins;
    layout()->setContentsMargins(margins);
    setGeometry(panel.marginsAdded(margins));
}

// A masked window paints the edge pixels its mask keeps in the panel's own colour, in either appearance; a
// translucent one draws the shadow in its margin and leaves the rest clear.
void FloatingPanel::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (m_useMask)
        painter.fillRect(event->rect(), Palette::panelBackground());
    else if (!m_margins.isNull())
        m_shadow.paint(painter, rect().marginsRemoved(m_margins), event->rect());
}

void FloatingPanel::applyShape()
{
    // Clicks on the shadow go to the windows below, so that a click just beside the panel hides it.
    if (testAttribute(Qt::WA_WState_Created) && windowHandle())
        setInputRegion(*windowHandle(), rect().marginsRemoved(m_margins));
    if (!m_useMask) {
        clearMask();
        return;
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}
