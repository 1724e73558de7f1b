/*
 * Shows one card for three cases: editing a whole task, editing a single day line, or closing a
 * task. The static functions derive the texts and the billed time from a row and a given instant,
 * without touching a widget. The constructor builds the layout for its kind, and refresh() then
 * writes the derived values into it, again whenever the row is replaced. Typed values live in the
 * model's form, to which the fields are bound, and the confirm button commits through the model.
 */
#include "panel/taskeditcard.h"

#include "panel/cardlayout.h"
#include "store/billing.h"
#include "store/durationtext.h"
#include "store/saturating.h"
#include "store/settings.h"
#include "ui/afterlayout.h"
#include "ui/dialogbutton.h"
#include "ui/palette.h"
#include "ui/palettelabel.h"
#include "ui/panelchrome.h"
#include "ui/taskformfields.h"
#include "ui/tasktimefield.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const QString totalLabel = QStringLiteral("Ist-Zeit gesamt (h:mm)");

// The caller keeps `value` to update its text later; the box takes it over as a child through the
// layout.
QWidget *pair(const QString &caption, PaletteLabel *value)
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(new PaletteLabel(caption, 13, QFont::Normal, Palette::secondaryText), 0, Qt::AlignVCenter);
    layout->addWidget(value, 0, Qt::AlignVCenter);
    return box;
}

} // namespace

// A row with a datum is one day's line, a row without one the whole task. The other functions here
// draw the same distinction.
QString TaskEditCard::title(const DayStore::Row &row, Kind kind)
{
    if (kind == Kind::close)
        return QStringLiteral("Aufgabe schließen");
    return row.datum ? QStringLiteral("Tageszeile bearbeiten") : QStringLiteral("Aufgabe bearbeiten");
}

QString TaskEditCard::subtitle(const DayStore::Row &row, Kind kind, const QList<DayStore::Row> &todayLines, Instant now)
{
    if (kind == Kind::close)
        return QStringLiteral("Die Aufgabe ist danach erledigt und lässt sich nicht mehr starten.");
    if (row.datum)
        return QStringLiteral("Änderungen gelten nur für diesen Tag");
    // Adds up today's lines of this task, since the row itself holds the total. Lines of 600 and
    // 1200 seconds give 1800 for "heute". The saturating sum stops at the limit instead of
    // overflowing.
    qint64 today = 0;
    for (const DayStore::Row &line : todayLines) {
        if (line.taskId == row.taskId)
            today = Saturating::add(today, line.seconds(now));
    }
    return (row.isRunning() ? QStringLiteral("läuft \u00B7 ") : QString()) + QStringLiteral("heute ") +
           formatDuration(today) + QStringLiteral(" \u00B7 gesamt ") + formatDuration(row.seconds(now));
}

QString TaskEditCard::timeFieldLabel(const DayStore::Row &row, Kind kind, Instant now)
{
    // Closing asks for the total even if the row has a datum. Past this check the datum is set, so
    // it can be dereferenced below.
    if (kind == Kind::close || !row.datum)
        return totalLabel;
    return QStringLiteral("Ist-Zeit am ") + formatDayLabel(*row.datum, now) + QStringLiteral(" (h:mm)");
}

// Rounds each of today's lines up on its own before adding. With a takt of 15 minutes, lines of 10
// and 20 minutes count as 15 and 30, so 45 are billed rather than 30.
qint64 TaskEditCard::billingTodaySeconds(const DayStore::Row &row, Kind kind, const QList<DayStore::Row> &todayLines,
                                         Instant now, std::optional<qint64> typedMinutes, qint64 taktMinuten)
{
    QList<qint64> values;
    // Runs parallel to `values`: the same index means the same line. The pointers refer into
    // todayLines, which does not change during the call.
    QList<const DayStore::Row *> lines;
    for (const DayStore::Row &line : todayLines) {
        if (line.taskId != row.taskId)
            continue;
        values.append(line.seconds(now));
        lines.append(&line);
    }
    const qint64 total = row.seconds(now);
    // Compared in whole minutes, so an untouched field does not cut off seconds. A total of 3650
    // seconds matches a typed 60 and needs no correction; a typed 75 gives a target of 4500 and a
    // delta of 850.
    if (kind == Kind::close && typedMinutes && *typedMinutes != total / 60) {
        const qint64 target = std::max<qint64>(0, Saturating::multiply(*typedMinutes, 60));
        const qint64 delta = Saturating::subtract(target, total);
        qsizetype match = -1;
        // Searched from the end, so the last of today's lines with the row's text takes the
        // correction. If none matches, the delta becomes an entry of its own and is rounded
        // separately.
        for (qsizetype i = lines.size() - 1; i >= 0; --i) {
            if (lines[i]->texte == row.texte) {
                match = i;
                break;
            }
        }
        if (match >= 0)
            values[match] = Saturating::add(values[match], delta);
        else
            values.append(delta);
    }
    qint64 sum = 0;
    for (const qint64 value : values)
        sum = Saturating::add(sum, roundUpToTakt(value, taktMinuten));
    return sum;
}

