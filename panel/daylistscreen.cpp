/*
 * Shows the search results, an explanatory text or the rows of the shown day, between a search
 * header and a footer of hints and totals. The constructor builds the widgets once and ends with a
 * refresh; later refreshes read the model and the store again and change texts, visibility and row
 * widgets in place. Input goes the other way: typing, row clicks and pencil clicks call the model,
 * and the screen follows with the next refresh. Order matters there: the chrome width is set
 * before the footer is arranged, and rows are filled before the list is measured.
 */
#include "panel/daylistscreen.h"

#include "panel/cardlayout.h"
#include "panel/dayrowwidget.h"
#include "panel/listmaxheight.h"
#include "panel/searchresults.h"
#include "store/dayformatter.h"
#include "store/durationtext.h"
#include "store/settings.h"
#include "ui/afterlayout.h"
#include "ui/cappedscroll.h"
#include "ui/hintsandtotals.h"
#include "ui/keyhint.h"
#include "ui/palette.h"
#include "ui/palettelabel.h"
#include "ui/panelchrome.h"
#include "ui/rowlist.h"
#include "ui/sectionbar.h"

#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// A width of 0 leaves the caption flexible, so the stretch given in the layout decides its size; a
// positive width pins the column.
PaletteLabel *columnCaption(const QString &text, int width, Qt::Alignment alignment)
{
    auto *label = new PaletteLabel(text, 11, QFont::DemiBold, Palette::tertiaryText);
    label->setSpacedCapitals(0.44);
    label->setAlignment(alignment | Qt::AlignVCenter);
    if (width > 0)
        label->setFixedWidth(width);
    return label;
}

// A caption and its value in bold; both keep equal-width digits.
QWidget *total(PaletteLabel *caption, PaletteLabel *value)
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(caption, 0, Qt::AlignVCenter);
    layout->addWidget(value, 0, Qt::AlignVCenter);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

// Shortens a path inside the home folder to a leading tilde. The slash in the test keeps siblings
// out: with the home /home/user, /home/user/a.txt becomes ~/a.txt, while /home/user2/a.txt stays
// as it is. An empty home leaves the path unchanged.
QString homeRelative(const QString &path)
{
    const QString home = QDir::homePath();
    if (!home.isEmpty() && (path == home || path.startsWith(home + u'/')))
        return u'~' + path.mid(home.size());
    return path;
}

} // namespace

QString DayListScreen::missingProjectsText() const
{
    // Cleaning removes the doubled slash that a folder ending in one would give, before the path
    // is compared with the home folder.
    const QString file = QDir::cleanPath(m_model.settings().projectFolder() + QStringLiteral("/Projekte.txt"));
    return QStringLiteral("Keine Projektliste gefunden. Lege ") + homeRelative(file) + QStringLiteral(" ab.");
}

