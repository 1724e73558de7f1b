/*
 * Asks for confirmation before a task or a day's line is deleted. Static functions turn a row and
 * the time into texts, and refresh() puts these into the labels. The card keeps its own copy of
 * the row; setRow() replaces it, while a plain refresh() works out the message again for the
 * current time.
 */
#include "panel/deletecard.h"

#include "panel/cardlayout.h"
#include "store/durationtext.h"
#include "ui/dialogbutton.h"
#include "ui/palette.h"
#include "ui/palettelabel.h"
#include "ui/panelchrome.h"

#include <QVBoxLayout>

// A row with a date is one day's line, a row without one the whole task; message() makes the same
// distinction.
QString DeleteCard::title(const DayStore::Row &row)
{
    return row.datum ? QStringLiteral("Tageszeile löschen?") : QStringLiteral("Aufgabe löschen?");
}

// Uses the task text where no project is set, like the main line of DayRowWidget.
QString DeleteCard::subtitle(const DayStore::Row &row)
{
    const Texte &t = row.texte;
    return row.title() + QStringLiteral(" \u00B7 ") + (t.projekt.isEmpty() ? t.aufgabe : t.projekt);
}

// The flag tells whether recorded time would be lost and so picks the warning colour. Anything
// under one second, negative values included, takes the neutral text, whether or not the row has a
// date.
std::pair<QString, bool> DeleteCard::message(const DayStore::Row &row, Instant now)
{
    const qint64 seconds = row.seconds(now);
    if (seconds < 1)
        return {QStringLiteral("Für diese Aufgabe ist noch keine Zeit erfasst."), false};
    if (row.datum)
        return {QStringLiteral("Die Zeit dieses Tages (") + formatDuration(seconds) +
                    QStringLiteral(") wird gelöscht und fehlt im Export. Die Aufgabe bleibt. Das lässt sich nicht "
                                   "rückgängig machen."),
                true};
    return {QStringLiteral("Die Aufgabe und ihre gesamte erfasste Zeit (") + formatDuration(seconds) +
                QStringLiteral(") werden gelöscht und fehlen im Export. Das lässt sich nicht rückgängig machen."),
            true};
}

DeleteCard::DeleteCard(PanelModel &model, DayStore &store, const DayStore::Row &row, QWidget *parent)
    : QWidget(parent), m_store(store), m_row(row), m_title(new PaletteLabel(18, QFont::Bold, Palette::primaryText)),
      m_subtitle(new PaletteLabel(13, QFont::Normal, Palette::secondaryText)),
      m_message(new PaletteLabel(13, QFont::Normal, Palette::warning))
{
    setObjectName(QStringLiteral("deleteCard"));
    PanelChrome *chrome = cardChrome(this, 520);

    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(22, 22, 22, 22);
    stack->setSpacing(18);

    stack->addLayout(cardHeading(m_title, m_subtitle));

    m_message->setObjectName(QStringLiteral("message"));
    m_message->setLines(PaletteLabel::Lines::wrapped);
    stack->addWidget(m_message);

    // Passes no row: confirmDelete() works from the model's state, not from the copy shown here.
    auto *remove = new DialogButton(QStringLiteral("Löschen"), QStringLiteral("↩"), true, ViewStyle::systemRed,
                                    [&model] { model.confirmDelete(); });
    stack->addLayout(dialogButtonRow(nullptr, cancelButton(model), remove));

    chrome->setContent(content);
    refresh();
}

void DeleteCard::setRow(const DayStore::Row &row)
{
    m_row = row;
    refresh();
}

void DeleteCard::refresh()
{
    m_title->setPlainText(title(m_row));
    m_subtitle->setPlainText(subtitle(m_row));
    if (accessibleName() != m_title->text()) {
        setAccessibleName(m_title->text());
        setAccessibleDescription(m_subtitle->text());
    }
    const auto [text, warns] = message(m_row, m_store.now());
    m_message->setPlainText(text);
    m_message->setRole(warns ? Palette::warning : Palette::secondaryText);
}
