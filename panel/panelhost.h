// The panel window's content: hosts the root view and reports every change of its natural size.
#pragma once

#include <QWidget>

class PanelHost final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PanelHost)

public:
    explicit PanelHost(QWidget *root, QWidget *parent = nullptr);

    // The size the content asks for: its width, and its height at that width.
    QSize fittingSize() const;

Q_SIGNALS:
    // After every change of the content's layout.
    void contentSizeChanged();

protected:
    bool event(QEvent *event) override;

private:
    QWidget *m_root;
};
