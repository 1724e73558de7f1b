// The pencil beside a row: a plain button with the symbol, filled while its row is selected.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>

class PencilButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PencilButton)

public:
    struct Look
    {
        int side;
        qreal radius;
        qreal symbolSize;
        QFont::Weight weight;
        QColor (*selectedFill)();
        QColor (*idleColor)();
    };

    explicit PencilButton(const Look &look, QWidget *parent = nullptr);

    void setSelected(bool selected);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
    bool m_selected = false;
};
