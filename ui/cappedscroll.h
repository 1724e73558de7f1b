// A vertical scroll area as tall as its content up to a maximum, keeping the selected row in view.
#pragma once

#include <QScrollArea>

class CappedScroll final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CappedScroll)

public:
    // Rows that can be scrolled to carry their selection value in this dynamic property.
    static constexpr const char *identityProperty = "scrollIdentity";

    CappedScroll(int maxHeight, QWidget *content, QWidget *parent = nullptr);

    // Scrolls the row whose identity equals `selection` into view, only as far as needed.
    void setSelection(int selection);
    void setMaxHeight(int maxHeight);
    // Takes the content's height up to the maximum now, with the scroll bar shown exactly when the content is
    // taller: decided here rather than on a later turn of the event loop, which would lay out and paint the
    // list a second time.
    void fitToContent();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void revealSelection();
    int contentHeight() const;
    QWidget *rowWithIdentity(int identity) const;

    int m_maxHeight;
    int m_selection = -1;
};
