// The pieces every card of the panel builds alike: the chrome around it, the title over its subtitle, the
// form fields bound to the model and the row of dialog buttons at its foot.
#pragma once

#include "ui/taskformbinding.h"

class DialogButton;
class PanelChrome;
class PaletteLabel;
class PanelModel;
class QHBoxLayout;
class QVBoxLayout;
class QWidget;
class SectionBar;
class TaskFormFields;

// The chrome filling `card` at the given width.
PanelChrome *cardChrome(QWidget *card, int width);
// The title over its one-line subtitle.
QVBoxLayout *cardHeading(PaletteLabel *title, PaletteLabel *subtitle);
// The model's form, for the form widgets of a card.
TaskFormBinding formBinding(PanelModel &model);
// The text fields of the model's form, completing projects from the model.
TaskFormFields *formFields(PanelModel &model, bool showPlan);
// "Abbrechen" with esc, which cancels the card.
DialogButton *cancelButton(PanelModel &model);
// The bar over a list: the magnifying glass, the query taking the width, then `trailing`.
SectionBar *searchHeader(QWidget *query, QWidget *trailing);
// An optional key hint at the left, then the cancel and confirm buttons at the right.
QHBoxLayout *dialogButtonRow(QWidget *hint, DialogButton *cancel, DialogButton *confirm);
