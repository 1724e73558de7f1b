/*
 * Lays out a list of day groups by arithmetic and shows the part in sight with reused widgets.
 * `setRows` stores the data and runs `layoutItems`, which gives each day a y and a height, then
 * `place`, which binds pooled headers and rows to what the viewport cuts. Scrolling repeats
 * `place`, a resize repeats both. `m_rowOfSlot` ties a pooled row to the list index it shows, and
 * both the row signals and `setSelection` go through it. `layoutItems`, `place` and `scrollToRow`
 * must add up the same heights, or rows would drift from their days.
 */
#include "entries/entrylist.h"

#include "entries/dayheader.h"
#include "entries/entryrow.h"
#include "store/billing.h"
#include "store/durationtext.h"
#include "store/entryquery.h"
#include "store/saturating.h"
#include "ui/palette.h"
#include "ui/palettelabel.h"
#include "ui/panelscrollbar.h"
#include "ui/rowlist.h"

#include <QScrollBar>

#include <algorithm>

namespace {

constexpr int sidePadding = 8;
constexpr int bottomPadding = 8;
constexpr int emptyTop = 40;

} // namespace

EntryList::EntryList(QWidget *parent)
    : QScrollArea(parent), m_content(new RowList), m_empty(new PaletteLabel(13, QFont::Normal, Palette::secondaryText))
{
    setObjectName(QStringLiteral("entryList"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Repainted with every key that changes the list's length: the slim handle paints in a fraction of the style's
    // time.
    setVerticalScrollBar(new PanelScrollBar(this));
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    m_content->setObjectName(QStringLiteral("entryRows"));
    setWidget(m_content);
    m_content->setAutoFillBackground(false);
    m_empty->setObjectName(QStringLiteral("emptyText"));
    m_empty->setParent(m_content);
    m_empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_empty->hide();
}

// Measures a probe row on first use and keeps the result, one height per variant; 0 means not
// measured yet. The probe has a project text in both variants because a task shows as a detail
// line only below one. The kept height is used for other rows too, so it must not depend on what
// their texts say.
int EntryList::rowHeight(bool detail)
{
    int &height = m_heights[detail ? 1 : 0];
    if (height == 0) {
        EntryRow probe;
        DayRow row;
        row.texte.projekt = QStringLiteral("P");
        row.texte.aufgabe = detail ? QStringLiteral("A") : QString();
        probe.setRow(row, m_now, 0, false);
        height = probe.sizeHint().height();
    }
    return height;
}

int EntryList::headerHeight()
{
    if (m_headerHeight == 0) {
        DayHeader probe;
        probe.setDay(QStringLiteral("Mo 03.03."), 0, 0);
        m_headerHeight = probe.sizeHint().height();
    }
    return m_headerHeight;
}

void EntryList::setRows(const LineList &rows, Instant now, qint64 taktMinuten, qint64 selection,
                        const QString &emptyText)
{
    // The fields are set before the layout because `layoutItems` and `place` read them, not the
    // arguments.
    m_rows = rows;
    m_now = now;
    m_taktMinuten = taktMinuten;
    m_selection = selection;
    m_empty->setPlainText(emptyText);
    m_empty->setVisible(rows.isEmpty());
    layoutItems();
    place();
}

int EntryList::heightOfRow(qsizetype index)
{
    return rowHeight(EntryRow::hasDetail(m_rows.texte(index)));
}

// Each day's rows form a group under one header; the flat index of a row is its index in the list.
void EntryList::layoutItems()
{
    m_days.clear();
    m_days.reserve(size_t(m_rows.spanCount()));
    // A day's height follows from how many of its rows show a detail line.
    int y = 0;
    const int header = headerHeight(), withDetail = rowHeight(true), withoutDetail = rowHeight(false);
    for (const LineList::Count &count : m_rows.countPerSpan(&EntryRow::hasDetail, m_detail)) {
        // With a header of 30, detail rows of 70 and plain rows of 50, a day of three rows, one
        // with detail, is 30 + 70 + 100 = 200 tall, and the next day starts 200 further down.
        const int height = header + int(count.passing) * withDetail + int(count.lines - count.passing) * withoutDetail;
        m_days.push_back({y, height});
        y += height;
    }
    const int contentHeight = m_rows.isEmpty() ? emptyTop + m_empty->sizeHint().height() : y + bottomPadding;
    // The scroll area does not resize its content by itself here, so the width is carried over by
    // hand. A shorter content can move the scroll position and so reach `place` through
    // `scrollContentsBy`; `m_days` must therefore be complete before this call.
    m_content->resize(viewport()->width(), contentHeight);
    m_empty->setGeometry(sidePadding, emptyTop, std::max(0, viewport()->width() - 2 * sidePadding),
                         m_empty->sizeHint().height());
}

// Billing is worked out per row and the day header adds up the results: two rows billed at 15
// minutes each put 30 minutes in the header, however little was worked in total.
qint64 EntryList::billedSeconds(qsizetype index) const
{
    return roundUpToTakt(m_rows.seconds(index, m_now), m_taktMinuten);
}

// Grows the pool until `slot` exists. The connections capture the slot, not a list index, because
// the widget shows other lines as the list scrolls; the index is looked up when the signal
// arrives. `m_rowOfSlot` grows in step with the pool, so a slot is valid in both.
EntryRow *EntryList::poolRow(qsizetype slot)
{
    while (m_rowPool.size() <= slot) {
        auto *row = new EntryRow(m_content);
        const qsizetype index = m_rowPool.size();
        connect(row, &EntryRow::clicked, this, [this, index] { Q_EMIT rowClicked(m_rowOfSlot[size_t(index)]); });
        connect(row, &EntryRow::editRequested, this,
                [this, index] { Q_EMIT editRequested(m_rowOfSlot[size_t(index)]); });
        m_rowPool.append(row);
        m_rowOfSlot.push_back(-1);
    }
    return m_rowPool[slot];
}

DayHeader *EntryList::poolHeader(qsizetype slot)
{
    while (m_headerPool.size() <= slot)
        m_headerPool.append(new DayHeader(m_content));
    return m_headerPool[slot];
}

// Places pool widgets on the headers and rows that intersect the visible part of the list; the rest of the pool
// hides.
void EntryList::place()
{
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    const int width = std::max(0, m_content->width() - 2 * sidePadding);
    // The binary search relies on the days being sorted by y. A day that ends exactly at the top
    // edge is skipped: with y 0, height 200 and top 200, the search goes on to the next day.
    const auto first =
        std::partition_point(m_days.begin(), m_days.end(), [top](const Day &day) { return day.y + day.height <= top; });
    qsizetype rows = 0, headers = 0;
    for (auto day = first; day != m_days.end() && day->y < bottom; ++day) {
        const LineList::Span span = m_rows.span(day - m_days.begin());
        int y = day->y;
        if (y + headerHeight() > top) {
            // The totals run over the whole day, including its rows out of sight, so the header
            // does not change while the day scrolls. The sums saturate instead of overflowing.
            qint64 worked = 0, billed = 0;
            for (qsizetype i = span.begin; i < span.end; ++i) {
                worked = Saturating::add(worked, m_rows.seconds(i, m_now));
                billed = Saturating::add(billed, billedSeconds(i));
            }
            DayHeader *header = poolHeader(headers++);
            header->setDay(formatDayLabel(span.datum, m_now), worked, billed);
            header->setGeometry(sidePadding, y, width, headerHeight());
            header->show();
        }
        // The header's height counts even when the header itself is above the visible part, since
        // the rows start below it.
        y += headerHeight();
        for (qsizetype i = span.begin; i < span.end && y < bottom; ++i) {
            const int height = heightOfRow(i);
            if (y + height > top) {
                // `poolRow` comes first because it may have to lengthen `m_rowOfSlot` before the
                // slot is written.
                EntryRow *row = poolRow(rows);
                m_rowOfSlot[size_t(rows++)] = i;
                row->setRow(m_rows.at(i), m_now, billedSeconds(i), i == m_selection);
                row->setGeometry(sidePadding, y, width, height);
                row->show();
            }
            y += height;
        }
    }
    for (qsizetype i = rows; i < m_rowPool.size(); ++i) {
        m_rowPool[i]->hide();
        // The -1 makes `setSelection` pass over the hidden slot, whose old index may no longer
        // exist in the list.
        m_rowOfSlot[size_t(i)] = -1;
    }
    for (qsizetype i = headers; i < m_headerPool.size(); ++i)
        m_headerPool[i]->hide();
}

void EntryList::setSelection(qint64 selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    // Rebinding the slots in use moves the mark without a new layout, as selection does not affect
    // heights. An index outside the list, such as -1, clears the mark and leaves the scroll
    // position alone.
    for (qsizetype slot = 0; slot < m_rowPool.size(); ++slot) {
        const qint64 index = m_rowOfSlot[size_t(slot)];
        if (index >= 0)
            m_rowPool[slot]->setRow(m_rows.at(index), m_now, billedSeconds(index), index == selection);
    }
    if (selection >= 0 && selection < m_rows.size())
        scrollToRow(selection);
}

// `index` must lie inside the list. With the top at 100 and 400 visible, a row at 480 of height 70
// ends at 550, past 500, so the bar moves to 150; a row at 60 moves it to 60. A row already whole
// in view moves nothing.
void EntryList::scrollToRow(qint64 index)
{
    const qsizetype k = m_rows.spanOf(index);
    int y = m_days[size_t(k)].y + headerHeight();
    for (qsizetype i = m_rows.span(k).begin; i < index; ++i)
        y += heightOfRow(i);
    const int height = heightOfRow(index);
    QScrollBar *bar = verticalScrollBar();
    const int top = bar->value();
    const int visible = viewport()->height();
    if (y < top)
        bar->setValue(y);
    else if (y + height > top + visible)
        bar->setValue(y + height - visible);
}

void EntryList::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // The new viewport width reaches the content here, and `place` then takes the rows' width from
    // the content.
    layoutItems();
    place();
}

void EntryList::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    place();
}