// The row layout is created on the row list in the initializers, which relies on m_rowsContent
// being declared before m_rowsLayout. Taking the current focus token here means the first refresh
// sees no change; the first focus comes from appeared() instead.
DayListScreen::DayListScreen(PanelModel &model, DayStore &store, QWidget *parent)
    : QWidget(parent), m_model(model), m_store(store),
      m_chrome(cardChrome(this, PanelWidths::points(model.settings().panelWidth()))), m_search(new QLineEdit),
      m_headerText(new PaletteLabel(12, QFont::Normal, Palette::secondaryText)),
      m_results(new SearchResults(model, store, true)),
      m_emptyText(new PaletteLabel(13, QFont::Normal, Palette::secondaryText)), m_columnHeaders(new QWidget),
      m_rowsContent(new RowList), m_rowsLayout(new QVBoxLayout(m_rowsContent)), m_totals(new QWidget),
      m_viewCaption(new PaletteLabel(QStringLiteral("Heute"), 12, QFont::Normal, Palette::secondaryText)),
      m_viewValue(new PaletteLabel(12, QFont::Bold, Palette::primaryText)),
      m_billedValue(new PaletteLabel(12, QFont::Bold, Palette::primaryText)),
      m_plannedValue(new PaletteLabel(12, QFont::Bold, Palette::primaryText)),
      m_writeError(new PaletteLabel(12, QFont::Normal, Palette::warning)), m_focusToken(model.focusToken())
{
    setObjectName(QStringLiteral("dayList"));

    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    // Header: search field, then the date or the count.
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("Tippen zum Suchen oder neues Projekt …"));
    m_search->setAccessibleName(m_search->placeholderText());
    ViewStyle::styleTextField(m_search, ViewStyle::font(17));
    m_headerText->setObjectName(QStringLiteral("headerText"));
    SectionBar *header = searchHeader(m_search, m_headerText);
    header->setObjectName(QStringLiteral("header"));
    stack->addWidget(header);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { m_model.setQuery(text); });

    // Body: search results, an empty-state text, or the column captions over the rows.
    stack->addWidget(m_results);
    m_emptyText->setObjectName(QStringLiteral("emptyText"));
    m_emptyText->setLines(PaletteLabel::Lines::wrapped);
    m_emptyText->setContentsMargins(18, 22, 18, 22);
    m_emptyText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    stack->addWidget(m_emptyText);

    m_columnHeaders->setObjectName(QStringLiteral("columnHeaders"));
    auto *captions = new QHBoxLayout(m_columnHeaders);
    // The right margin of 64 lines the captions up with the cells of a row: 8 from the list, 6
    // from the row, 36 for the pencil, 4 beside it and 10 inside the content. On the left, 8 and
    // 10 give the 18. The widths 28, 128 and 92 and the spacing of 12 repeat those in
    // DayRowWidget, so change both together.
    captions->setContentsMargins(18, 10, 64, 6);
    captions->setSpacing(12);
    captions->addWidget(columnCaption(QStringLiteral("Nr"), 28, Qt::AlignLeft));
    captions->addWidget(columnCaption(QStringLiteral("Aufgabe"), 0, Qt::AlignLeft), 1);
    captions->addWidget(columnCaption(QStringLiteral("Ist / Plan"), 128, Qt::AlignRight));
    captions->addWidget(columnCaption(QStringLiteral("Status"), 92, Qt::AlignRight));
    stack->addWidget(m_columnHeaders);

    m_rowsContent->setObjectName(QStringLiteral("dayRows"));
    m_rowsLayout->setContentsMargins(8, 0, 8, 8);
    m_rowsLayout->setSpacing(2);
    // The stretch stays last: updateRows() inserts new rows in front of it, so spare height
    // collects below them.
    m_rowsLayout->addStretch();
    m_rowsScroll = new CappedScroll(listMaxHeight(this), m_rowsContent);
    stack->addWidget(m_rowsScroll);

    // Footer: key hints, then the totals on the same line or below them.
    auto *footer = new SectionBar(SectionBar::Line::top, Palette::barBackground);
    footer->setObjectName(QStringLiteral("footer"));
    auto *footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(18, 12, 18, 12);
    footerLayout->setSpacing(10);
    m_writeError->setObjectName(QStringLiteral("writeError"));
    m_writeError->setLines(PaletteLabel::Lines::elided);
    m_writeError->installEventFilter(this);
    footerLayout->addWidget(m_writeError);

    // updateFooter() picks hints by their position in this list, so a new or moved hint needs the
    // indices adjusted there.
    m_todayHints = {new KeyHint({QStringLiteral("↑"), QStringLiteral("↓")}, QStringLiteral("wählen")),
                    new KeyHint({QStringLiteral("↩")}, QStringLiteral("Start/Pause")),
                    new KeyHint({QStringLiteral("1–9")}, QStringLiteral("direkt")),
                    new KeyHint({QStringLiteral("t")}, QStringLiteral("bearbeiten")),
                    new KeyHint({QStringLiteral("⌘⌫")}, QStringLiteral("löschen")),
                    new KeyHint({QStringLiteral("⇧↩")}, QStringLiteral("schließen"))};
    m_dayHint = new KeyHint({QStringLiteral("←"), QStringLiteral("→")}, QStringLiteral("Tag"));

    m_totals->setObjectName(QStringLiteral("totals"));
    auto *totals = new QHBoxLayout(m_totals);
    totals->setContentsMargins(0, 0, 0, 0);
    totals->setSpacing(14);
    m_viewCaption->setObjectName(QStringLiteral("viewCaption"));
    m_viewValue->setObjectName(QStringLiteral("viewTotal"));
    m_billedValue->setObjectName(QStringLiteral("billedTotal"));
    m_plannedValue->setObjectName(QStringLiteral("plannedTotal"));
    totals->addWidget(total(m_viewCaption, m_viewValue));
    totals->addWidget(total(new PaletteLabel(QStringLiteral("Abrechnung"), 12, QFont::Normal, Palette::secondaryText),
                            m_billedValue));
    m_plannedTotal =
        total(new PaletteLabel(QStringLiteral("Planung"), 12, QFont::Normal, Palette::secondaryText), m_plannedValue);
    totals->addWidget(m_plannedTotal);

    m_hintsAndTotals = new HintsAndTotals(m_todayHints + QList<KeyHint *>{m_dayHint}, m_totals,
                                          {.betweenHints = 14, .beforeTotals = 16, .betweenLines = 10});
    footerLayout->addWidget(m_hintsAndTotals);
    stack->addWidget(footer);

    m_chrome->setContent(content);
    // Must follow the building above, since refreshing uses m_hintsAndTotals and m_rowsScroll,
    // which are set in the body.
    refresh();
    appeared();
}