// The flag given to formFields is true only when a whole task is edited, not for a day line or on
// closing.
TaskEditCard::TaskEditCard(PanelModel &model, DayStore &store, const DayStore::Row &row, Kind kind, QWidget *parent)
    : QWidget(parent), m_model(model), m_store(store), m_row(row), m_kind(kind),
      m_title(new PaletteLabel(18, QFont::Bold, Palette::primaryText)),
      m_subtitle(new PaletteLabel(13, QFont::Normal, Palette::secondaryText)),
      m_time(new TaskTimeField(timeFieldLabel(row, kind, store.now()), formBinding(model))),
      m_fields(formFields(model, kind == Kind::edit && !row.datum))
{
    setObjectName(kind == Kind::close ? QStringLiteral("closeCard") : QStringLiteral("editCard"));
    PanelChrome *chrome = cardChrome(this, 560);

    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(22, 22, 22, 22);
    stack->setSpacing(16);

    stack->addLayout(cardHeading(m_title, m_subtitle));

    // m_planValue and m_billedValue are created only in this branch, so other code may use them
    // only after checking for Kind::close.
    if (kind == Kind::close) {
        auto *time = new QVBoxLayout;
        time->setSpacing(8);
        time->addWidget(m_time);
        m_planValue = new PaletteLabel(13, QFont::DemiBold, Palette::primaryText);
        m_planValue->setObjectName(QStringLiteral("planValue"));
        m_billedValue = new PaletteLabel(13, QFont::DemiBold, Palette::accentStrongText);
        m_billedValue->setObjectName(QStringLiteral("billedToday"));
        auto *summary = new QHBoxLayout;
        summary->setSpacing(6);
        summary->addWidget(pair(QStringLiteral("Plan"), m_planValue), 0, Qt::AlignVCenter);
        summary->addWidget(new PaletteLabel(QStringLiteral("\u00B7"), 13, QFont::Normal, Palette::tertiaryText), 0,
                           Qt::AlignVCenter);
        summary->addWidget(pair(QStringLiteral("Abrechnung heute"), m_billedValue), 0, Qt::AlignVCenter);
        summary->addStretch(1);
        time->addLayout(summary);
        stack->addLayout(time);
    } else {
        stack->addWidget(m_time);
    }
    stack->addWidget(m_fields);

    auto *hint = new PaletteLabel(QStringLiteral("↑ ↓ ±15 Min \u00B7 ⇧↩ Zeilenumbruch"), 12, QFont::Normal,
                                  Palette::tertiaryText);
    // The action captures the model by reference, so the model must outlive the card.
    auto *confirm = new DialogButton(kind == Kind::close ? QStringLiteral("Schließen") : QStringLiteral("Übernehmen"),
                                     QStringLiteral("↩"), true, Palette::accent, [&model, kind] {
                                         if (kind == Kind::close)
                                             model.commitClose();
                                         else
                                             model.commitCorrect();
                                     });
    stack->addLayout(dialogButtonRow(hint, cancelButton(model), confirm));

    chrome->setContent(content);
    // Writes into the labels made above, so it has to follow the whole construction.
    refresh();

    // The arrows step the time only while the time field has the focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // The signal reports focus changes of the whole application. Changes that neither enter
        // nor leave the card are ignored, so they do not overwrite the model's state. A null
        // `now`, as when the application loses focus, counts as outside and switches the stepping
        // off.
        const bool inside = now && isAncestorOf(now);
        if (!inside && !(old && isAncestorOf(old)))
            return;
        m_model.setTimeFocused(inside && formFieldOf(now) == TaskForm::Field::time);
    });
    // Focus is set only once the layout is done. Closing starts in the aufgabe field, editing in
    // the time field, where the arrows work at once.
    afterLayout(this, [this] {
        if (m_kind == Kind::close)
            m_fields->focusField(TaskForm::Field::aufgabe);
        else
            m_time->input()->setFocus(Qt::OtherFocusReason);
    });
}

// Replaces only the row the texts are derived from; it does not itself reset what has been typed
// into the model's form.
void TaskEditCard::setRow(const DayStore::Row &row)
{
    m_row = row;
    refresh();
}

void TaskEditCard::refresh()
{
    // One instant serves the whole refresh, so a running task shows matching times in the subtitle
    // and the billed value.
    const Instant now = m_store.now();
    m_title->setPlainText(title(m_row, m_kind));
    // Setting the name notifies assistive technology even if it is the same, so it is set only on
    // a change.
    if (accessibleName() != m_title->text())
        setAccessibleName(m_title->text());
    m_subtitle->setPlainText(subtitle(m_row, m_kind, m_store.todayLines(), now));
    m_time->setLabel(timeFieldLabel(m_row, m_kind, now));
    m_time->refresh();
    m_fields->refresh();
    if (m_kind == Kind::close) {
        // The plan is kept in minutes and formatted from seconds: 90 becomes 5400. A row without a
        // plan shows a dash, not zero.
        m_planValue->setPlainText(m_row.planMinuten ? formatDuration(Saturating::multiply(*m_row.planMinuten, 60))
                                                    : QStringLiteral("–"));
        // Uses the time currently typed, so the billed value previews the effect of closing.
        // Without a typed time the recorded lines count unchanged.
        const qint64 billed = billingTodaySeconds(m_row, m_kind, m_store.todayLines(), now,
                                                  m_model.form().timeMinutes(), m_model.settings().taktMinuten());
        m_billedValue->setPlainText(formatDuration(billed));
    }
}
