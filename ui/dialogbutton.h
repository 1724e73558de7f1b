// The button of every card: a title and the key cap of the key that does the same; the key itself is
// handled by the card's model, never by the button.
#pragma once

#include "ui/viewstyle.h"

#include <QAbstractButton>

#include <functional>

class KeyCap;
class PaletteLabel;

class DialogButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogButton)

public:
    // `fill` colours a primary button only.
    DialogButton(const QString &title, const QString &key, bool primary, ViewStyle::ColorRole fill,
                 std::function<void()> action, QWidget *parent = nullptr);

    QColor fillColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_primary;
    ViewStyle::ColorRole m_fill;
    PaletteLabel *m_title;
    KeyCap *m_key;
};
