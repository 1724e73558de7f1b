// A row of options on a rounded field, at most one of them selected. A click only reports the option;
// the owner decides what is selected, so a stored value outside the options selects none.
#pragma once

#include <QStringList>
#include <QWidget>

#include <optional>

class QAbstractButton;

class SegmentedControl final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SegmentedControl)

public:
    struct Metrics
    {
        qreal fontSize = 13;
        int padding = 14; // left and right of each label
        int height = 28;
    };

    SegmentedControl(const QStringList &labels, const Metrics &metrics, QWidget *parent = nullptr);

    void setSelected(std::optional<qsizetype> index);

Q_SIGNALS:
    void clicked(qsizetype index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QAbstractButton *> m_segments;
    std::optional<qsizetype> m_selected;
};
