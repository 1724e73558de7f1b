// What screen readers get from the panel's own widgets over AT-SPI: roles, selected states and the events
// that let them follow the selection, which moves while the keyboard focus stays in the search field.
#pragma once

class QWidget;

// Installs the roles the widgets state with Q_CLASSINFO("AccessibleRole", …), before the first such widget is
// made: rows are list items with their selected state, their containers lists, pills, hints and titles static
// texts, cards dialogs.
void installAccessibility();

// Tells assistive technology that `row` became selected or lost the selection; a newly selected row in the
// active panel is announced like a focused one.
void announceSelection(QWidget *row, bool selected);
