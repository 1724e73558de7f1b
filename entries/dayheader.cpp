/*
 * Sets up the day's line with the day label at the left and the totals at the right, both on one
 * baseline, and lets setDay replace both texts together.
 */
#include "entries/dayheader.h"

#include "store/durationtext.h"
#include "ui/palette.h"
#include "ui/palettelabel.h"

#include <QHBoxLayout>

QString DayHeader::totalsText(qint64 workedSeconds, qint64 billedSeconds)
{
    return QStringLiteral("Ist ") + formatDuration(workedSeconds) + QStringLiteral(" \u00B7 Abrechnung ") +
           formatDuration(billedSeconds);
}

DayHeader::DayHeader(QWidget *parent)
    : QWidget(parent), m_day(new PaletteLabel(11, QFont::DemiBold, Palette::tertiaryText)),
      m_totals(new PaletteLabel(11, QFont::DemiBold, Palette::secondaryText))
{
    setObjectName(QStringLiteral("dayHeader"));
    // Mouse events go to what lies behind the header, so it takes no clicks itself.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_day->setObjectName(QStringLiteral("dayLabel"));
    m_day->setSpacedCapitals(0.4);
    m_totals->setObjectName(QStringLiteral("dayTotals"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 12, 10, 6);
    layout->setSpacing(8);
    layout->addWidget(m_day, 0, Qt::AlignBaseline);
    // The stretch takes the spare width and so pushes the totals to the right edge.
    layout->addStretch(1);
    layout->addWidget(m_totals, 0, Qt::AlignBaseline);
}

void DayHeader::setDay(const QString &label, qint64 workedSeconds, qint64 billedSeconds)
{
    // Capitals in the text itself, so screen readers and tests read what is shown.
    m_day->setPlainText(label.toUpper());
    m_totals->setPlainText(totalsText(workedSeconds, billedSeconds));
}
