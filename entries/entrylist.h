// The entries window's list: the day lines grouped by day, each day under its header. Only the headers and
// rows in sight are widgets, taken from a pool and reused, so a list of years scrolls and filters fluidly.
#pragma once

#include "store/dayrow.h"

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
    void setRows(const QList<DayRow> &rows, Instant now, qint64 taktMinuten, qint64 selection,
                 const QString &emptyText);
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
    struct Item
    {
        int y = 0;
        int height = 0;
        qsizetype index = 0; // the row's index, or the day's first row for a header
        bool header = false;
        qsizetype end = 0; // a header: one past the day's last row
    };

    void layoutItems();
    void place();
    int rowHeight(bool detail);
    int headerHeight();
    EntryRow *poolRow(qsizetype slot);
    DayHeader *poolHeader(qsizetype slot);
    void scrollToRow(qint64 index);

    RowList *m_content;
    PaletteLabel *m_empty;
    QList<DayRow> m_rows;
    std::vector<qint64> m_billed;
    std::vector<Item> m_items;
    std::vector<qsizetype> m_itemOfRow;
    Instant m_now{};
    qint64 m_selection = -1;
    QList<EntryRow *> m_rowPool;
    QList<DayHeader *> m_headerPool;
    std::vector<qint64> m_rowOfSlot;
    int m_heights[2] = {0, 0};
    int m_headerHeight = 0;
};
