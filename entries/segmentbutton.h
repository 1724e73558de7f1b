// One segment of the quick-range bar: its title on the accent fill while selected, else on no fill; the whole
// rectangle takes the click.
#pragma once

#include <QAbstractButton>

class SegmentButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SegmentButton)

public:
    explicit SegmentButton(const QString &title, QWidget *parent = nullptr);

    void setSelected(bool selected);
    QColor fillColor() const;
    QColor titleColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont titleFont() const;

    bool m_selected = false;
};
