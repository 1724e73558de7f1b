// The entries window's list: the day lines grouped by day, each day under its header. Only the headers and
// rows in sight are widgets, taken from a pool and reused, so a list of years scrolls and filters fluidly.
#pragma once

#include "store/linelist.h"

#include <QList>
#include <QScrollArea>

#include <vector>

class DayHeader;
class EntryRow;
class PaletteLabel;
class RowList;

class EntryList final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EntryList)

public:
    explicit EntryList(QWidget *parent = nullptr);

    // Shows `rows` measured at `now`, billed at `taktMinuten`, the row at `selection` marked without scrolling;
    // `emptyText` stands alone when there are none.
    void setRows(const LineList &rows, Instant now, qint64 taktMinuten, qint64 selection, const QString &emptyText);
    // Marks the selected row; a changed index inside the list scrolls that row whole into view by the least
    // amount.
    void setSelection(qint64 selection);

Q_SIGNALS:
    void rowClicked(qint64 index);
    void editRequested(qint64 index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // A day of the list: its header and its rows, in the list's order of days. Rows are placed from it when in
    // sight, so a list of years is laid out day by day.
    struct Day
    {
        int y = 0;
        int height = 0;
    };

    void layoutItems();
    void place();
    int rowHeight(bool detail);
    int heightOfRow(qsizetype index);
    int headerHeight();
    qint64 billedSeconds(qsizetype index) const;
    EntryRow *poolRow(qsizetype slot);
    DayHeader *poolHeader(qsizetype slot);
    void scrollToRow(qint64 index);

    RowList *m_content;
    PaletteLabel *m_empty;
    LineList m_rows;
    // Whether each set of texts shows a detail line, for every list over the same texts.
    LineList::Verdicts m_detail;
    qint64 m_taktMinuten = 0;
    std::vector<Day> m_days; // by the list's spans
    Instant m_now{};
    qint64 m_selection = -1;
    QList<EntryRow *> m_rowPool;
    QList<DayHeader *> m_headerPool;
    std::vector<qint64> m_rowOfSlot;
    int m_heights[2] = {0, 0};
    int m_headerHeight = 0;
};
