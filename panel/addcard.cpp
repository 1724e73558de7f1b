/*
 * Assembles the card for a new task: the search query with its match count, the results, and a
 * form with its buttons. The state lives in the `PanelModel`; `refresh` copies it into the widgets
 * and has to run after the model changes. The target is read during construction alone, for the
 * heading and the highlighted result, so another target needs a new card. Both buttons act on the
 * model, not on the card.
 */
#include "panel/addcard.h"

#include "panel/cardlayout.h"
#include "panel/searchresults.h"
#include "store/settings.h"
#include "ui/afterlayout.h"
#include "ui/dialogbutton.h"
#include "ui/palette.h"
#include "ui/palettelabel.h"
#include "ui/panelchrome.h"
#include "ui/sectionbar.h"
#include "ui/taskformfields.h"

#include <QVBoxLayout>

// A project of customer "K" with number "12" gives "Neue Aufgabe · K · 12". A past free line adds
// its description only if there is one, so no separator is left dangling; a target of any other
// kind gets the text for a free line.
QString AddCard::title(const PanelModel::AddTarget &target)
{
    const QString dot = QStringLiteral(" \u00B7 ");
    const QString title = QStringLiteral("Neue Aufgabe") + dot;
    if (const auto *project = std::get_if<PanelModel::ProjectTarget>(&target))
        return title + project->project.kunde + dot + project->project.auftragsNr;
    if (const auto *past = std::get_if<PanelModel::PastFreeTarget>(&target)) {
        QString text = title + past->history.kunde;
        if (!past->history.bezeichnung.isEmpty())
            text += dot + past->history.bezeichnung;
        return text;
    }
    return title + QStringLiteral("freie Zeile");
}

// The prefixes keep a project number and a history key apart even when their texts are equal.
QString AddCard::highlightedId(const PanelModel::AddTarget &target)
{
    if (const auto *project = std::get_if<PanelModel::ProjectTarget>(&target))
        return QStringLiteral("project-") + project->project.auftragsNr;
    if (const auto *past = std::get_if<PanelModel::PastFreeTarget>(&target))
        return QStringLiteral("past-") + past->history.key;
    return QStringLiteral("free");
}

AddCard::AddCard(PanelModel &model, DayStore &store, const PanelModel::AddTarget &target, QWidget *parent)
    : QWidget(parent), m_model(model), m_store(store),
      m_chrome(cardChrome(this, PanelWidths::points(model.settings().panelWidth()))),
      m_query(new PaletteLabel(17, QFont::Normal, Palette::primaryText)),
      m_count(new PaletteLabel(12, QFont::Normal, Palette::secondaryText)),
      m_results(new SearchResults(model, store, false, highlightedId(target))), m_fields(formFields(model, true))
{
    setObjectName(QStringLiteral("addCard"));

    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    m_query->setObjectName(QStringLiteral("query"));
    m_query->setLines(PaletteLabel::Lines::elided);
    m_count->setObjectName(QStringLiteral("count"));
    stack->addWidget(searchHeader(m_query, m_count));

    stack->addWidget(m_results);

    auto *form = new SectionBar(SectionBar::Line::top, Palette::barBackground);
    form->setObjectName(QStringLiteral("formSection"));
    auto *formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(18, 16, 18, 18);
    formLayout->setSpacing(14);
    auto *heading = new PaletteLabel(title(target), 12, QFont::DemiBold, Palette::tertiaryText);
    heading->setObjectName(QStringLiteral("heading"));
    // Screen readers get the heading as the card's name, so the name tells the target too.
    setAccessibleName(heading->text());
    heading->setSpacedCapitals(0.48);
    heading->setLines(PaletteLabel::Lines::elided);
    formLayout->addWidget(heading);
    formLayout->addWidget(m_fields);

    auto *hint = new PaletteLabel(QStringLiteral("⇥ nächstes Feld \u00B7 ⇧↩ Zeilenumbruch"), 12, QFont::Normal,
                                  Palette::tertiaryText);
    // The button keeps a reference to the model, which must therefore outlive the card.
    auto *add = new DialogButton(QStringLiteral("Anlegen"), QStringLiteral("↩"), true, Palette::accent,
                                 [&model] { model.commitAdd(); });
    formLayout->addLayout(dialogButtonRow(hint, cancelButton(model), add));
    stack->addWidget(form);

    m_chrome->setContent(content);
    // The query and count labels were created without text, so they are filled before the card is
    // first seen.
    refresh();

    // The field is chosen now, while the form still holds what the card opened with.
    const TaskForm::Field initial = model.initialAddFocus();
    // `initial` is captured by value because the callback may run after the constructor has
    // returned.
    afterLayout(this, [this, initial] { m_fields->focusField(initial); });
}

void AddCard::refresh()
{
    // The width is read from the settings again on each refresh, so an open card follows a changed
    // panel width.
    m_chrome->setChromeWidth(PanelWidths::points(m_model.settings().panelWidth()));
    m_query->setPlainText(m_model.query());
    // The first number counts the matches, the second the store's projects whatever the query, as
    // in "3 von 40 Projekten".
    m_count->setPlainText(QString::number(m_model.matchingProjectCount()) + QStringLiteral(" von ") +
                          QString::number(m_store.projects().size()) + QStringLiteral(" Projekten"));
    m_results->refresh();
    m_fields->refresh();
}
