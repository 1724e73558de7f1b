/*
 * Lets one day line be edited and shows its old time and billing beside the new billing. The form
 * held by the model is the state that counts: the inputs write their changes into it, and setRow
 * brings the widgets back in line with it. While setRow writes the date, m_updating keeps that
 * text from returning to the model as if it had been typed. Buttons ask the model to save, close
 * or switch to the delete question, and the focus handler tells it which field is active. Whoever
 * places the card limits its height through fitHeight.
 */
#include "entries/entryeditcard.h"

#include "platform/keyglyphs.h"
#include "store/billing.h"
#include "store/durationtext.h"
#include "store/settings.h"
#include "ui/accessibility.h"
#include "ui/afterlayout.h"
#include "ui/cappedscroll.h"
#include "ui/dialogbutton.h"
#include "ui/fieldbox.h"
#include "ui/keycap.h"
#include "ui/palette.h"
#include "ui/palettelabel.h"
#include "ui/taskformfields.h"
#include "ui/tasktimefield.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using Field = TaskForm::Field;

// The pair through which the time field and the other fields read and replace the form. Both
// lambdas refer to the model, which therefore has to outlive the widgets. The setter replaces the
// whole form, so a change to one field has to start from the current form.
TaskFormBinding formBinding(EntriesModel &model)
{
    return {[&model] { return model.form(); }, [&model](const TaskForm &form) { model.setForm(form); }};
}

// A caption over its value; the three share the row's width.
QWidget *comparisonColumn(const QString &caption, PaletteLabel *value)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(new PaletteLabel(caption, 12, QFont::Normal, Palette::secondaryText));
    layout->addWidget(value);
    // Keeps caption and value at the top when a neighbouring column is taller.
    layout->addStretch(1);
    return column;
}

// "Löschen" in red beside its key cap, without a button's frame.
class DeleteLink final : public QAbstractButton
{
public:
    explicit DeleteLink(QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("delete"));
        setAccessibleName(QStringLiteral("Löschen"));
        // A click leaves the focus in the field being edited, and the tab order passes this button
        // by.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(6, 0, 6, 0);
        layout->setSpacing(8);
        auto *text = new PaletteLabel(QStringLiteral("Löschen"), 13, QFont::Medium, ViewStyle::systemRed);
        layout->addWidget(text, 0, Qt::AlignVCenter);
        auto *cap = new KeyCap(platformKeyGlyph(QStringLiteral("⌘⌫")));
        // The cap is a child widget lying over the button; without this a press on it would not go
        // straight to the button.
        cap->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(cap, 0, Qt::AlignVCenter);
        setFixedHeight(36);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // The fixed size policy takes the width from here: label, cap, spacing and margins. The 36
    // matches the fixed height set above.
    QSize sizeHint() const override { return {layout()->sizeHint().width(), 36}; }

protected:
    // QAbstractButton leaves painting to its subclasses, so an override is required. It stays
    // empty because the child widgets draw themselves.
    void paintEvent(QPaintEvent *) override {}
};

} // namespace

// Works on its arguments alone. The old values come from the line's seconds, the new billing from
// the typed minutes, and whether the time counts as changed is decided by the caller.
EntryEditCard::Comparison EntryEditCard::compare(qint64 lineSeconds, std::optional<qint64> typedMinutes, bool changed,
                                                 qint64 taktMinuten)
{
    Comparison comparison;
    comparison.before = formatDuration(lineSeconds);
    comparison.struck = changed;
    comparison.billedBefore = formatDuration(roundUpToTakt(lineSeconds, taktMinuten));
    // Minutes become seconds before rounding: 90 typed minutes go in as 5400. Without a readable
    // time there is nothing to bill, and a dash stands in.
    comparison.billedAfter =
        typedMinutes ? formatDuration(roundUpToTakt(*typedMinutes * 60, taktMinuten)) : QStringLiteral("\u2013");
    return comparison;
}

