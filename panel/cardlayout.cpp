/*
 * Builds the shared parts of the panel's cards as free functions without state of their own. A
 * card wraps itself in its chrome, then puts headings, fields and button rows into the content it
 * hands to that chrome. What acts on the model does so through lambdas that hold a reference to
 * it, so the model must outlive the widgets made here.
 */
#include "panel/cardlayout.h"

#include "panel/panelmodel.h"
#include "ui/dialogbutton.h"
#include "ui/palette.h"
#include "ui/palettelabel.h"
#include "ui/panelchrome.h"
#include "ui/sectionbar.h"
#include "ui/symbolicon.h"
#include "ui/taskformfields.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// The card must not have a layout yet, because this installs one.
PanelChrome *cardChrome(QWidget *card, int width)
{
    auto *chrome = new PanelChrome(width, 14, card);
    auto *outer = new QVBoxLayout(card);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(chrome);
    return chrome;
}

// Returns a layout without a parent; the labels get theirs once the caller adds it to a layout
// that sits on a widget.
QVBoxLayout *cardHeading(PaletteLabel *title, PaletteLabel *subtitle)
{
    auto *heading = new QVBoxLayout;
    heading->setSpacing(4);
    title->setObjectName(QStringLiteral("title"));
    subtitle->setObjectName(QStringLiteral("subtitle"));
    subtitle->setLines(PaletteLabel::Lines::elided);
    heading->addWidget(title);
    heading->addWidget(subtitle);
    return heading;
}

TaskFormBinding formBinding(PanelModel &model)
{
    return {[&model] { return model.form(); }, [&model](const TaskForm &form) { model.setForm(form); }};
}

// The project list is passed as a callback and not as a copy, so a call sees the projects the
// model knows then.
TaskFormFields *formFields(PanelModel &model, bool showPlan)
{
    return new TaskFormFields(formBinding(model), showPlan, [&model] { return model.knownProjects(); });
}

DialogButton *cancelButton(PanelModel &model)
{
    auto *cancel = new DialogButton(QStringLiteral("Abbrechen"), QStringLiteral("esc"), false, Palette::accent,
                                    [&model] { model.cancel(); });
    cancel->setObjectName(QStringLiteral("cancel"));
    return cancel;
}

SectionBar *searchHeader(QWidget *query, QWidget *trailing)
{
    auto *header = new SectionBar(SectionBar::Line::bottom, nullptr);
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(12);
    layout->addWidget(new SymbolIcon(Symbol::magnifyingGlass, 17, QFont::Medium, Palette::tertiaryText, 20), 0,
                      Qt::AlignVCenter);
    layout->addWidget(query, 1, Qt::AlignVCenter);
    layout->addWidget(trailing, 0, Qt::AlignVCenter);
    return header;
}

// With a null hint the stretch comes first and still pushes both buttons to the right.
QHBoxLayout *dialogButtonRow(QWidget *hint, DialogButton *cancel, DialogButton *confirm)
{
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    if (hint)
        buttons->addWidget(hint, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    confirm->setObjectName(QStringLiteral("confirm"));
    buttons->addWidget(cancel, 0, Qt::AlignVCenter);
    buttons->addWidget(confirm, 0, Qt::AlignVCenter);
    return buttons;
}
