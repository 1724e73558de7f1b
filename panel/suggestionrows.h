// The suggestion rows of the search results: a project, a past free line, the offer of a new free line,
// and the clock mark of something already booked.
#pragma once

#include "store/entryquery.h"
#include "store/highlightmatches.h"
#include "store/records.h"
#include "ui/selectablerow.h"

#include <QWidget>

class HighlightedTitle;
class KeyCap;
class PaletteLabel;
class SymbolIcon;

class BookedMark final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BookedMark)

public:
    explicit BookedMark(QWidget *parent = nullptr);
    void setSelected(bool selected);
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_selected = false;
};

class ProjectSuggestionRow final : public SelectableRow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProjectSuggestionRow)

public:
    explicit ProjectSuggestionRow(QWidget *parent = nullptr);
    // `titleMatches`: where the search words matched the title.
    void set(const Project &project, const QList<FuzzySearch::HighlightRange> &titleMatches, bool selected,
             bool booked);

private:
    PaletteLabel *m_number;
    HighlightedTitle *m_title;
    PaletteLabel *m_kunde;
    BookedMark *m_booked;
    KeyCap *m_return;
};

class PastFreeRow final : public SelectableRow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PastFreeRow)

public:
    explicit PastFreeRow(QWidget *parent = nullptr);
    void set(const EntryQuery::History &history, const QList<FuzzySearch::HighlightRange> &titleMatches, bool selected);

private:
    PaletteLabel *m_dash;
    HighlightedTitle *m_title;
    PaletteLabel *m_second;
    BookedMark *m_booked;
    KeyCap *m_return;
};

class FreeLineRow final : public SelectableRow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FreeLineRow)

public:
    explicit FreeLineRow(QWidget *parent = nullptr);
    void set(const QString &title, bool selected);

private:
    SymbolIcon *m_plus;
    PaletteLabel *m_title;
    PaletteLabel *m_subtitle;
    KeyCap *m_return;
};
