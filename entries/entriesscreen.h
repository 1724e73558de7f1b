// The content of the entries window: the filter bar (search, from and to days, quick ranges), the day lines
// grouped by day, the footer with key hints and totals, and, while a line is edited or deleted, its card over
// the dimmed window. Every change goes through the entries model; keys are the model's, not the screen's.
#pragma once

#include "entries/entriesmodel.h"

#include <QList>
#include <QWidget>

class EntryDeleteCard;
class EntryEditCard;
class EntryList;
class FieldBox;
class HintsAndTotals;
class PaletteLabel;
class QLineEdit;
class SegmentButton;

class EntriesScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EntriesScreen)

public:
    explicit EntriesScreen(EntriesModel &model, QWidget *parent = nullptr);


    // "3 Einträge · Ist 2:05 · Abrechnung 2:30"
    static QString countText(qsizetype count, qint64 workedSeconds, qint64 billedSeconds);
    // The text of an empty list: nothing recorded yet, or nothing found by the filter.
    static QString emptyText(bool unrestricted);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *header();
    QWidget *footer();
    QWidget *dateField(QLineEdit *field, FieldBox *&box, const QString &name);
    // Hands a filter field's new text to the model.
    void typed(const QString &text, void (EntriesModel::*set)(const QString &),
               const QString &(EntriesModel::*stored)() const);
    void showInputs();
    void showRows();
    void showFooter();
    void arrangeFooter();
    void showCard();
    void placeOverlay();
    void focusSearchSoon();

    EntriesModel &m_model;
    QLineEdit *m_search;
    QLineEdit *m_from;
    QLineEdit *m_to;
    FieldBox *m_fromBox = nullptr;
    FieldBox *m_toBox = nullptr;
    QList<SegmentButton *> m_ranges;
    EntryList *m_list;
    PaletteLabel *m_count;
    HintsAndTotals *m_footerLines = nullptr;
    QWidget *m_dim;
    EntryEditCard *m_editCard = nullptr;
    EntryDeleteCard *m_deleteCard = nullptr;
    bool m_updating = false;
};
