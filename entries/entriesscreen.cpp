/*
 * Shows the entries model and passes input back to it. Typing, clicks and the quick-range buttons
 * call the model, and its signals lead to showInputs, showRows, showCard or focusSearchSoon, which
 * read the state again and bring the widgets into line. The veil and the cards lie outside the
 * column layout, so placeOverlay positions them by hand. The store's clock also refreshes the rows
 * and an open card.
 */
#include "entries/entriesscreen.h"

#include "entries/entrydeletecard.h"
#include "entries/entryeditcard.h"
#include "entries/entrylist.h"
#include "entries/segmentbutton.h"
#include "platform/keyglyphs.h"
#include "store/durationtext.h"
#include "store/quickrange.h"
#include "store/settings.h"
#include "ui/afterlayout.h"
#include "ui/fieldbox.h"
#include "ui/hintsandtotals.h"
#include "ui/keycap.h"
#include "ui/keyhint.h"
#include "ui/palette.h"
#include "ui/palettelabel.h"
#include "ui/sectionbar.h"
#include "ui/settlelayouts.h"
#include "ui/symbolicon.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>

namespace {

// The black veil over the window while a card is open; a click on it leaves the card.
class Dim final : public QWidget
{
public:
    // Starts hidden; showCard decides when it is seen.
    Dim(std::function<void()> clicked, QWidget *parent) : QWidget(parent), m_clicked(std::move(clicked))
    {
        setObjectName(QStringLiteral("dim"));
        hide();
    }

protected:
    // An alpha of 89 out of 255 covers the window with about 35 percent black.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 89)); }
    void mousePressEvent(QMouseEvent *event) override
    {
        // Accepted for every button, so a press does not travel on to the screen below. Only the
        // left button leaves the card.
        event->accept();
        if (event->button() == Qt::LeftButton)
            m_clicked();
    }

private:
    std::function<void()> m_clicked;
};

// The quick-range bar's ground: the field background in a rounded rectangle.
class SegmentBar final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::fieldBackground());
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

} // namespace

// Only a count of 1 takes the singular, so 0 gives "0 Einträge". For 3 lines with 3900 and 4500
// seconds the text is "3 Einträge · Ist 1:05 · Abrechnung 1:15".
QString EntriesScreen::countText(qsizetype count, qint64 workedSeconds, qint64 billedSeconds)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" Eintrag") : QStringLiteral(" Einträge")) +
           QStringLiteral(" \u00B7 Ist ") + formatDuration(workedSeconds) + QStringLiteral(" \u00B7 Abrechnung ") +
           formatDuration(billedSeconds);
}

QString EntriesScreen::emptyText(bool unrestricted)
{
    return unrestricted ? QStringLiteral("Noch keine Zeiteinträge") : QStringLiteral("Keine Einträge gefunden");
}

// The model is held by reference, also in the veil's callback, and must outlive the screen. The
// fields and labels start without a parent and get one when they are put into the layouts below.
EntriesScreen::EntriesScreen(EntriesModel &model, QWidget *parent)
    : QWidget(parent), m_model(model), m_search(new QLineEdit), m_from(new QLineEdit), m_to(new QLineEdit),
      m_list(new EntryList), m_count(new PaletteLabel(12, QFont::DemiBold, Palette::primaryText)),
      m_dim(new Dim([&model] { model.closeCard(); }, this))
{
    setObjectName(QStringLiteral("entriesScreen"));
    setMinimumSize(680, 420);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // header and footer also create the date boxes, the range buttons and the footer line, which
    // the show methods use. They must therefore run before the first of those calls at the end.
    column->addWidget(header());
    column->addWidget(m_list, 1);
    column->addWidget(footer());

    connect(m_list, &EntryList::rowClicked, this, [this](qint64 index) { m_model.setSelection(index); });
    connect(m_list, &EntryList::editRequested, this, [this](qint64 index) {
        // An index outside the current rows is ignored rather than used to read the list.
        if (index >= 0 && index < m_model.rows().size())
            m_model.beginEdit(m_model.rows()[index]);
    });

    connect(&m_model, &EntriesModel::textChanged, this, &EntriesScreen::showInputs);
    connect(&m_model, &EntriesModel::fromTextChanged, this, &EntriesScreen::showInputs);
    connect(&m_model, &EntriesModel::toTextChanged, this, &EntriesScreen::showInputs);
    // The card is refreshed too, because its line is looked up in the rows: a reload can change
    // that line or take it away.
    connect(&m_model, &EntriesModel::rowsChanged, this, [this] {
        showRows();
        showCard();
    });
    connect(&m_model, &EntriesModel::selectionChanged, this, [this] { m_list->setSelection(m_model.selection()); });
    connect(&m_model, &EntriesModel::modeChanged, this, &EntriesScreen::showCard);
    connect(&m_model, &EntriesModel::formChanged, this, &EntriesScreen::showCard);
    connect(&m_model, &EntriesModel::saveErrorChanged, this, &EntriesScreen::showCard);
    connect(&m_model, &EntriesModel::searchFocusTokenChanged, this, &EntriesScreen::focusSearchSoon);
    // Running lines, day totals and the footer follow the day model's clock.
    connect(&m_model.store(), &DayStore::nowChanged, this, [this] {
        showRows();
        showCard();
    });

    // Signals report only later changes, so the state the model already has is shown once by hand.
    showInputs();
    showRows();
    showCard();
    focusSearchSoon();
}

