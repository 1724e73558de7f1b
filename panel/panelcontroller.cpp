#include "panel/panelcontroller.h"

#include "panel/panelplacement.h"
#include "panel/panelroot.h"
#include "panel/pendingupdates.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

PanelController::PanelController(QObject *parent) : QObject(parent), m_panel(std::make_unique<FloatingPanel>())
{}

PanelController::~PanelController() = default;

void PanelController::install(PanelModel &model, DayStore &store)
{
    m_root = new PanelRoot(model, store);
    auto *host = new PanelHost(m_root);
    m_panel->setContentView(host);
    m_host = host;
    // Sized in the turn that changed the content, so the panel is painted once, at its new size.
    connect(m_root, &PanelRoot::refreshed, this, [this] { fit(false); });
    connect(host, &PanelHost::contentSizeChanged, this, &PanelController::scheduleFit);
}

void PanelController::scheduleFit()
{
    m_fit.request();
}

void PanelController::fit(bool recenter)
{
    if (!m_host)
        return;
    // Changes published this turn reach the screen before it is measured.
    if (m_root)
        m_root->flush();
    // Layout requests that laying out the root posted further up: without them the host would keep the root
    // at its old height when the window grows, and the root would be painted twice.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    QScreen *screen = m_panel->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().constFirst();

    PanelPlacement placement;
    placement.fitting = m_host->fittingSize();
    placement.current = m_panel->panelGeometry();
    placement.visible = m_panel->isVisible();
    placement.recenter = recenter;
    if (screen)
        placement.available = screen->availableGeometry();
    const std::optional<QRect> frame = placement.frame();
    if (frame && *frame != m_panel->panelGeometry())
        m_panel->setPanelGeometry(*frame);
    deliverPendingUpdates();
}
