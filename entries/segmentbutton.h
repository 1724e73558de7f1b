// One segment of the quick-range bar, checked while its range is selected: its title on the accent fill, else
// on no fill; the whole rectangle takes the click.
#pragma once

#include <QAbstractButton>

class SegmentButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SegmentButton)
    Q_CLASSINFO("AccessibleRole", "RadioButton")

public:
    explicit SegmentButton(const QString &title, QWidget *parent = nullptr);

    void setSelected(bool selected);
    QColor fillColor() const;
    QColor titleColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // The window decides which range is selected; a click only asks for one.
    void nextCheckState() override {}
    void paintEvent(QPaintEvent *event) override;

private:
    QFont titleFont() const;
};
