/*
 * Builds one list row from three stacked texts, two time columns and a pencil button, and fills it
 * from a `DayRow`. The constructor creates the widgets once; `setRow` then rewrites texts,
 * colours, detail line and selection together, so a row can be given another line without traces
 * of the last one. The pencil and a left double click both end in `editRequested`, which carries
 * no index: the receiver has to know which line the row shows.
 */
#include "entries/entryrow.h"

#include "store/durationtext.h"
#include "ui/palette.h"
#include "ui/palettelabel.h"
#include "ui/pencilbutton.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// A value over its caption, right-aligned in a column of fixed width.
QWidget *timeColumn(int width, PaletteLabel *value, const QString &caption)
{
    auto *column = new QWidget;
    column->setFixedWidth(width);
    // Lets the mouse events pass through to the row, so a click on a time counts as a click on the
    // row.
    column->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *label = new PaletteLabel(caption, 10, QFont::Medium, Palette::tertiaryText);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(value);
    layout->addWidget(label);
    return column;
}

} // namespace

// `EntryList` counts rows with this same test to compute heights, so `setRow` must show the third
// line exactly when it holds.
bool EntryRow::hasDetail(const Texte &texte)
{
    return !texte.projekt.isEmpty() && !texte.aufgabe.isEmpty();
}

EntryRow::EntryRow(QWidget *parent)
    : SelectableRow(parent), m_title(new PaletteLabel(12, QFont::Normal, Palette::secondaryText)),
      m_main(new PaletteLabel(15, QFont::DemiBold, Palette::primaryText)),
      m_detail(new PaletteLabel(12.5, QFont::Normal, Palette::tertiaryText)),
      m_worked(new PaletteLabel(13, QFont::DemiBold, Palette::primaryText)),
      m_billed(new PaletteLabel(13, QFont::DemiBold, Palette::primaryText)),
      m_pencil(new PencilButton({.side = 28,
                                 .radius = 7,
                                 .symbolSize = 13,
                                 .weight = QFont::Normal,
                                 .selectedFill = Palette::keyCapBackground,
                                 .idleColor = Palette::secondaryText}))
{
    setObjectName(QStringLiteral("entryRow"));
    setSelectedFill(Palette::accentFill);
    m_title->setObjectName(QStringLiteral("title"));
    m_main->setObjectName(QStringLiteral("main"));
    m_detail->setObjectName(QStringLiteral("detail"));
    m_worked->setObjectName(QStringLiteral("worked"));
    m_billed->setObjectName(QStringLiteral("billed"));

    auto *texts = new QWidget;
    texts->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *textLayout = new QVBoxLayout(texts);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(2);
    for (PaletteLabel *label : {m_title, m_main, m_detail}) {
        label->setLines(PaletteLabel::Lines::elided);
        textLayout->addWidget(label);
    }

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 9, 10, 9);
    layout->setSpacing(10);
    // The stretch gives the texts the width left over by the fixed columns and the pencil, which
    // keeps the times aligned from row to row.
    layout->addWidget(texts, 1, Qt::AlignVCenter);
    layout->addWidget(timeColumn(54, m_worked, QStringLiteral("Ist")), 0, Qt::AlignVCenter);
    layout->addWidget(timeColumn(66, m_billed, QStringLiteral("Abrechnung")), 0, Qt::AlignVCenter);
    layout->addWidget(m_pencil, 0, Qt::AlignVCenter);
    connect(m_pencil, &QAbstractButton::clicked, this, &EntryRow::editRequested);
}

void EntryRow::setRow(const DayRow &row, Instant now, qint64 billed, bool selected)
{
    const Texte &t = row.texte;
    m_title->setPlainText(row.title());
    // Project "P" with task "A" puts P on the main line and A below it. Without a project, A moves
    // up to the main line and the detail line stays empty and hidden.
    m_main->setPlainText(t.projekt.isEmpty() ? t.aufgabe : t.projekt);
    const bool detail = hasDetail(row.texte);
    m_detail->setPlainText(detail ? t.aufgabe : QString());
    // `isHidden` reads the label's own state; `isVisible` would also be false whenever the row
    // itself is hidden, as pooled rows often are. The two values are equal just when the label has
    // to change, so an unchanged one causes no new layout.
    if (m_detail->isHidden() == detail)
        m_detail->setVisible(detail);
    m_worked->setPlainText(formatDuration(row.seconds(now)));
    m_worked->setRole(row.isRunning() ? Palette::accentText : Palette::primaryText);
    m_billed->setPlainText(formatDuration(billed));
    m_pencil->setSelected(selected);
    setSelected(selected);
}

void EntryRow::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Other buttons keep the base class's handling. A left double click is accepted here, so it
    // does not travel on to the parent widget.
    if (event->button() != Qt::LeftButton)
        return SelectableRow::mouseDoubleClickEvent(event);
    event->accept();
    Q_EMIT editRequested();
}
