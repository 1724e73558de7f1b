// The frame of every panel screen: a fixed width, the panel background, rounded corners and a thin border.
#pragma once

#include <QPixmap>
#include <QWidget>

class QVBoxLayout;

class PanelChrome final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PanelChrome)

public:
    PanelChrome(int width, int radius, QWidget *parent = nullptr);

    int chromeWidth() const { return m_width; }
    int radius() const { return m_radius; }
    void setChromeWidth(int width);
    // The screen's content; the chrome takes ownership and replaces any earlier content.
    void setContent(QWidget *content);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct FrameKey
    {
        int width = 0;
        qreal ratio = 0;
        QRgb background = 0;
        QRgb border = 0;
        bool operator==(const FrameKey &) const = default;
    };
    const QPixmap &frameParts();

    int m_width;
    int m_radius;
    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
    QPixmap m_frame;
    FrameKey m_frameKey;
};
