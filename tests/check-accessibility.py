#!/usr/bin/python3
"""Reads the panel over AT-SPI as a screen reader does: the search field by its name, the rows as a list
whose selected item names its task, and the selection moving with the arrow keys.
Run by run-test xvfb-dbus; ZEITFALTER_BINARY names the program."""

import os
import sqlite3
import subprocess
import sys
import tempfile
import time
from datetime import datetime, timedelta, timezone

import pyatspi
from gi.repository import GLib

PROMPT = "Tippen zum Suchen oder neues Projekt …"


def wait_for(what, probe, seconds=60):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            found = probe()
        except Exception:  # a program that just left the bus can fail a query
            found = None
        if found:
            return found
        time.sleep(0.1)
    sys.exit(f"FAIL: {what}")


def stamp(instant):
    return instant.astimezone(timezone.utc).strftime("%Y-%m-%d %H:%M:%S.") + f"{instant.microsecond // 1000:03d}"


def add_tasks(database):
    """Two open tasks; the second one runs, so the panel opens with it selected."""
    now = datetime.now().astimezone()
    with sqlite3.connect(database) as db:
        for position, (task_id, nr, kunde, projekt, aufgabe) in enumerate(
            [("a", "P00000001", "Schmidt", "Umbau", "Statik"),
             ("b", "P12345678", "Müller GmbH", "Neubau Halle", "Entwurf")], start=1):
            db.execute("INSERT INTO task (id, auftragsNr, kunde, projekt, aufgabe, position, erledigt, angelegt) "
                       "VALUES (?, ?, ?, ?, ?, ?, 0, ?)", (task_id, nr, kunde, projekt, aufgabe, position,
                                                           stamp(now - timedelta(hours=1))))
        db.execute("INSERT INTO timeEntry (taskId, datum, start, heartbeat, auftragsNr, kunde, projekt, aufgabe) "
                   "VALUES ('b', ?, ?, ?, 'P12345678', 'Müller GmbH', 'Neubau Halle', 'Entwurf')",
                   (now.strftime("%Y-%m-%d"), stamp(now - timedelta(minutes=5)), stamp(now)))


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == "Zeitfalter":
            return app
    return None


def find(root, predicate):
    return pyatspi.findDescendant(root, lambda node: node is not None and predicate(node))


def search_field(app):
    if app is None:
        return None
    return find(app, lambda node: node.name == PROMPT and node.getState().contains(pyatspi.STATE_SHOWING))


def selected_row(app):
    return find(app, lambda node: node.getRole() == pyatspi.ROLE_LIST_ITEM
                and node.getState().contains(pyatspi.STATE_SELECTED) and node.getState().contains(pyatspi.STATE_SHOWING))


def main():
    binary = os.environ["ZEITFALTER_BINARY"]
    with tempfile.TemporaryDirectory() as data:
        env = dict(os.environ, ZEITFALTER_DATA_DIR=data, ZEITFALTER_SHOW_PANEL="1",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        # A first start makes the database; its panel shows once the launch is complete.
        first = subprocess.Popen([binary], env=env)
        wait_for("the first start shows no panel", lambda: search_field(application()))
        first.terminate()
        if first.wait(timeout=60) != 0:
            sys.exit("FAIL: the first start did not quit cleanly")
        wait_for("the first start stays on the accessibility bus", lambda: application() is None)
        add_tasks(os.path.join(data, "zeitfalter.sqlite"))

        app_process = subprocess.Popen([binary], env=env)
        try:
            check(app_process)
        finally:
            app_process.terminate()
            app_process.wait(timeout=20)
    print("accessibility ok")


def check(app_process):
    app = wait_for("the program does not appear on the accessibility bus", application)

    search = wait_for("no search field named by its prompt", lambda: search_field(app))
    if search.getRole() != pyatspi.ROLE_TEXT and search.getRole() != pyatspi.ROLE_ENTRY:
        sys.exit(f"FAIL: the search field's role is {search.getRoleName()}")

    row = wait_for("no selected row", lambda: selected_row(app))
    for part in ("Neubau Halle", "Entwurf", "Müller GmbH · P12345678", "läuft"):
        if part not in row.name:
            sys.exit(f"FAIL: the selected row's name '{row.name}' lacks '{part}'")
    if row.parent.getRole() != pyatspi.ROLE_LIST:
        sys.exit(f"FAIL: the rows' parent is a {row.parent.getRoleName()}, not a list")
    items = [child for child in row.parent if child.getRole() == pyatspi.ROLE_LIST_ITEM]
    if len(items) != 2 or not items[0].name.startswith("Umbau, Statik, Schmidt · P00000001"):
        sys.exit(f"FAIL: the list holds {[item.name for item in items]}")
    if "pausiert" not in items[0].name:
        sys.exit(f"FAIL: the paused row's name '{items[0].name}' lacks its state")

    names = {node.name for node in pyatspi.findAllDescendants(app, lambda node: node is not None)}
    for name in ("läuft", "pausiert", "Bearbeiten", "↑ ↓ wählen", "↩ Start/Pause"):
        if name not in names:
            sys.exit(f"FAIL: nothing is named '{name}'")

    # The selection moves up with the arrow key: a screen reader is told, and sees the other row selected.
    announced = follow_selection(lambda event: event.source is not None and event.source.name.startswith("Umbau"))
    for kind in ("focus:", "object:state-changed:selected"):
        if kind not in announced:
            sys.exit(f"FAIL: the newly selected row sent no {kind} event, only {announced}")
    moved = wait_for("the selection did not follow the arrow key",
                     lambda: (lambda r: r if r is not None and r.name.startswith("Umbau") else None)(selected_row(app)))
    if items[1].getState().contains(pyatspi.STATE_SELECTED):
        sys.exit("FAIL: the running row is still selected")
    if app_process.poll() is not None:
        sys.exit("FAIL: the program quit")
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
        subprocess.run(["xdotool", "key", "Up"], check=True)
        return False

    pyatspi.Registry.registerEventListener(heard, "focus:", "object:state-changed:selected")
    GLib.timeout_add(200, press)
    GLib.timeout_add_seconds(30, lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(heard, "focus:", "object:state-changed:selected")
    return announced

if __name__ == "__main__":
    main()
