#!/usr/bin/python3
"""Reads the program over AT-SPI as a screen reader does: the search field by its name, the rows as a list whose
selected item names its task, and the selection moving with the arrow keys; every field, button and switch of the
add card, the correction card, the entries window with its edit card and the settings window named, each field by
its caption; the quick ranges and the settings' options radio buttons with the chosen one checked.
Run by run-test xvfb-dbus-a11y; ZEITFALTER_BINARY names the program."""

import subprocess
import sys
from datetime import datetime, timedelta

import pyatspi
from gi.repository import GLib

import atspiclient as at

# Each card and window: the keys that open it from the one before, its name, its fields' names, its switches, and
# its rows of options with the one checked, then after a key that chooses another.
FORM_FIELDS = ["Auftragsnr.", "Kunde", "Projekt", "Aufgabe"]
RANGES = ["Heute", "Gestern", "Diese Woche", "Letzte Woche", "Dieser Monat", "Letzter Monat"]
VIEWS = [
    dict(keys=["t"], name="Aufgabe bearbeiten", fields=["Ist-Zeit gesamt (h:mm)"] + FORM_FIELDS + ["Plan-Zeit (h:mm)"]),
    dict(keys=["Escape", "type:Neubau Kita", "Return"], name="Neue Aufgabe · freie Zeile",
         fields=FORM_FIELDS + ["Plan-Zeit (h:mm)"]),
    dict(keys=["Escape", "Escape", "ctrl+l"], name="Einträge", fields=["Suchen", "Von", "Bis"],
         options=[(RANGES, None)], choose=("ctrl+3", RANGES, "Diese Woche")),
    dict(keys=["Return"], name="Tageszeile bearbeiten", fields=["Datum", "Ist-Zeit (h:mm)"] + FORM_FIELDS),
    dict(keys=["Escape", "ctrl+comma"], name="Einstellungen", fields=["Abwesenheitsgrenze"],
         switches=["Stündlich nachfragen", "Beim Anmelden starten"],
         options=[(["15 Min", "30 Min", "60 Min"], "30 Min"), (["Angelegt", "Projekt", "Kunde"], "Angelegt"),
                  (["Schmal", "Standard", "Breit"], "Standard")]),
]


def seed(db):
    """Two open tasks; the second one runs, so the panel opens with it selected."""
    now = datetime.now().astimezone()
    at.add_task(db, "a", 1, "P00000001", "Schmidt", "Umbau", "Statik")
    at.add_task(db, "b", 2, "P12345678", "Müller GmbH", "Neubau Halle", "Entwurf", [(now - timedelta(minutes=5),)])


def main():
    with at.program(seed, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}) as process:
        app = at.wait_for("the program does not appear on the accessibility bus", at.application)
        check_panel(app, process)
        for view in VIEWS:
            check_view(app, **view)
        if process.poll() is not None:
            at.fail("the program quit")
    print("accessibility ok")


def check_panel(app, process):
    search = at.wait_for("no search field named by its prompt", lambda: at.search_field(app))
    if search.getRole() not in at.FIELD_ROLES:
        at.fail(f"the search field's role is {search.getRoleName()}")

    row = at.wait_for("no selected row", lambda: at.selected_row(app))
    for part in ("Neubau Halle", "Entwurf", "Müller GmbH · P12345678", "läuft"):
        if part not in row.name:
            at.fail(f"the selected row's name '{row.name}' lacks '{part}'")
    if row.parent.getRole() != pyatspi.ROLE_LIST:
        at.fail(f"the rows' parent is a {row.parent.getRoleName()}, not a list")
    items = [child for child in row.parent if child.getRole() == pyatspi.ROLE_LIST_ITEM]
    if len(items) != 2 or not items[0].name.startswith("Umbau, Statik, Schmidt · P00000001"):
        at.fail(f"the list holds {[item.name for item in items]}")
    if "pausiert" not in items[0].name:
        at.fail(f"the paused row's name '{items[0].name}' lacks its state")

    names = {node.name for node in pyatspi.findAllDescendants(app, lambda node: node is not None)}
    for name in ("läuft", "pausiert", "Bearbeiten", "↑ ↓ wählen", "↩ Start/Pause"):
        if name not in names:
            at.fail(f"nothing is named '{name}'")

    # The selection moves up with the arrow key: a screen reader is told, and sees the other row selected.
    announced = follow_selection(lambda event: event.source is not None and event.source.name.startswith("Umbau"))
    for kind in ("focus:", "object:state-changed:selected"):
        if kind not in announced:
            at.fail(f"the newly selected row sent no {kind} event, only {announced}")
    moved = at.wait_for("the selection did not follow the arrow key",
                        lambda: (lambda r: r if r is not None and r.name.startswith("Umbau") else None)(
                            at.selected_row(app)))
    if items[1].getState().contains(pyatspi.STATE_SELECTED):
        at.fail("the running row is still selected")
    if process.poll() is not None:
        at.fail("the program quit")
    print(f"selected after ↑: {moved.name}")


def follow_selection(about_row):
    """Presses ↑ and collects the kinds of events about the row it selects, until both arrived or 30 s passed."""
    announced = set()

    def heard(event):
        if about_row(event):
            announced.add("focus:" if event.type.startswith("focus") else "object:state-changed:selected")
            if len(announced) == 2:
                pyatspi.Registry.stop()

    def press():
        at.press("Up")
        return False

    pyatspi.Registry.registerEventListener(heard, "focus:", "object:state-changed:selected")
    GLib.timeout_add(200, press)
    GLib.timeout_add_seconds(30, lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(heard, "focus:", "object:state-changed:selected")
    return announced


def view_named(app, name):
    """A card (a dialog) or a window with the name, showing."""
    return at.window(app, name) or at.find(app, lambda node: node.getRole() == pyatspi.ROLE_DIALOG
                                           and node.name == name)


def check_view(app, keys, name, fields, switches=(), options=(), choose=None):
    for key in keys:
        if key.startswith("type:"):
            subprocess.run(["xdotool", "type", "--delay", "30", key[len("type:"):]], check=True)
        else:
            at.press(key)
    view = at.wait_for(f"{keys} show no '{name}'", lambda: view_named(app, name))

    # Every control says what it is; each field is named by its caption, each switch by its title.
    controls = at.find_all(view, lambda node: node.getRole() in at.CONTROL_ROLES)
    unnamed = [node.getRoleName() for node in controls if not node.name.strip()]
    if unnamed:
        at.fail(f"'{name}' has controls without a name: {unnamed}")
    for roles, expected, what in ((at.FIELD_ROLES, fields, "fields"), ((pyatspi.ROLE_CHECK_BOX,), switches, "switches"),
                                  ((pyatspi.ROLE_RADIO_BUTTON,), sum((row for row, _ in options), []), "options")):
        found = [node.name for node in controls if node.getRole() in roles]
        if sorted(found) != sorted(expected):
            at.fail(f"the {what} of '{name}' are named {found}, not {list(expected)}")

    for row, checked in options:
        found = checked_in(view, row)
        if found != ([checked] if checked else []):
            at.fail(f"in '{name}' the checked options of {row} are {found}, not {checked}")
    if choose:
        key, row, checked = choose
        at.press(key)
        at.wait_for(f"{key} in '{name}' does not check '{checked}' alone",
                    lambda: checked_in(view, row) == [checked], seconds=20)


def checked_in(view, row):
    return [node.name for node in at.find_all(view, lambda node: node.getRole() == pyatspi.ROLE_RADIO_BUTTON
                                              and node.name in row and node.getState().contains(pyatspi.STATE_CHECKED))]


if __name__ == "__main__":
    main()