void DayListScreen::appeared()
{
    focusSearchSoon();
}

void DayListScreen::focusSearchSoon()
{
    focusAfterLayout(this, m_search);
}

void DayListScreen::refresh()
{
    m_chrome->setChromeWidth(PanelWidths::points(m_model.settings().panelWidth()));
    const bool today = m_model.isTodayShown();
    const bool searching = m_model.hasQuery();

    // Compared first, because setText() moves the cursor to the end and drops selection and undo
    // history, which would disturb someone typing in the middle of the text.
    if (m_search->text() != m_model.query()) {
        // The model's own query comes back to it only when the user types.
        const QSignalBlocker blocker(m_search);
        m_search->setText(m_model.query());
    }

    // Header text: the count while searching today, the shown day's label otherwise.
    if (searching && today) {
        m_headerText->setPlainText(QString::number(m_model.matchingProjectCount()) + QStringLiteral(" von ") +
                                   QString::number(m_store.projects().size()) + QStringLiteral(" Projekten"));
        m_headerText->setRole(Palette::secondaryText);
        m_headerText->setWeight(QFont::Normal);
    } else if (!today) {
        // A day other than today stands out in the warning colour, also while a query is typed. If
        // the day cannot be read, the label falls back to the current time.
        const std::optional<Instant> shown = dayFormatter::read(m_model.viewDay());
        m_headerText->setPlainText(shortDateLabel(shown.value_or(m_store.now())));
        m_headerText->setRole(Palette::warning);
        m_headerText->setWeight(QFont::DemiBold);
    } else {
        m_headerText->setPlainText(shortDateLabel(m_store.now()));
        m_headerText->setRole(Palette::secondaryText);
        m_headerText->setWeight(QFont::Normal);
    }

    // Body. A past day with lines shows them even while no task is open.
    const QList<DayStore::Row> &visible = m_model.visibleRows();
    // Left empty, this text doubles as the sign that rows can be shown. A read error goes before
    // the message for a day without lines, so a failed read does not pass for an empty day. Today
    // is judged by the store's rows, and without projects the hint about the missing list replaces
    // the invitation to type.
    QString empty;
    if (!searching) {
        if (!today && m_model.pastReadError())
            empty = *m_model.pastReadError();
        else if (!today && visible.isEmpty())
            empty = QStringLiteral("An diesem Tag wurde nichts erfasst.");
        else if (today && m_store.rows().isEmpty())
            empty = m_store.projects().isEmpty()
                        ? missingProjectsText()
                        : QStringLiteral("Keine offenen Aufgaben. Tippe einen Kunden, ein Projekt oder eine P-Nr. "
                                         "(mit „P“).");
    }
    // Together with the visibility tests below, this keeps one body visible at a time: results
    // while searching, else the text, else captions and rows.
    const bool showRows = !searching && empty.isEmpty();
    m_results->setVisible(searching);
    if (searching)
        m_results->refresh();
    m_emptyText->setVisible(!searching && !empty.isEmpty());
    m_emptyText->setPlainText(empty);
    m_columnHeaders->setVisible(showRows);
    m_rowsScroll->setVisible(showRows);
    if (showRows)
        updateRows(visible, !today);

    updateFooter(today);

    // A changed token is the model's request to focus the search field. It is remembered at once,
    // so one change leads to one focus.
    if (m_model.focusToken() != m_focusToken) {
        m_focusToken = m_model.focusToken();
        focusSearchSoon();
    }
}