EntryEditCard::EntryEditCard(EntriesModel &model, QWidget *parent)
    : HangingCard(580, 16, parent), m_model(model), m_saveError(new PaletteLabel(13, QFont::Normal, Palette::warning)),
      m_dateCaption(new PaletteLabel(QStringLiteral("Datum"), 12, QFont::Normal, Palette::secondaryText)),
      m_date(new QLineEdit), m_time(new TaskTimeField(QStringLiteral("Ist-Zeit (h:mm)"), formBinding(model))),
      m_fields(new TaskFormFields(formBinding(model), false, [&model] { return model.knownProjects(); })),
      m_before(new PaletteLabel(13, QFont::DemiBold, Palette::primaryText)),
      m_billedBefore(new PaletteLabel(13, QFont::DemiBold, Palette::primaryText)),
      m_billedAfter(new PaletteLabel(13, QFont::DemiBold, Palette::primaryText))
{
    setObjectName(QStringLiteral("editCard"));
    const QString titleText = QStringLiteral("Tageszeile bearbeiten");
    setAccessibleName(titleText);

    auto *heading = new QVBoxLayout;
    heading->setSpacing(4);
    auto *title = new PaletteLabel(titleText, 18, QFont::Bold, Palette::primaryText);
    title->setObjectName(QStringLiteral("title"));
    heading->addWidget(title);
    m_saveError->setObjectName(QStringLiteral("saveError"));
    m_saveError->setLines(PaletteLabel::Lines::wrapped);
    m_saveError->hide();
    heading->addWidget(m_saveError);
    auto *subtitle =
        new PaletteLabel(QStringLiteral("Änderungen gelten nur für diesen Tag, die Aufgabe bleibt unverändert."), 13,
                         QFont::Normal, Palette::secondaryText);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    subtitle->setLines(PaletteLabel::Lines::elided);
    heading->addWidget(subtitle);
    stack()->addLayout(heading);

    // The form scrolls when the window is too low for the whole card; heading and buttons stay in view.
    auto *form = new QWidget;
    auto *formStack = new QVBoxLayout(form);
    formStack->setContentsMargins(0, 0, 0, 0);
    formStack->setSpacing(stack()->spacing());
    auto *dayAndTime = new QHBoxLayout;
    dayAndTime->setSpacing(10);
    dayAndTime->addWidget(dateBlock(), 0, Qt::AlignBottom);
    dayAndTime->addWidget(m_time, 1, Qt::AlignBottom);
    formStack->addLayout(dayAndTime);
    formStack->addWidget(m_fields);
    formStack->addWidget(comparisonRow());
    // No limit on the height yet; fitHeight sets the real one.
    m_form = new CappedScroll(QWIDGETSIZE_MAX, form);
    m_form->setObjectName(QStringLiteral("form"));
    stack()->addWidget(m_form);
    stack()->addLayout(buttonRow());
    auto *hint = new PaletteLabel(
        QStringLiteral("↑ ↓ ±15 Min im Zeitfeld \u00B7 Datum nicht in der Zukunft \u00B7 ⇧↩ neue Zeile in der Aufgabe"),
        12, QFont::Normal, Palette::tertiaryText);
    hint->setObjectName(QStringLiteral("hint"));
    hint->setLines(PaletteLabel::Lines::elided);
    stack()->addWidget(hint);

    // The arrows step the time only while the time field has the focus; the model reads it from here.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // The new focus widget is null when the application loses the focus, which counts as
        // outside.
        const bool inside = now && isAncestorOf(now);
        // Focus moving between two widgets outside the card is ignored. Only entering, leaving or
        // moving within it touches editFocus, and leaving clears it.
        if (!inside && !(old && isAncestorOf(old)))
            return;
        m_model.editFocus = inside ? formFieldOf(now) : std::nullopt;
    });
    // The focus is set after the layout has run, and by then the card may be hidden again, hence
    // the check.
    afterLayout(this, [this] {
        if (isVisible())
            m_time->input()->setFocus(Qt::OtherFocusReason);
    });
}

// Limits the form so that the whole card fits into the given height. The card needs its final
// width first, since wrapped text makes the height depend on it.
void EntryEditCard::fitHeight(int height)
{
    // The form's content may have grown since its height was last taken.
    m_form->fitToContent();
    const int natural = hasHeightForWidth() ? heightForWidth(width()) : sizeHint().height();
    // The natural height less the form's share is what heading, buttons and spacing need. With 600
    // natural and a form of 350 that is 250, so a height of 500 leaves the form 250. If even the
    // rest does not fit, the form gets 0 instead of a negative height.
    m_form->setMaxHeight(std::max(0, height - (natural - m_form->sizeHint().height())));
}