QWidget *EntriesScreen::header()
{
    auto *bar = new SectionBar(SectionBar::Line::bottom, nullptr);
    bar->setObjectName(QStringLiteral("header"));
    auto *layout = new QVBoxLayout(bar);
    layout->setContentsMargins(18, 14, 18, 13);
    layout->setSpacing(10);

    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("Suchen: Kunde, Projekt, P-Nr., Aufgabe"));
    m_search->setAccessibleName(QStringLiteral("Suchen"));
    ViewStyle::styleTextField(m_search, ViewStyle::font(13));
    auto *searchBox = new FieldBox(m_search, QMargins(28, 0, 10, 0), 7, FieldBox::Border::focusAccent);
    searchBox->setObjectName(QStringLiteral("searchBox"));
    searchBox->setFixedHeight(32);
    // The icon is a child of the box and placed by fixed numbers: (32 - 12) / 2 = 10 centres it in
    // the height. It ends at 10 + 12 = 22, which leaves 6 pixels before the text inset of 28.
    auto *glass = new SymbolIcon(Symbol::magnifyingGlass, 12, QFont::Normal, Palette::tertiaryText, 12, searchBox);
    glass->setGeometry(10, 10, 12, 12);
    // typed gets the setter and the getter of the same text, so it can tell whether the model took
    // the value.
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString &text) { typed(text, &EntriesModel::setText, &EntriesModel::text); });

    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    // The search box alone has a stretch factor, so it takes up the change when the window gets
    // wider or narrower.
    first->addWidget(searchBox, 1, Qt::AlignVCenter);
    first->addWidget(new KeyCap(platformKeyGlyph(QStringLiteral("⌘F"))), 0, Qt::AlignVCenter);
    auto *von = new PaletteLabel(QStringLiteral("Von"), 12, QFont::Normal, Palette::secondaryText);
    von->setContentsMargins(6, 0, 0, 0);
    first->addWidget(von, 0, Qt::AlignVCenter);
    first->addWidget(dateField(m_from, m_fromBox, QStringLiteral("Von")), 0, Qt::AlignVCenter);
    first->addWidget(new PaletteLabel(QStringLiteral("Bis"), 12, QFont::Normal, Palette::secondaryText), 0,
                     Qt::AlignVCenter);
    first->addWidget(dateField(m_to, m_toBox, QStringLiteral("Bis")), 0, Qt::AlignVCenter);
    connect(m_from, &QLineEdit::textChanged, this,
            [this](const QString &text) { typed(text, &EntriesModel::setFromText, &EntriesModel::fromText); });
    connect(m_to, &QLineEdit::textChanged, this,
            [this](const QString &text) { typed(text, &EntriesModel::setToText, &EntriesModel::toText); });
    layout->addLayout(first);

    auto *ranges = new SegmentBar;
    ranges->setObjectName(QStringLiteral("quickRanges"));
    auto *segments = new QHBoxLayout(ranges);
    segments->setContentsMargins(2, 2, 2, 2);
    segments->setSpacing(0);
    // The buttons are stored in the order of QuickRanges::all. showInputs compares a button's
    // position with the range's number, so that order must match the numbers, starting at 0.
    for (const QuickRange range : QuickRanges::all) {
        auto *button = new SegmentButton(QuickRanges::title(range));
        button->setObjectName(QStringLiteral("range") + QString::number(int(range)));
        connect(button, &QAbstractButton::clicked, this, [this, range] { m_model.applyQuickRange(range); });
        segments->addWidget(button);
        m_ranges << button;
    }
    auto *second = new QHBoxLayout;
    second->setSpacing(12);
    second->addWidget(ranges, 0, Qt::AlignLeft);
    second->addStretch(1);
    layout->addLayout(second);
    return bar;
}

