// The rounded box behind an input of a task form; its border shows whether the field is flagged or has
// the focus.
#pragma once

#include <QWidget>

class FieldBox final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FieldBox)

public:
    enum class Border
    {
        focusAccent,  // warning when flagged, else accent while focused, else the field border
        alwaysAccent, // warning when flagged, else accent
        flagOnly      // warning when flagged, else the field border, whatever the focus
    };

    // Takes the input into the box, with the given padding around it.
    FieldBox(QWidget *input, const QMargins &padding, qreal radius, Border border, QWidget *parent = nullptr);

    QWidget *input() const { return m_input; }
    void setInvalid(bool invalid);
    QColor borderColor() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QWidget *m_input;
    qreal m_radius;
    Border m_border;
    bool m_invalid = false;
};
