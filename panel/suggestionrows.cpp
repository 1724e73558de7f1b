/*
 * Builds the suggestion rows on one shared frame: a lead column, two stacked texts that take the
 * free width, and marks at the right end. Constructors fix the structure only; set() fills in the
 * content and may be called again and again, so one widget can serve changing results. The
 * selection shows in several places at once, so each set() passes it to the lead column, the
 * return key cap and the base row, and to the clock mark where there is one.
 */
#include "panel/suggestionrows.h"

#include "panel/highlightedtitle.h"
#include "platform/keyglyphs.h"
#include "ui/keycap.h"
#include "ui/palette.h"
#include "ui/palettelabel.h"
#include "ui/symbolicon.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Used as tooltip and as accessible name: the mark is only painted and has no text of its own.
const QString schonGebucht = QStringLiteral("Schon gebucht");

// lead column (96 wide) | texts (all remaining width) | marks …
QHBoxLayout *frameLayout(SelectableRow *row, QWidget *lead, QLayout *texts)
{
    QHBoxLayout *layout = leadColumnLayout(row, lead, 96, 12);
    // Stretch 1 gives the texts the leftover width; marks added afterwards with stretch 0 keep
    // their own width at the right.
    layout->addLayout(texts, 1);
    return layout;
}

QVBoxLayout *textStack(QWidget *first, QWidget *second)
{
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(first);
    texts->addWidget(second);
    return texts;
}

// Makes a new cap per call, as a widget can sit in only one row.
KeyCap *returnCap()
{
    auto *cap = new KeyCap(platformKeyGlyph(QStringLiteral("↩")));
    cap->setObjectName(QStringLiteral("returnCap"));
    return cap;
}

} // namespace

BookedMark::BookedMark(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("bookedMark"));
    setToolTip(schonGebucht);
    setAccessibleName(schonGebucht);
    // Fixed in both directions, so the layout holds the mark to its 14 × 14 size hint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Rows are refilled on every refresh, mostly with an unchanged state, so a repaint is requested
// only on a real change.
void BookedMark::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

// Asks the palette for the colour at each paint instead of storing it, so a repaint picks up
// whatever the palette returns then.
void BookedMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintSymbol(painter, Symbol::clockArrow, QRectF(rect()), 12,
                m_selected ? Palette::accentStrongText() : Palette::tertiaryText(), QFont::Medium);
}

// The row has no content yet, and which marks are visible is decided only in set(), so set() must
// run before the row is shown.
ProjectSuggestionRow::ProjectSuggestionRow(QWidget *parent)
    : SelectableRow(parent), m_number(new PaletteLabel(13, QFont::Normal, Palette::secondaryText)),
      m_title(new HighlightedTitle(15, QFont::DemiBold)),
      m_kunde(new PaletteLabel(12, QFont::Normal, Palette::secondaryText)), m_booked(new BookedMark),
      m_return(returnCap())
{
    setObjectName(QStringLiteral("projectSuggestion"));
    m_number->setObjectName(QStringLiteral("number"));
    m_title->setObjectName(QStringLiteral("title"));
    m_kunde->setObjectName(QStringLiteral("second"));
    m_kunde->setLines(PaletteLabel::Lines::elided);
    QHBoxLayout *layout = frameLayout(this, m_number, textStack(m_title, m_kunde));
    layout->addWidget(m_booked, 0, Qt::AlignVCenter);
    layout->addWidget(m_return, 0, Qt::AlignVCenter);
}

void ProjectSuggestionRow::set(const Project &project, const QList<FuzzySearch::HighlightRange> &titleMatches,
                               bool selected, bool booked)
{
    m_number->setPlainText(project.auftragsNr);
    m_number->setRole(selected ? Palette::accentStrongText : Palette::secondaryText);
    m_title->setTitle(project.bezeichnung, titleMatches);
    m_kunde->setPlainText(QStringLiteral("Kunde: ") + project.kunde);
    // Booked and selected are independent: a row can show the clock, the return cap, both or
    // neither. A hidden mark takes no room, which leaves more width to the texts.
    m_booked->setVisible(booked);
    m_booked->setSelected(selected);
    m_return->setVisible(selected);
    setSelected(selected);
}