// Hands the new box back twice: as the return value for the layout and through `box` for the
// member that later shows the invalid mark. The name also picks the object name: "Von" gives
// "from", any other gives "to".
QWidget *EntriesScreen::dateField(QLineEdit *field, FieldBox *&box, const QString &name)
{
    field->setObjectName(name == u"Von" ? QStringLiteral("from") : QStringLiteral("to"));
    field->setPlaceholderText(QStringLiteral("TT.MM.JJJJ"));
    field->setAccessibleName(name);
    ViewStyle::styleTextField(field, ViewStyle::font(13));
    box = new FieldBox(field, QMargins(10, 0, 10, 0), 7, FieldBox::Border::flagOnly);
    box->setFixedSize(104, 32);
    return box;
}

QWidget *EntriesScreen::footer()
{
    auto *bar = new SectionBar(SectionBar::Line::top, Palette::barBackground);
    bar->setObjectName(QStringLiteral("footer"));
    auto *layout = new QVBoxLayout(bar);
    layout->setContentsMargins(18, 10, 18, 10);
    const std::pair<QString, QString> hints[] = {{QStringLiteral("↑↓"), QStringLiteral("wählen")},
                                                 {QStringLiteral("↩"), QStringLiteral("bearbeiten")},
                                                 {QStringLiteral("⌘⌫"), QStringLiteral("löschen")},
                                                 {QStringLiteral("⌘1–6"), QStringLiteral("Zeitraum")}};
    QList<KeyHint *> keyHints;
    for (const auto &[key, caption] : hints) {
        auto *hint = new KeyHint({key}, caption);
        // Replaces the hint's own margins, leaving 4 pixels at its right.
        hint->layout()->setContentsMargins(0, 0, 4, 0);
        keyHints << hint;
    }
    m_count->setObjectName(QStringLiteral("count"));
    m_footerLines = new HintsAndTotals(keyHints, m_count, {.betweenHints = 6, .beforeTotals = 6, .betweenLines = 8});
    layout->addWidget(m_footerLines);
    return bar;
}

void EntriesScreen::typed(const QString &text, void (EntriesModel::*set)(const QString &),
                          const QString &(EntriesModel::*stored)() const)
{
    // Set while showInputs writes the fields, so that its own setText calls are not taken for
    // typing and sent back to the model.
    if (m_updating)
        return;
    (m_model.*set)(text);
    // The model keeps its filter while a card is open; the field then shows it again, once its own change is over.
    if ((m_model.*stored)() != text)
        QMetaObject::invokeMethod(this, &EntriesScreen::showInputs, Qt::QueuedConnection);
}

void EntriesScreen::showInputs()
{
    m_updating = true;
    for (auto [field, text] : {std::pair{m_search, m_model.text()}, std::pair{m_from, m_model.fromText()},
                               std::pair{m_to, m_model.toText()}}) {
        // Equal text is not written again: setText would move the cursor to the end and drop the
        // selection and the undo history while the user types.
        if (field->text() != text)
            field->setText(text);
    }
    m_updating = false;
    m_fromBox->setInvalid(m_model.fromInvalid());
    m_toBox->setInvalid(m_model.toInvalid());
    // Without a matching range no button is selected, as when only one day is given or the dates
    // were typed freely.
    const std::optional<QuickRange> current = m_model.currentQuickRange();
    for (qsizetype i = 0; i < m_ranges.size(); ++i)
        m_ranges[i]->setSelected(current && int(*current) == i);
}

