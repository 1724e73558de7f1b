/*
 * Displays one task or day line as a number, three text lines, times and a status pill on a
 * painted box. The constructor fixes the layout; setRow() then supplies the content and may be
 * called repeatedly for different rows on the same widget. It keeps selected, running and over
 * plan as flags, from which fillColor() and borderColor() choose the colours when paintEvent()
 * runs. Clicks go out as signals, and the owner decides what they do.
 */
#include "panel/dayrowwidget.h"

#include "ui/outlinedbox.h"

#include "store/durationtext.h"
#include "store/saturating.h"
#include "ui/accessibility.h"
#include "ui/keycap.h"
#include "ui/palette.h"
#include "ui/palettelabel.h"
#include "ui/pencilbutton.h"
#include "ui/statuspill.h"
#include "ui/symbolicon.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The cell lets mouse events through, so a click on the number, the times or the pill reaches the
// row itself. It takes over the layout passed in.
QWidget *fixedWidthCell(int width, QLayout *content)
{
    auto *cell = new QWidget;
    cell->setFixedWidth(width);
    cell->setAttribute(Qt::WA_TransparentForMouseEvents);
    content->setContentsMargins(0, 0, 0, 0);
    cell->setLayout(content);
    return cell;
}

} // namespace

DayRowWidget::DayRowWidget(bool editable, QWidget *parent)
    : QWidget(parent), m_numberCap(new KeyCap(QString())),
      m_title(new PaletteLabel(12, QFont::Normal, Palette::secondaryText)),
      m_main(new PaletteLabel(15, QFont::DemiBold, Palette::primaryText)),
      m_detail(new PaletteLabel(12.5, QFont::Normal, Palette::tertiaryText)),
      m_worked(new PaletteLabel(17, QFont::DemiBold, Palette::primaryText)),
      m_plan(new PaletteLabel(12, QFont::Normal, Palette::tertiaryText)), m_pill(new StatusPill)
{
    setObjectName(QStringLiteral("dayRow"));
    m_numberCap->setObjectName(QStringLiteral("number"));
    m_title->setObjectName(QStringLiteral("title"));
    m_main->setObjectName(QStringLiteral("main"));
    m_detail->setObjectName(QStringLiteral("detail"));
    m_worked->setObjectName(QStringLiteral("worked"));
    m_plan->setObjectName(QStringLiteral("plan"));
    m_pill->setObjectName(QStringLiteral("statusPill"));
    for (PaletteLabel *line : {m_title, m_main, m_detail})
        line->setLines(PaletteLabel::Lines::elided);
    m_worked->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_plan->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *numberLayout = new QHBoxLayout;
    numberLayout->addWidget(m_numberCap, 0, Qt::AlignLeft | Qt::AlignVCenter);
    numberLayout->addStretch();

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_main);
    texts->addWidget(m_detail);

    auto *times = new QVBoxLayout;
    times->setSpacing(2);
    times->addWidget(m_worked);
    times->addWidget(m_plan);

    auto *status = new QHBoxLayout;
    status->addStretch();
    status->addWidget(m_pill, 0, Qt::AlignVCenter);

    auto *content = new QHBoxLayout;
    content->setContentsMargins(10, 10, 10, 10);
    content->setSpacing(12);
    content->addWidget(fixedWidthCell(28, numberLayout));
    content->addLayout(texts, 1);
    content->addWidget(fixedWidthCell(128, times));
    content->addWidget(fixedWidthCell(92, status));

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, editable ? 6 : 0, 0);
    outer->setSpacing(4);
    outer->addLayout(content, 1);
    // m_pencil stays null in a row that cannot be edited, which is why setRow() tests it.
    if (editable) {
        auto *pencil = new PencilButton({.side = 36,
                                         .radius = 8,
                                         .symbolSize = 14,
                                         .weight = QFont::Medium,
                                         .selectedFill = Palette::softFill,
                                         .idleColor = Palette::tertiaryText},
                                        this);
        pencil->setToolTip(QStringLiteral("Bearbeiten (t)"));
        m_pencil = pencil;
        outer->addWidget(pencil, 0, Qt::AlignVCenter);
        connect(pencil, &QAbstractButton::clicked, this, &DayRowWidget::editRequested);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString DayRowWidget::workedText(const DayRow &row, Instant now)
{
    const qint64 seconds = row.seconds(now);
    return row.isRunning() ? formatRunning(seconds) : formatDuration(seconds);
}

// Compares in whole minutes and formats seconds. With a plan of 90 and 6000 seconds worked, 6000 /
// 60 is 100, so Plan 1:30 is followed by +0:10. The division cuts off a started minute, and the
// saturating steps keep extreme values from overflowing.
std::optional<QString> DayRowWidget::planText(const DayRow &row, Instant now, bool past)
{
    if (past || !row.planMinuten)
        return std::nullopt;
    const qint64 plan = *row.planMinuten;
    QString text = QStringLiteral("Plan ") + formatDuration(Saturating::multiply(plan, 60));
    if (row.isOverPlan(now)) {
        const qint64 over = Saturating::subtract(row.seconds(now) / 60, plan);
        text += QStringLiteral(" \u00B7 +") + formatDuration(Saturating::multiply(over, 60));
    }
    return text;
}

void DayRowWidget::setRow(const DayRow &row, qint64 number, bool selected, Instant now, bool past)
{
    const bool running = row.isRunning();
    const bool overPlan = row.isOverPlan(now);
    // Compared before the flags are overwritten below. The first call forces a repaint, while
    // selectionChanged stays false for it, so a new row does not announce its selection.
    const bool repaint = !m_hasRow || selected != m_selected || running != m_running || overPlan != m_overPlan;
    const bool selectionChanged = m_hasRow && selected != m_selected;
    m_hasRow = true;
    m_selected = selected;
    m_running = running;
    m_overPlan = overPlan;

    // The direct keys reach from 1 to 9, so row 10 gets an empty, hidden cap.
    const bool capped = number >= 1 && number <= 9;
    m_numberCap->setLabel(capped ? QString::number(number) : QString());
    m_numberCap->setVisible(capped);

    const Texte &t = row.texte;
    m_title->setPlainText(row.title());
    // Without a project the task moves up to the main line and the detail stays empty, so the text
    // does not appear twice.
    m_main->setPlainText(t.projekt.isEmpty() ? t.aufgabe : t.projekt);
    m_detail->setPlainText(t.projekt.isEmpty() ? QString() : t.aufgabe);

    m_worked->setPlainText(workedText(row, now));
    // A running row over its plan takes the warning colour, not the accent.
    m_worked->setRole(overPlan ? Palette::warning : running ? Palette::accentText : Palette::primaryText);
    const std::optional<QString> plan = planText(row, now, past);
    m_plan->setPlainText(plan.value_or(QString()));
    m_plan->setVisible(plan.has_value());
    m_plan->setRole(overPlan ? Palette::warning : Palette::tertiaryText);

    if (past)
        m_pill->setState(false, row.erledigt ? QStringLiteral("erledigt") : QStringLiteral("offen"));
    else
        m_pill->setState(running, std::nullopt);

    if (m_pencil)
        m_pencil->setSelected(selected);
    // Comes after the labels and the pill are filled, because spokenName() reads their texts.
    // Setting the name just on a change spares screen readers needless notices.
    const QString spoken = spokenName(row, now, plan);
    if (spoken != accessibleName())
        setAccessibleName(spoken);
    if (selectionChanged)
        announceSelection(this, selected);
    if (repaint)
        update();
}

QString DayRowWidget::spokenName(const DayRow &row, Instant now, const std::optional<QString> &plan) const
{
    // Whole minutes: a running row's name changes once a minute, not with every second drawn.
    QStringList parts{m_main->text()};
    if (!m_detail->text().isEmpty())
        parts << m_detail->text();
    // A running time below zero is spoken as zero; a stopped one keeps its sign.
    parts << row.title() << formatDuration(row.isRunning() ? std::max<qint64>(row.seconds(now), 0) : row.seconds(now));
    if (plan)
        parts << *plan;
    parts << m_pill->text();
    return parts.join(QStringLiteral(", "));
}

// Running goes before over plan, and both go before selected. A selected running row thus has the
// accent fill, and its selection shows in the border, where borderColor() puts selected first.
QColor DayRowWidget::fillColor() const
{
    if (m_running)
        return Palette::accentFill();
    if (m_overPlan)
        return Palette::warningFill();
    if (m_selected)
        return Palette::faintFill();
    return Qt::transparent;
}

QColor DayRowWidget::borderColor() const
{
    if (m_selected)
        return Palette::strongBorder();
    if (m_running)
        return Palette::selectionBorder();
    return Qt::transparent;
}

void DayRowWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawOutlinedBox(painter, rect(), 9, fillColor(), borderColor());
}

void DayRowWidget::mousePressEvent(QMouseEvent *event)
{
    // Accepting the left press makes Qt send the matching release here; presses of other buttons
    // are passed on to the parent.
    event->setAccepted(event->button() == Qt::LeftButton);
}

// A release outside the row emits nothing, so dragging away before letting go cancels the click.
void DayRowWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}
