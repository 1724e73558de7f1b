// The capsule in a row's status column: running or paused, or a short label in place of the wording.
#pragma once

#include <QWidget>

#include <optional>

class StatusPill final : public QWidget
{
    Q_OBJECT
    // Its role for screen readers (ui/accessibility).
    Q_CLASSINFO("AccessibleRole", "StaticText")
    Q_DISABLE_COPY_MOVE(StatusPill)

public:
    explicit StatusPill(QWidget *parent = nullptr);

    void setState(bool running, const std::optional<QString> &label);
    // "läuft", "pausiert" or the label.
    QString text() const;
    bool hasIndicator() const { return m_running || !m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_running = false;
    std::optional<QString> m_label;
};