QWidget *EntryEditCard::dateBlock()
{
    m_dateCaption->setObjectName(QStringLiteral("dateCaption"));
    m_date->setObjectName(QStringLiteral("date"));
    m_date->setPlaceholderText(QStringLiteral("TT.MM.JJJJ"));
    labelField(m_dateCaption, m_date);
    m_date->setProperty(taskFormFieldProperty, int(Field::date));
    ViewStyle::styleTextField(m_date, ViewStyle::font(15, QFont::DemiBold));
    m_dateBox = new FieldBox(m_date, QMargins(12, 0, 12, 0), 9, FieldBox::Border::flagOnly);
    m_dateBox->setObjectName(QStringLiteral("dateBox"));
    m_dateBox->setFixedSize(130, 52);
    connect(m_date, &QLineEdit::textChanged, this, [this](const QString &text) {
        // setText in setRow emits this signal too. Passing it on would clear the invalid flag in
        // the model although nobody has typed.
        if (m_updating)
            return;
        // Editing the date takes its flag away at once.
        TaskForm form = m_model.form();
        // The text is stored as typed, without a check here. The other fields keep their values
        // because the copy was taken from the current form.
        form.date = text;
        form.invalid.remove(Field::date);
        m_model.setForm(form);
    });

    auto *block = new QWidget;
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_dateCaption);
    layout->addWidget(m_dateBox);
    return block;
}

// Places the three value labels created by the constructor; setRow later changes just their text
// and font.
QWidget *EntryEditCard::comparisonRow()
{
    m_before->setObjectName(QStringLiteral("before"));
    m_billedBefore->setObjectName(QStringLiteral("billedBefore"));
    m_billedAfter->setObjectName(QStringLiteral("billedAfter"));
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("comparison"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(comparisonColumn(QStringLiteral("Bisher"), m_before), 1);
    layout->addWidget(comparisonColumn(QStringLiteral("Abrechnung bisher"), m_billedBefore), 1);
    layout->addWidget(comparisonColumn(QStringLiteral("Abrechnung neu"), m_billedAfter), 1);
    return row;
}

// The layout is returned without a parent. Adding it to the card's stack gives the card ownership
// of it and of the buttons.
QLayout *EntryEditCard::buttonRow()
{
    auto *remove = new DeleteLink;
    connect(remove, &QAbstractButton::clicked, this, [this] {
        // Nothing is deleted here: the model switches to the question for this line. If no line is
        // being edited any more, the click has no effect.
        if (const std::optional<DayRow> row = m_model.editingRow())
            m_model.setMode(EntriesModel::Delete{row->id});
    });
    auto *cancel = new DialogButton(QStringLiteral("Abbrechen"), QStringLiteral("esc"), false, Palette::accent,
                                    [this] { m_model.closeCard(); });
    cancel->setObjectName(QStringLiteral("cancel"));
    auto *save = new DialogButton(QStringLiteral("Übernehmen"), QStringLiteral("↩"), true, Palette::accent,
                                  [this] { m_model.saveForm(); });
    save->setObjectName(QStringLiteral("confirm"));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(remove, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    buttons->addWidget(cancel, 0, Qt::AlignVCenter);
    buttons->addWidget(save, 0, Qt::AlignVCenter);
    return buttons;
}

// Can run again at any time while the user types, since it reads the form from the model and shows
// it. The row supplies the recorded time to compare with.
void EntryEditCard::setRow(const DayRow &row)
{
    const TaskForm form = m_model.form();
    // Writing the same text again would move the cursor to the end, so a date that already matches
    // is left alone. That is the usual case while typing, as the model then holds the field's own
    // text.
    if (m_date->text() != form.date) {
        m_updating = true;
        m_date->setText(form.date);
        m_updating = false;
    }
    const bool dateInvalid = form.invalid.contains(Field::date);
    m_dateCaption->setRole(dateInvalid ? Palette::warning : Palette::secondaryText);
    m_dateBox->setInvalid(dateInvalid);
    m_time->refresh();
    m_fields->refresh();

    m_saveError->setPlainText(m_model.saveError());
    m_saveError->setVisible(!m_model.saveError().isEmpty());

    // The card strikes the time through exactly when saving would correct it.
    const std::optional<qint64> minutes = form.timeMinutes();
    // An unreadable time is not a change: the old time stays unstruck while the new billing shows
    // the dash.
    const bool changed = minutes && m_model.changesTime(*minutes, row);
    const Comparison comparison =
        compare(row.seconds(m_model.store().now()), minutes, changed, m_model.settings().taktMinuten());
    m_before->setPlainText(comparison.before);
    QFont font = m_before->font();
    // The font is set only when the strike-out flips, which spares the label a new layout on each
    // refresh.
    if (font.strikeOut() != comparison.struck) {
        font.setStrikeOut(comparison.struck);
        m_before->setFont(font);
    }
    m_billedBefore->setPlainText(comparison.billedBefore);
    m_billedAfter->setPlainText(comparison.billedAfter);
}