void EntriesScreen::showRows()
{
    // In a reload this runs before the model has limited the selection, so the index can lie past
    // the last row for a moment; selectionChanged then brings the corrected one. The empty text
    // depends on the filter, telling a list with no entries from a search without a match.
    m_list->setRows(m_model.rows(), m_model.store().now(), m_model.settings().taktMinuten(), m_model.selection(),
                    emptyText(m_model.filter().isUnrestricted()));
    showFooter();
    // A longer count can move the totals onto a line of their own, and the list gives up that height (or takes it
    // back): laid out now, not in a later turn that would paint the window a second time.
    settleLayouts(this);
}

void EntriesScreen::showFooter()
{
    const LineList::Totals totals = m_model.totals();
    const QString count = countText(m_model.rows().size(), totals.totalSeconds, totals.billedSeconds);
    // The clock brings this call again and again; while the text stays the same, the footer is not
    // arranged anew.
    if (count == m_count->text())
        return;
    m_count->setPlainText(count);
    arrangeFooter();
}

void EntriesScreen::arrangeFooter()
{
    // 36 is the footer's left and right margin of 18 each, so a window 680 wide leaves 644 for
    // hints and totals.
    m_footerLines->arrange(width() - 36);
}

// Runs on changes of the mode, form, error, rows and clock, so it must cope with being called at
// any time. Cards that no longer apply go first, then a missing one is created and an existing one
// only gets its line again. Ctrl-Delete in the edit card thus swaps both cards in one call.
void EntriesScreen::showCard()
{
    const EntriesModel::Mode &mode = m_model.mode();
    const std::optional<DayRow> editing = m_model.editingRow();
    const std::optional<DayRow> deleting = m_model.deletingRow();
    // A card that goes may be the one whose button is being pressed: it leaves once that is over.
    if (!editing && m_editCard) {
        // Hidden at once, deleted later by the event loop. The pointer is cleared now, so further
        // calls do not touch the leaving card and a new one can be created.
        m_editCard->hide();
        m_editCard->deleteLater();
        m_editCard = nullptr;
    }
    if (!deleting && m_deleteCard) {
        m_deleteCard->hide();
        m_deleteCard->deleteLater();
        m_deleteCard = nullptr;
    }
    // The veil follows the mode alone, whereas a card also needs its line to be in the list.
    m_dim->setVisible(!std::holds_alternative<EntriesModel::List>(mode));
    if (editing) {
        if (!m_editCard) {
            m_editCard = new EntryEditCard(m_model, this);
            m_editCard->show();
        }
        // Given on every call, so an open card for a running line keeps up with the clock.
        m_editCard->setRow(*editing);
    }
    if (deleting) {
        if (!m_deleteCard) {
            m_deleteCard = new EntryDeleteCard(m_model, this);
            m_deleteCard->show();
            // The card has no field; holding the focus itself keeps it away from the filter behind the dim.
            m_deleteCard->setFocus(Qt::OtherFocusReason);
        }
        m_deleteCard->setRow(*deleting);
    }
    // Comes last, since the card's content can change the height it needs.
    placeOverlay();
}

void EntriesScreen::placeOverlay()
{
    m_dim->setGeometry(rect());
    // Raised before the cards, so that they end up above it and it stays above the rest of the
    // screen.
    m_dim->raise();
    // The edit card learns the window's height before its own height is asked for below.
    if (m_editCard)
        m_editCard->fitHeight(height());
    for (QWidget *card : {static_cast<QWidget *>(m_editCard), static_cast<QWidget *>(m_deleteCard)}) {
        if (!card)
            continue;
        // A card whose height depends on its width, as with wrapped text, is asked for the height
        // at its present width; otherwise its size hint counts.
        const int height = card->hasHeightForWidth() ? card->heightForWidth(card->width()) : card->sizeHint().height();
        // Centred across and fixed to the top edge: a card 400 wide in a window of 680 starts at
        // 140.
        card->setGeometry((width() - card->width()) / 2, 0, card->width(), height);
        card->raise();
    }
}

void EntriesScreen::focusSearchSoon()
{
    focusAfterLayout(this, m_search);
}

void EntriesScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Palette::panelBackground());
}

void EntriesScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Both depend on the new size: the footer may need another line arrangement, and no layout
    // moves the veil and the cards.
    arrangeFooter();
    placeOverlay();
}
