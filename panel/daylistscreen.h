// The panel's main screen: the search field, the rows of the shown day or the search results, and a footer
// with key hints and the day's totals. Built once and updated in place.
#pragma once

#include "panel/panelmodel.h"

#include <QWidget>

class CappedScroll;
class DayRowWidget;
class HintsAndTotals;
class KeyHint;
class PanelChrome;
class PaletteLabel;
class QLineEdit;
class QVBoxLayout;
class SearchResults;

class DayListScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DayListScreen)

public:
    DayListScreen(PanelModel &model, DayStore &store, QWidget *parent = nullptr);

    // Brings every part up to the two models; never rebuilds the search field.
    void refresh();
    // The screen has just been shown: the search field takes the focus once it is laid out.
    void appeared();

    // The empty-state text for a missing project list, naming the real project folder.
    QString missingProjectsText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusSearchSoon();
    void updateRows(const QList<DayStore::Row> &rows, bool past);
    void updateFooter(bool today);

    PanelModel &m_model;
    DayStore &m_store;
    PanelChrome *m_chrome;
    QLineEdit *m_search;
    PaletteLabel *m_headerText;
    SearchResults *m_results;
    PaletteLabel *m_emptyText;
    QWidget *m_columnHeaders;
    CappedScroll *m_rowsScroll;
    QWidget *m_rowsContent;
    QVBoxLayout *m_rowsLayout;
    QList<DayRowWidget *> m_rows;
    QWidget *m_totals;
    HintsAndTotals *m_hintsAndTotals = nullptr;
    QList<KeyHint *> m_todayHints;
    KeyHint *m_dayHint;
    PaletteLabel *m_viewCaption;
    PaletteLabel *m_viewValue;
    PaletteLabel *m_billedValue;
    QWidget *m_plannedTotal;
    PaletteLabel *m_plannedValue;
    PaletteLabel *m_writeError;
    qint64 m_focusToken;
};
