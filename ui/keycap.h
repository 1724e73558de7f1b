// A key-hint capsule: the key's name on a small rounded fill.
#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class KeyCap final : public QWidget
{
    Q_OBJECT
    // Its role for screen readers (ui/accessibility).
    Q_CLASSINFO("AccessibleRole", "StaticText")
    Q_DISABLE_COPY_MOVE(KeyCap)

public:
    // Without colours the cap draws in the palette's key-cap colours, following the appearance.
    explicit KeyCap(const QString &label, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    void setLabel(const QString &label);
    void setColors(const QColor &background, const QColor &foreground);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static QFont capFont();

    QString m_label;
    std::optional<QColor> m_background;
    std::optional<QColor> m_foreground;
};
