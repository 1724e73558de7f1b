// A multi-line text field that grows with its text from two to four lines and scrolls beyond.
#pragma once

#include <QPlainTextEdit>

class GrowingTextEdit final : public QPlainTextEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GrowingTextEdit)

public:
    explicit GrowingTextEdit(QWidget *parent = nullptr);

    int visibleLines() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int laidOutLines() const;
    void linesMayHaveChanged();

    int m_lines = 2;
};