// The dash is fixed text in the column where a project row has its number; set() changes only its
// colour.
PastFreeRow::PastFreeRow(QWidget *parent)
    : SelectableRow(parent), m_dash(new PaletteLabel(QStringLiteral("–"), 13, QFont::Normal, Palette::tertiaryText)),
      m_title(new HighlightedTitle(15, QFont::DemiBold)),
      m_second(new PaletteLabel(12, QFont::Normal, Palette::secondaryText)), m_booked(new BookedMark),
      m_return(returnCap())
{
    setObjectName(QStringLiteral("pastFree"));
    m_title->setObjectName(QStringLiteral("title"));
    m_second->setObjectName(QStringLiteral("second"));
    m_second->setLines(PaletteLabel::Lines::elided);
    QHBoxLayout *layout = frameLayout(this, m_dash, textStack(m_title, m_second));
    layout->addWidget(m_booked, 0, Qt::AlignVCenter);
    layout->addWidget(m_return, 0, Qt::AlignVCenter);
}

// `titleMatches` must refer to whichever text becomes the title. With kunde "Bäckerei" and
// bezeichnung "Umbau" the row reads "Umbau" over "Kunde: Bäckerei"; with an empty bezeichnung it
// reads "Bäckerei" over "Ohne Projekt".
void PastFreeRow::set(const EntryQuery::History &history, const QList<FuzzySearch::HighlightRange> &titleMatches,
                      bool selected)
{
    m_dash->setRole(selected ? Palette::accentStrongText : Palette::tertiaryText);
    if (history.bezeichnung.isEmpty()) {
        m_title->setTitle(history.kunde, titleMatches);
        m_second->setPlainText(QStringLiteral("Ohne Projekt"));
    } else {
        m_title->setTitle(history.bezeichnung, titleMatches);
        m_second->setPlainText(QStringLiteral("Kunde: ") + history.kunde);
    }
    // Only the mark's colour changes here. Its visibility is never touched, so every past entry
    // keeps its clock.
    m_booked->setSelected(selected);
    m_return->setVisible(selected);
    setSelected(selected);
}

FreeLineRow::FreeLineRow(QWidget *parent)
    : SelectableRow(parent), m_plus(new SymbolIcon(Symbol::plus, 13, QFont::DemiBold, Palette::secondaryText)),
      m_title(new PaletteLabel(15, QFont::DemiBold, Palette::primaryText)),
      m_subtitle(new PaletteLabel(QStringLiteral("Neue Aufgabe ohne Projekt, der Kunde ist Pflicht"), 12, QFont::Normal,
                                  Palette::secondaryText)),
      m_return(returnCap())
{
    setObjectName(QStringLiteral("freeLine"));
    m_title->setObjectName(QStringLiteral("title"));
    m_subtitle->setObjectName(QStringLiteral("second"));
    // The title contains text of any length and is cut short; the subtitle is a fixed sentence and
    // may wrap.
    m_title->setLines(PaletteLabel::Lines::elided);
    m_subtitle->setLines(PaletteLabel::Lines::wrapped);
    QHBoxLayout *layout = frameLayout(this, m_plus, textStack(m_title, m_subtitle));
    layout->addWidget(m_return, 0, Qt::AlignVCenter);
}

// Sets the text between German quotation marks: "Telefonat" gives Freie Zeile „Telefonat“ anlegen.
void FreeLineRow::set(const QString &title, bool selected)
{
    m_plus->setRole(selected ? Palette::accentStrongText : Palette::secondaryText);
    m_title->setPlainText(QStringLiteral("Freie Zeile „") + title + QStringLiteral("“ anlegen"));
    m_return->setVisible(selected);
    setSelected(selected);
}
