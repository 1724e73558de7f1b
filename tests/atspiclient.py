"""What the accessibility checks share: the program on a data folder of its own, its database, and its widgets as
a screen reader finds them over AT-SPI."""

import os
import sqlite3
import subprocess
import sys
import tempfile
import time
from contextlib import closing, contextmanager
from datetime import datetime, timedelta, timezone

import pyatspi

PROMPT = "Tippen zum Suchen oder neues Projekt …"
FIELD_ROLES = (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)
CONTROL_ROLES = FIELD_ROLES + (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
                               pyatspi.ROLE_TOGGLE_BUTTON)


def fail(message):
    sys.exit(f"FAIL: {message}")


def wait_for(what, probe, seconds=60):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            found = probe()
        except Exception:  # a program that just left the bus, or a widget just gone, can fail a query
            found = None
        if found:
            return found
        time.sleep(0.05)
    fail(what)


def stamp(instant):
    return instant.astimezone(timezone.utc).strftime("%Y-%m-%d %H:%M:%S.") + f"{instant.microsecond // 1000:03d}"


def add_task(db, task_id, position, nr, kunde, projekt, aufgabe, entries=()):
    """An open task with closed entries given as (start, minutes), and an open one for a start alone."""
    now = datetime.now().astimezone()
    db.execute("INSERT INTO task (id, auftragsNr, kunde, projekt, aufgabe, position, erledigt, angelegt) "
               "VALUES (?, ?, ?, ?, ?, ?, 0, ?)",
               (task_id, nr, kunde, projekt, aufgabe, position, stamp(now - timedelta(days=30))))
    for entry in entries:
        start = entry[0]
        end = stamp(start + timedelta(minutes=entry[1])) if len(entry) > 1 else None
        db.execute("INSERT INTO timeEntry (taskId, datum, start, ende, heartbeat, auftragsNr, kunde, projekt, aufgabe) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   (task_id, start.strftime("%Y-%m-%d"), stamp(start), end, stamp(now) if end is None else None,
                    nr, kunde, projekt, aufgabe))


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == "Zeitfalter":
            return app
    return None


def showing(node):
    return node is not None and node.getState().contains(pyatspi.STATE_SHOWING)


def find(root, predicate):
    return pyatspi.findDescendant(root, lambda node: showing(node) and predicate(node))


def find_all(root, predicate):
    return pyatspi.findAllDescendants(root, lambda node: showing(node) and predicate(node))


def search_field(app):
    return None if app is None else find(app, lambda node: node.name == PROMPT)


def selected_row(root):
    return find(root, lambda node: node.getRole() == pyatspi.ROLE_LIST_ITEM
                and node.getState().contains(pyatspi.STATE_SELECTED))


def window(app, title):
    return next((child for child in app if child is not None and child.name == title and showing(child)), None)


def field_text(field):
    text = field.queryText()
    return text.getText(0, text.characterCount)


def press(keys):
    subprocess.run(["xdotool", "key", keys], check=True)


@contextmanager
def program(seed, extra_env=None):
    """The program on a data folder of its own, its database seeded by `seed(db)` after a first start made it;
    yields the running process."""
    binary = os.environ["ZEITFALTER_BINARY"]
    with tempfile.TemporaryDirectory() as data:
        env = dict(os.environ, ZEITFALTER_DATA_DIR=data, ZEITFALTER_SHOW_PANEL="1", **(extra_env or {}))
        # A first start makes the database; its panel shows once the launch is complete.
        first = subprocess.Popen([binary], env=env)
        wait_for("the first start shows no panel", lambda: search_field(application()))
        first.terminate()
        if first.wait(timeout=60) != 0:
            fail("the first start did not quit cleanly")
        wait_for("the first start stays on the accessibility bus", lambda: application() is None)
        with closing(sqlite3.connect(os.path.join(data, "zeitfalter.sqlite"))) as db, db:
            seed(db)

        process = subprocess.Popen([binary], env=env)
        try:
            yield process
        finally:
            process.terminate()
            process.wait(timeout=20)
