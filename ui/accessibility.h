// What screen readers get from the program's own widgets over AT-SPI: roles, names, selected and checked states
// and the events that let them follow the selection, which moves while the keyboard focus stays in the search
// field.
#pragma once

class QLabel;
class QWidget;

// Installs the roles the widgets state with Q_CLASSINFO("AccessibleRole", …), before the first such widget is
// made: rows are list items with their selected state, their containers lists, pills, hints and titles static
// texts, cards dialogs, options of which one is chosen radio buttons with their checked state.
void installAccessibility();

// Makes `caption` the label of `field` and names the field by the caption's text; call again when the caption
// changes.
void labelField(QLabel *caption, QWidget *field);

// Tells assistive technology that `row` became selected or lost the selection; a newly selected row in the
// active panel is announced like a focused one.
void announceSelection(QWidget *row, bool selected);
