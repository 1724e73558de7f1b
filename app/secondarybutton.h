// A small button of secondary rank: its title on the key-cap fill, dimmed while pressed.
#pragma once

#include <QAbstractButton>

class SecondaryButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SecondaryButton)

public:
    explicit SecondaryButton(const QString &title, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};
