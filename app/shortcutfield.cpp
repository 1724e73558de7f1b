/*
 * Shows the model's hot key as a row of child widgets, and rebuilds that row whenever the model
 * reports a change. A click only asks the model to start recording; the field keeps no recording
 * state of its own, so it is the model's signal that swaps the caps for the prompt and back.
 * Painting reads the same model state for the border.
 */
#include "app/shortcutfield.h"

#include "app/settingsmodel.h"
#include "platform/keyglyphs.h"
#include "ui/keycap.h"
#include "ui/palette.h"
#include "ui/palettelabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

ShortcutField::ShortcutField(SettingsModel &model, QWidget *parent)
    : QAbstractButton(parent), m_model(model), m_row(new QHBoxLayout(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_row->setContentsMargins(3, 3, 3, 3);
    m_row->setSpacing(4);
    connect(this, &QAbstractButton::clicked, &m_model, &SettingsModel::startRecording);
    connect(&m_model, &SettingsModel::recordingChanged, this, &ShortcutField::refresh);
    connect(&m_model, &SettingsModel::hotKeyChanged, this, &ShortcutField::refresh);
    refresh();
}

void ShortcutField::refresh()
{
    // takeAt() only unhooks an item from the layout, and deleting the item leaves its widget alive
    // as a child of the field, so both are deleted.
    while (QLayoutItem *item = m_row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_model.recording()) {
        auto *prompt =
            new PaletteLabel(QStringLiteral("Kombination drücken …"), 12, QFont::Medium, Palette::accentText, this);
        prompt->setObjectName(QStringLiteral("recordingPrompt"));
        prompt->setContentsMargins(6, 0, 6, 0);
        prompt->setFixedHeight(20);
        m_row->addWidget(prompt);
        setText(prompt->text());
    } else {
        QStringList names;
        for (const QString &part : m_model.hotKey().displayParts()) {
            auto *cap = new KeyCap(platformKeyGlyph(part, true), this);
            // A press on a cap passes through to the button beneath, which turns it into a click.
            cap->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_row->addWidget(cap);
            names << cap->label();
        }
        // paintEvent() draws no text; the button's text still names the combination for assistive
        // tools.
        setText(names.join(u'+'));
    }
    update();
}

void ShortcutField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The outline is one pixel wide and centred on the path, so the path is inset by half a pixel:
    // in a field 100 wide it runs from 0.5 to 99.5 and the stroke fills 0 to 100.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, Palette::fieldBackground());
    painter.setPen(QPen(m_model.recording() ? Palette::accent() : Palette::fieldBorder(), 1));
    painter.drawPath(shape);
}
