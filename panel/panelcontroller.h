// Owns the panel window, installs its content and sizes and places it on the screen.
#pragma once

#include "panel/floatingpanel.h"
#include "panel/panelhost.h"
#include "ui/queuedrefresh.h"

#include <QObject>
#include <QPointer>

#include <memory>

class DayStore;
class PanelModel;
class PanelRoot;

class PanelController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PanelController)

public:
    explicit PanelController(QObject *parent = nullptr);
    ~PanelController() override;

    FloatingPanel *panel() const { return m_panel.get(); }

    // Builds the root view over both models in a PanelHost that becomes the panel's content; every
    // change of its natural size schedules a fit.
    void install(PanelModel &model, DayStore &store);
    // One fit per burst of size changes, on a later turn of the event loop.
    void scheduleFit();
    // Sizes the panel to its content; `recenter` places it anew on its screen.
    void fit(bool recenter);

private:
    std::unique_ptr<FloatingPanel> m_panel;
    QPointer<PanelHost> m_host;
    PanelRoot *m_root = nullptr;
    QueuedRefresh m_fit{this, [this] { fit(false); }};
};
