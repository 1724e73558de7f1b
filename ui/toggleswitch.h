// A small on/off switch. A click only asks for the other state; the switch shows what its owner sets
// afterwards, so a refused change leaves it as it was.
#pragma once

#include <QAbstractButton>

class ToggleSwitch final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToggleSwitch)

public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void flipRequested(bool on);

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent *event) override;
};