// Row widgets are kept for reuse: the pool grows to the longest list met so far, and widgets
// beyond the current rows are hidden, not deleted.
void DayListScreen::updateRows(const QList<DayStore::Row> &rows, bool past)
{
    m_rowsScroll->setMaxHeight(listMaxHeight(this));
    const Instant now = m_store.now();
    const qint64 selection = m_model.selection();
    while (m_rows.size() < rows.size()) {
        auto *view = new DayRowWidget(true);
        // The handlers keep the index and not the row, which stays right because widget i shows
        // rows[i] in each update.
        const qsizetype index = m_rows.size();
        view->setProperty(CappedScroll::identityProperty, int(index));
        connect(view, &DayRowWidget::clicked, this, [this, index] { m_model.pressRow(index); });
        connect(view, &DayRowWidget::editRequested, this, [this, index] { m_model.editRow(index); });
        m_rowsLayout->insertWidget(int(index), view);
        m_rows.append(view);
    }
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        DayRowWidget *view = m_rows[i];
        if (i < rows.size()) {
            view->setRow(rows[i], i + 1, i == selection, now, past);
            view->setVisible(true);
        } else {
            view->setVisible(false);
        }
    }
    // Applies the shown and hidden rows to the layout at once; without it the measuring below
    // could use the old geometry.
    m_rowsContent->layout()->activate();
    // Measured now, not when the content's layout request comes round, so the panel is sized right away.
    m_rowsScroll->fitToContent();
    m_rowsScroll->setSelection(int(selection));
}

// An empty label is ignored, as there was nothing to read. The event is passed on, so the label
// still paints itself.
bool DayListScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Painted on screen: the line has been shown.
    if (watched == m_writeError && event->type() == QEvent::Paint && !m_writeError->text().isEmpty())
        m_model.writeErrorShown();
    return QWidget::eventFilter(watched, event);
}

void DayListScreen::updateFooter(bool today)
{
    m_writeError->setPlainText(m_model.writeError());
    m_writeError->setVisible(!m_model.writeError().isEmpty());

    for (qsizetype i = 0; i < m_todayHints.size(); ++i) {
        // "wählen", "bearbeiten" and "löschen" stay on a past day.
        const bool always = i == 0 || i == 3 || i == 4;
        m_todayHints[i]->setVisible(today || always);
    }
    m_dayHint->setVisible(!today);

    m_viewCaption->setPlainText(today ? QStringLiteral("Heute") : QStringLiteral("Tag"));
    m_viewValue->setPlainText(formatDuration(m_model.viewSeconds()));
    m_billedValue->setPlainText(formatDuration(m_model.viewBilledSeconds()));
    m_plannedTotal->setVisible(today);
    m_plannedValue->setPlainText(formatDuration(m_store.plannedSeconds()));

    // The footer's margins of 18 on both sides take 36 from the chrome width. Called last, so that
    // hints and totals have their texts and visibility before they are arranged.
    m_hintsAndTotals->arrange(m_chrome->chromeWidth() - 36);
}
