#!/usr/bin/python3
"""Presses real keys in the panel, its correction card, the entries window and its edit card while a screen reader
listens to every key stroke, as Orca does: each press acts once. Run by run-test xvfb-dbus-a11y;
ZEITFALTER_BINARY names the program."""

import subprocess
import sys
import threading
from datetime import datetime, timedelta

import atspiclient as at


def listen():
    """The screen reader: hears every key stroke and lets it pass, except its own commands, which it claims: keys
    struck while Insert is held, and Insert itself."""
    import pyatspi

    command = False

    def heard(event):
        nonlocal command
        kind = "press" if event.type == pyatspi.KEY_PRESSED_EVENT else "release"
        claimed = command or event.event_string == "Insert"
        if event.event_string == "Insert":
            command = kind == "press"
        print(f"{'claimed' if claimed else 'heard'} {kind} {event.event_string}", flush=True)
        return claimed

    pyatspi.Registry.registerKeystrokeListener(heard, mask=pyatspi.allModifiers(),
                                               kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT),
                                               synchronous=True, preemptive=True)
    pyatspi.Registry.registerEventListener(lambda event: None, "focus:", "object:state-changed")
    print("listening", flush=True)
    pyatspi.Registry.start()


def seed(db):
    """Three open tasks, the first one running for five minutes; each has a closed entry on an earlier day."""
    now = datetime.now().astimezone()
    at.add_task(db, "a", 1, "P00000001", "Schmidt", "Umbau", "Statik",
                [(now - timedelta(days=1), 60), (now - timedelta(minutes=5),)])
    at.add_task(db, "b", 2, "P00000002", "Müller GmbH", "Neubau Halle", "Entwurf", [(now - timedelta(days=2), 45)])
    at.add_task(db, "c", 3, "P00000003", "Bauer KG", "Sanierung", "Aufmaß", [(now - timedelta(days=3), 30)])


def running(panel):
    """The projects of the panel's rows that say they run, as a screen reader hears them."""
    rows = at.find_all(panel, lambda node: node.getRole() == at.pyatspi.ROLE_LIST_ITEM)
    for row in rows:
        row.clear_cache()
    return sorted(row.name.split(",")[0] for row in rows if "läuft" in row.name)


def expect_running(panel, projects, after):
    found = running(panel)
    if found != projects:
        at.fail(f"after {after} the running tasks are {found}, not {projects}")


def minutes(text):
    hours, mins = text.split(":")
    return int(hours) * 60 + int(mins)


def focused_field(root):
    return at.find(root, lambda node: node.getRole() in at.FIELD_ROLES
                   and node.getState().contains(at.pyatspi.STATE_FOCUSED))


def step_time(card_root, card):
    """↑ in the card's time field adds 15 minutes."""
    field = at.wait_for(f"the {card} has no focused time field", lambda: focused_field(card_root()))
    before = at.field_text(field)
    at.press("Up")
    after = at.wait_for(f"↑ left the {card}'s time at {before}",
                        lambda: (lambda text: text if text != before else None)(at.field_text(focused_field(card_root()))))
    if minutes(after) != minutes(before) + 15:
        at.fail(f"↑ in the {card} made {before} into {after}, not 15 minutes more")


def move_down(root, where):
    """↓ selects the row right after the selected one."""
    first = at.wait_for(f"nothing is selected in {where}", lambda: at.selected_row(root()))
    rows = [child for child in first.parent if child is not None and child.getRole() == at.pyatspi.ROLE_LIST_ITEM]
    names = [row.name for row in rows]
    index = names.index(first.name)
    at.press("Down")
    moved = at.wait_for(f"↓ moved no selection in {where}",
                        lambda: (lambda row: row if row is not None and row.name != first.name else None)(
                            at.selected_row(root())))
    if moved.name != names[index + 1]:
        at.fail(f"↓ in {where} selected '{moved.name}', not the next row '{names[index + 1]}'")


def check_panel(app):
    panel = lambda: at.window(app, "Zeitfalter")
    at.wait_for("the panel does not show", lambda: at.search_field(app))
    row = at.wait_for("the running task is not selected", lambda: at.selected_row(panel()))
    if not row.name.startswith("Umbau"):
        at.fail(f"the panel opens with '{row.name}' selected")

    at.press("Return")  # pauses the running task
    at.wait_for("↩ did not pause the running task", lambda: running(panel()) == [])
    move_down(panel, "the panel")
    expect_running(panel(), [], "↩ on the running task")

    at.press("3")
    at.wait_for("3 did not start the third task", lambda: running(panel()) == ["Sanierung"])

    at.press("t")
    card = lambda: at.find(app, lambda node: node.getRole() == at.pyatspi.ROLE_DIALOG
                           and node.name == "Aufgabe bearbeiten")
    step_time(card, "correction card")
    at.press("Escape")
    at.wait_for("esc did not close the correction card", lambda: card() is None)
    expect_running(panel(), ["Sanierung"], "3")

    # The reader's own command Insert+T reaches the panel as T, which opens the card before the reader claims it.
    # That T never comes back, and a later T is a letter in the search.
    at.press("Insert+t")
    at.wait_for("t under the reader's command opened no correction card", card)
    at.press("Escape")
    at.wait_for("esc did not close the correction card", lambda: card() is None)
    for key in ("a", "t"):
        at.press(key)
    search = at.search_field(app)
    at.wait_for("typing 'at' did not search for 'at'", lambda: at.field_text(search) == "at")
    for key in ("BackSpace", "BackSpace"):
        at.press(key)
    at.wait_for("the search was not emptied", lambda: at.field_text(search) == "")


def check_entries(app):
    at.press("ctrl+l")
    entries = lambda: at.window(app, "Einträge")
    at.wait_for("ctrl+l shows no entries window", entries)
    move_down(entries, "the entries window")

    at.press("Return")
    card = lambda: at.find(entries(), lambda node: node.getRole() == at.pyatspi.ROLE_DIALOG
                           and node.name == "Tageszeile bearbeiten")
    at.wait_for("↩ shows no edit card", card)
    step_time(card, "edit card")
    at.press("Escape")
    at.wait_for("esc did not close the edit card", lambda: card() is None)


def main():
    if sys.argv[1:] == ["--listen"]:
        listen()
        return
    listener = subprocess.Popen([sys.executable, __file__, "--listen"], stdout=subprocess.PIPE, text=True)
    heard = []
    threading.Thread(target=lambda: heard.extend(iter(listener.stdout.readline, "")), daemon=True).start()
    try:
        at.wait_for("the screen reader does not listen", lambda: "listening\n" in heard)
        with at.program(seed, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}) as process:
            app = at.wait_for("the program does not appear on the accessibility bus", at.application)
            check_panel(app)
            check_entries(app)
            if process.poll() is not None:
                at.fail("the program quit")
        for key in ("Return", "Down", "3", "Up"):
            if f"heard press {key}\n" not in heard:
                at.fail(f"the screen reader never heard {key}: {heard}")
        if "claimed press t\n" not in heard:
            at.fail(f"the screen reader never claimed t: {heard}")
    finally:
        listener.terminate()
        listener.wait(timeout=20)
    print("each key acted once")


if __name__ == "__main__":
    main()
