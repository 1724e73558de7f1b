/*
 * Builds the card that asks before a day line is deleted and fills it from that line. The
 * constructor lays out the fixed parts and ties the buttons to the model; setRow then writes the
 * texts that depend on the line and can be called again as its time grows. The card neither
 * deletes nor closes by itself: both buttons hand the decision to the model.
 */
#include "entries/entrydeletecard.h"

#include "store/durationtext.h"
#include "ui/dialogbutton.h"
#include "ui/palette.h"
#include "ui/palettelabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

QString EntryDeleteCard::summary(const DayRow &row, Instant now)
{
    // An empty projekt is replaced by aufgabe: with aufgabe "Entwurf" the text reads title,
    // "Entwurf", day. A line without a datum passes an empty string to the day label.
    const Texte &t = row.texte;
    return row.title() + QStringLiteral(" \u00B7 ") + (t.projekt.isEmpty() ? t.aufgabe : t.projekt) +
           QStringLiteral(" \u00B7 ") + formatDayLabel(row.datum.value_or(QString()), now);
}

std::pair<QString, bool> EntryDeleteCard::message(const DayRow &row, Instant now)
{
    const qint64 seconds = row.seconds(now);
    // Zero and negative times count as nothing recorded. From one second on the text warns, and
    // the flag picks the colour in setRow.
    if (seconds < 1)
        return {QStringLiteral("Für diese Tageszeile ist keine Zeit erfasst."), false};
    return {QStringLiteral("Die Zeit dieses Tages (") + formatDuration(seconds) +
                QStringLiteral(") wird gelöscht und fehlt im Export. Die Aufgabe bleibt. Das lässt sich nicht "
                               "rückgängig machen."),
            true};
}

EntryDeleteCard::EntryDeleteCard(EntriesModel &model, QWidget *parent)
    : HangingCard(520, 18, parent), m_model(model),
      m_summary(new PaletteLabel(13, QFont::Normal, Palette::secondaryText)),
      m_saveError(new PaletteLabel(13, QFont::Normal, Palette::warning)),
      m_message(new PaletteLabel(13, QFont::Normal, Palette::warning))
{
    setObjectName(QStringLiteral("deleteCard"));
    // Keys go to the model while the card is open; the card only holds the focus.
    setFocusPolicy(Qt::StrongFocus);
    const QString titleText = QStringLiteral("Tageszeile löschen?");
    setAccessibleName(titleText);
    auto *title = new PaletteLabel(titleText, 18, QFont::Bold, Palette::primaryText);
    title->setObjectName(QStringLiteral("title"));
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summary->setLines(PaletteLabel::Lines::elided);
    auto *heading = new QVBoxLayout;
    heading->setSpacing(4);
    heading->addWidget(title);
    m_saveError->setObjectName(QStringLiteral("saveError"));
    m_saveError->setLines(PaletteLabel::Lines::wrapped);
    // Takes no room in the heading until setRow finds an error text in the model.
    m_saveError->hide();
    heading->addWidget(m_saveError);
    heading->addWidget(m_summary);
    stack()->addLayout(heading);

    m_message->setObjectName(QStringLiteral("message"));
    m_message->setLines(PaletteLabel::Lines::wrapped);
    stack()->addWidget(m_message);

    auto *cancel = new DialogButton(QStringLiteral("Abbrechen"), QStringLiteral("esc"), false, Palette::accent,
                                    [&model] { model.closeCard(); });
    cancel->setObjectName(QStringLiteral("cancel"));
    auto *remove = new DialogButton(QStringLiteral("Löschen"), QStringLiteral("↩"), true, ViewStyle::systemRed,
                                    [&model] { model.confirmDelete(); });
    remove->setObjectName(QStringLiteral("confirm"));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    buttons->addWidget(cancel, 0, Qt::AlignVCenter);
    buttons->addWidget(remove, 0, Qt::AlignVCenter);
    stack()->addLayout(buttons);
}

void EntryDeleteCard::setRow(const DayRow &row)
{
    // Read once, so that the day label and the time refer to the same moment.
    const Instant now = m_model.store().now();
    m_summary->setPlainText(summary(row, now));
    setAccessibleDescription(m_summary->text());
    m_saveError->setPlainText(m_model.saveError());
    m_saveError->setVisible(!m_model.saveError().isEmpty());
    const auto [text, warns] = message(row, now);
    m_message->setPlainText(text);
    // Set on every call, because a running line can gain its first second while the card is open
    // and then has to warn.
    m_message->setRole(warns ? Palette::warning : Palette::secondaryText);
}
