/*
 * Shows a row of options as checkable buttons on one rounded field. A click travels from the
 * segment to the control, which emits clicked() with the option's index and leaves the selection
 * as it is. The highlight moves when setSelected() is called, so the receiver of the signal has to
 * answer with it. The check state also sets a segment's font and with it the width it asks for.
 */
#include "ui/segmentedcontrol.h"

#include "platform/appearance.h"
#include "ui/palette.h"
#include "ui/viewstyle.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

// One option: its whole rectangle takes clicks, the clear parts included.
class Segment final : public QAbstractButton
{
    Q_OBJECT
    Q_CLASSINFO("AccessibleRole", "RadioButton")

public:
    Segment(const QString &label, const SegmentedControl::Metrics &metrics, QWidget *parent)
        : QAbstractButton(parent), m_metrics(metrics)
    {
        setText(label);
        setCheckable(true);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Gives the still unchecked label its font now, so that the first size hint is already
        // measured with it.
        checkStateSet();
    }

    QSize sizeHint() const override
    {
        // The padding counts on both sides: a label 40 wide with padding 10 asks for 60.
        return {fontMetrics().horizontalAdvance(text()) + 2 * m_metrics.padding, m_metrics.height};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // The control decides what is selected; a click only reports the option.
    void nextCheckState() override {}

    // A selected label is bolder and so wider.
    void checkStateSet() override
    {
        setFont(ViewStyle::font(m_metrics.fontSize, isChecked() ? QFont::DemiBold : QFont::Medium));
        updateGeometry();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 6, 6);
            painter.fillPath(shape, Palette::accent());
        }
        painter.setPen(isChecked() ? ViewStyle::white() : Palette::primaryText());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    SegmentedControl::Metrics m_metrics;
};

} // namespace

SegmentedControl::SegmentedControl(const QStringList &labels, const Metrics &metrics, QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    // The margin of 2 leaves the field visible around the segments and fits the corners: the
    // field's radius 8 less 2 is the segment's 6.
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    for (const QString &label : labels) {
        auto *segment = new Segment(label, metrics, this);
        // Taken before the segment is appended, so it is the segment's own position, counted from
        // 0.
        const qsizetype index = m_segments.size();
        connect(segment, &QAbstractButton::clicked, this, [this, index] { Q_EMIT clicked(index); });
        row->addWidget(segment);
        m_segments << segment;
    }
    // The colours are read while painting, so a repaint is enough; it takes in the segments lying
    // on the control.
    connect(&Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void SegmentedControl::setSelected(std::optional<qsizetype> index)
{
    m_selected = index;
    // An empty optional equals no index, so it unchecks every segment.
    for (qsizetype i = 0; i < m_segments.size(); ++i)
        m_segments[i]->setChecked(index == i);
}

void SegmentedControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, Palette::fieldBackground());
}

#include "segmentedcontrol.moc"
