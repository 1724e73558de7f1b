/*
 * Binds a small text field to the model's idle text in both directions. Typing goes to
 * setIdleText(), while Return and leaving the field call commitIdle(); the model's idleTextChanged
 * brings its text back through showText(). The row neither parses nor limits the number itself.
 */
#include "app/limitrow.h"

#include "app/settingsmodel.h"
#include "ui/fieldbox.h"
#include "ui/palette.h"
#include "ui/palettelabel.h"
#include "ui/viewstyle.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>

LimitRow::LimitRow(SettingsModel &model, QWidget *parent) : QWidget(parent), m_model(model), m_field(new QLineEdit)
{
    m_field->setObjectName(QStringLiteral("idleLimit"));
    m_field->setAccessibleName(QStringLiteral("Abwesenheitsgrenze"));
    ViewStyle::styleTextField(m_field, ViewStyle::font(13, QFont::DemiBold));
    m_field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_field->installEventFilter(this);
    auto *box = new FieldBox(m_field, QMargins(10, 0, 10, 0), 7, FieldBox::Border::focusAccent, this);
    box->setFixedSize(64, 32);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(box);
    row->addWidget(new PaletteLabel(QStringLiteral("Minuten"), 13, QFont::Normal, Palette::primaryText, this));

    // textEdited fires for the user's typing but not for setText(), so showText() doesn't send the
    // model its own text back.
    connect(m_field, &QLineEdit::textEdited, &m_model, &SettingsModel::setIdleText);
    connect(m_field, &QLineEdit::returnPressed, &m_model, &SettingsModel::commitIdle);
    connect(&m_model, &SettingsModel::idleTextChanged, this, &LimitRow::showText);
    showText();
}

void LimitRow::showText()
{
    // setText() moves the cursor to the end and clears the undo history, so it is skipped when the
    // model merely echoes what was typed.
    if (m_field->text() != m_model.idleText())
        m_field->setText(m_model.idleText());
}

bool LimitRow::eventFilter(QObject *watched, QEvent *event)
{
    // The field's own menu keeps the editing going.
    if (watched == m_field && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        m_model.commitIdle();
    // The event is only observed. Passing it on lets the field finish losing its focus.
    return QWidget::eventFilter(watched, event);
}
