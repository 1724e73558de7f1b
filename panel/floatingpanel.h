// The panel window: frameless, above other windows, without a task-bar entry. It offers every key press
// through keyDown() before the focused field sees it, and hides itself when it stops being the active window.
#pragma once

#include "platform/keypress.h"
#include "panel/panelshadow.h"

#include <QWidget>

class Compositor;
class PaintHold;

class FloatingPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FloatingPanel)

public:
    FloatingPanel();
    ~FloatingPanel() override;

    // The window's content, filling it; the panel takes ownership.
    void setContentView(QWidget *content);

    // Shows the panel in front and gives it the keyboard; it is painted once, when it has become active.
    void present();
    void setVisible(bool visible) override;

    // The panel as the user sees it, in screen coordinates: the window without the margin of its shadow.
    QRect panelGeometry() const;
    // Places the visible panel; the window takes the shadow's margin around it.
    void setPanelGeometry(const QRect &frame);

Q_SIGNALS:
    // A key press, before the focused field sees it. A receiver that consumes it sets `consumed`; the press then
    // goes no further. Connect directly: the answer is read when the signal returns.
    void keyDown(const KeyPress &key, bool *consumed);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void keepColoursWhenInactive();
    void checkCompositor();
    void compositorChanged(bool running);
    void useTranslucency(bool translucent);
    void useShadow(bool shadow);
    void applyShape();

    QWidget *m_content = nullptr;
    PaintHold *m_paintHold;
    Compositor *m_compositor;
    // Rounded corners come from a translucent window while a compositor runs, else from a window mask.
    bool m_useMask = true;
    QMargins m_margins;
    PanelShadow m_shadow;
};
