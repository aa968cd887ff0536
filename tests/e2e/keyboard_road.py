#!/usr/bin/python3
"""Drives the real vantorel window with the keyboard and the mouse, as a keyboard user and a screen
reader's user meet it, and reads what it shows over the accessibility bus.

Keys and clicks go through the X server (XTest), as a user's keyboard and mouse do. The road: the
samples loaded from the keyboard leave the focus on a visible control, and Ctrl+R and Escape work
at once; Find Differences from the keyboard; F8 goes from red line to red line; Tab and Shift+Tab
leave a pane and come back to it, typing no tab into it; Ctrl+Z takes back a typed letter;
Shift+F10 opens the pane's menu and Escape closes it. Then "Load HTML #1", from the keyboard, opens
a page large enough that the pane keeps it in its own store: the pane's object that the bus gave
before tells the page's text, and the place of each character told over the bus is where a click
puts the caret before it.

Usage: keyboard_road.py <vantorel executable> <artifact folder>
Run it under its own X server and session bus (see run_main_road.sh).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from main_road import (activate_window, application, close_window, descendants,  # noqa: E402
                       fail, find, lines, missing, press, red_offsets, text_of, wait_for)

TITLE = "Vantorel"
LARGE_ROWS = 9000


def x_display():
    from Xlib import display

    return display.Display()


def keys(*names):
    """Presses keys together and lets them go in reverse order, as a user's chord does:
    keys("Control_L", "z")."""
    from Xlib import X, XK
    from Xlib.ext import xtest

    screen = x_display()
    codes = [screen.keysym_to_keycode(XK.string_to_keysym(name)) for name in names]
    if not all(codes):
        fail("no key for " + repr(names))
    for code in codes:
        xtest.fake_input(screen, X.KeyPress, code)
    for code in reversed(codes):
        xtest.fake_input(screen, X.KeyRelease, code)
    screen.sync()
    time.sleep(0.15)


def type_text(text):
    """Types text key by key, with Shift where the character needs it."""
    from Xlib import X, XK
    from Xlib.ext import xtest

    screen = x_display()
    shift = screen.keysym_to_keycode(XK.string_to_keysym("Shift_L"))
    names = {"/": "slash", ".": "period", "-": "minus", "_": "underscore", " ": "space"}
    for character in text:
        keysym = XK.string_to_keysym(names.get(character, character))
        code = screen.keysym_to_keycode(keysym)
        if not code:
            fail("no key types %r" % character)
        shifted = screen.keycode_to_keysym(code, 0) != keysym
        if shifted:
            xtest.fake_input(screen, X.KeyPress, shift)
        xtest.fake_input(screen, X.KeyPress, code)
        xtest.fake_input(screen, X.KeyRelease, code)
        if shifted:
            xtest.fake_input(screen, X.KeyRelease, shift)
    screen.sync()
    time.sleep(0.15)


def click(x, y):
    """A left click at a point of the screen."""
    from Xlib import X
    from Xlib.ext import xtest

    screen = x_display()
    xtest.fake_input(screen, X.MotionNotify, x=int(x), y=int(y))
    xtest.fake_input(screen, X.ButtonPress, 1)
    xtest.fake_input(screen, X.ButtonRelease, 1)
    screen.sync()
    time.sleep(0.15)


def state(node, which):
    try:
        return node.getState().contains(which)
    except Exception:
        return False


def focused(app):
    """The accessible object that has the keyboard focus, or None."""
    for node in descendants(app):
        if state(node, pyatspi.STATE_FOCUSED):
            return node
    return None


def describe(node):
    if node is None:
        return "nothing"
    try:
        return "%s %r" % (node.getRoleName(), node.name)
    except Exception:
        return "an object gone"


def same(a, b):
    """Whether two proxies stand for one accessible object."""
    try:
        return a is not None and b is not None and a.path == b.path
    except AttributeError:
        return a == b


def tab_to(app, target, backward=False, limit=40):
    """Presses Tab (or Shift+Tab) until the focus is on the target control."""
    for _ in range(limit):
        if same(focused(app), target):
            return
        keys("Shift_L", "Tab") if backward else keys("Tab")
    fail("Tab never reached %s; the focus is on %s" % (describe(target), describe(focused(app))))


def start(program, arguments, temp):
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", TEMP=temp,
                       QT_QPA_PLATFORM="xcb")
    process = subprocess.Popen([program] + arguments, env=environment)

    def started():
        if process.poll() is not None:
            fail("the program ended at start with exit code %d" % process.returncode)
        return application(process.pid)

    app = wait_for("the program on the accessibility bus", started)
    # Offline (as in CI) the connectivity warning comes first; online the window comes at once.
    warning_text = "You must be online to use this software accurately."
    first = wait_for("the connectivity warning or the main window", lambda: find(
        app, pyatspi.ROLE_LABEL, warning_text) or find(app, pyatspi.ROLE_FRAME, TITLE))
    if first.getRole() == pyatspi.ROLE_LABEL:
        press(wait_for("the warning's OK button",
                       lambda: find(app, pyatspi.ROLE_PUSH_BUTTON, "OK")))
    window = wait_for("the main window", lambda: find(app, pyatspi.ROLE_FRAME, TITLE))
    activate_window(TITLE)
    wait_for("the window to be active", lambda: state(window, pyatspi.STATE_ACTIVE))
    return process, app, window


def stop(process):
    close_window(TITLE)
    try:
        process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        fail("the program did not end when its window was closed")


def select_all(app):
    """The entry "Select All" of an open menu (its shortcut may follow its name)."""
    for node in descendants(app):
        try:
            if node.getRole() == pyatspi.ROLE_MENU_ITEM and node.name.startswith("Select All") \
                    and state(node, pyatspi.STATE_SHOWING):
                return node
        except Exception:
            continue
    return None


def red_run_starts(accessible):
    """Where each line's red runs start: F8 goes from one to the next."""
    red = red_offsets(accessible)
    text = text_of(accessible)
    ends = "\r\n\u2029"
    return sorted(offset for offset in red if offset < len(text) and text[offset] not in ends
                  and (offset - 1 not in red or text[offset - 1] in ends))


def caret(accessible):
    return accessible.queryText().caretOffset


def focus_stays_visible(app):
    node = wait_for("the focus on a control", lambda: focused(app), timeout=20)
    if not (state(node, pyatspi.STATE_SHOWING) and state(node, pyatspi.STATE_VISIBLE)):
        fail("the focus is on a control that is not shown: " + describe(node))
    return node


def samples_road(app, window):
    button = lambda name: wait_for(name, lambda: find(window, pyatspi.ROLE_PUSH_BUTTON, name))
    pane = lambda name: wait_for(name, lambda: find(window, pyatspi.ROLE_TEXT, name))
    full1, full2 = pane("Document 1, full text"), pane("Document 2, full text")
    list1 = pane("Document 1, lines missing from document 2")
    samples, compare = button("Load Sample/Example HTML"), button("Find Differences")

    # The samples, loaded from the keyboard.
    tab_to(app, samples)
    keys("space")
    wait_for("both samples in their panes",
             lambda: text_of(full1).strip() and text_of(full2).strip(), interval=0.5)
    time.sleep(1)
    print("focus after the load: " + describe(focus_stays_visible(app)), flush=True)

    # A shortcut works at once, and Escape closes what it opened.
    keys("Control_L", "r")
    rules = wait_for("the rules editor from Ctrl+R", lambda: next(
        (child for child in app if child is not None and child.name == "Rules"), None), timeout=20)
    keys("Escape")
    wait_for("Escape to close the rules editor", lambda: not state(rules, pyatspi.STATE_SHOWING)
             or not any(child is not None and child.name == "Rules" for child in app), timeout=20)
    print("Ctrl+R and Escape at once after the load", flush=True)
    # Xvfb has no window manager to give the keyboard back to the window when the editor closes.
    activate_window(TITLE)
    print("focus after the rules editor: " + describe(focus_stays_visible(app)), flush=True)

    # Find Differences from the keyboard.
    text1, text2 = text_of(full1), text_of(full2)
    tab_to(app, compare)
    keys("space")
    want = "\n".join(missing(lines(text1), lines(text2))) + "\n"
    wait_for("the list of differing lines", lambda: text_of(list1).replace("\r", "\n").replace(
        "\u2029", "\n") == want, timeout=60)
    starts = wait_for("red lines in document 1", lambda: red_run_starts(full1))
    print("red runs of document 1 start at %s" % starts, flush=True)

    # F8 from the top goes to the first red line, and on to the next.
    box = full1.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    click(box.x + 20, box.y + 10)
    wait_for("the pane to take the focus", lambda: state(full1, pyatspi.STATE_FOCUSED), timeout=20)
    keys("Control_L", "Home")
    wait_for("the caret at the top", lambda: caret(full1) == 0, timeout=10)
    ahead = [start for start in starts if start > 0][:2]
    for expected in ahead:
        keys("F8")
        wait_for("F8 to reach the red line at %d (caret at %d)" % (expected, caret(full1)),
                 lambda: caret(full1) == expected, timeout=10)
    print("F8 reached %s" % ahead, flush=True)

    # Tab leaves the pane without typing into it; Shift+Tab comes back.
    before = text_of(full1)
    keys("Tab")
    wait_for("Tab to leave the pane", lambda: not state(full1, pyatspi.STATE_FOCUSED)
             and focused(app) is not None, timeout=10)
    print("Tab went to " + describe(focus_stays_visible(app)), flush=True)
    keys("Shift_L", "Tab")
    wait_for("Shift+Tab to come back to the pane",
             lambda: state(full1, pyatspi.STATE_FOCUSED), timeout=10)
    if text_of(full1) != before:
        fail("Tab typed into the pane")

    # A typed letter is taken back by Ctrl+Z.
    keys("q")
    wait_for("the typed letter", lambda: len(text_of(full1)) == len(before) + 1, timeout=10)
    keys("Control_L", "z")
    wait_for("Ctrl+Z to take the letter back", lambda: text_of(full1) == before, timeout=10)
    print("Ctrl+Z took back a typed letter", flush=True)

    # Shift+F10 opens the pane's menu; Escape closes it and the pane keeps the focus.
    keys("Shift_L", "F10")
    entry = wait_for("the pane's menu from Shift+F10", lambda: select_all(app), timeout=20)
    print("menu entry: " + repr(entry.name), flush=True)
    keys("Escape")
    wait_for("the menu to close", lambda: not select_all(app), timeout=20)
    wait_for("the focus back in the pane",
             lambda: state(full1, pyatspi.STATE_FOCUSED), timeout=10)
    print("Shift+F10 opened the pane's menu", flush=True)
    return full1


def large_road(app, window, full1, path, rows):
    """A page large enough that the pane keeps it in its own store, loaded from the keyboard: the
    object that a screen reader held for the pane before tells the new text, and the places of
    its characters as the screen shows them."""
    tab_to(app, wait_for("Load HTML #1",
                         lambda: find(window, pyatspi.ROLE_PUSH_BUTTON, "Load HTML #1")))
    keys("space")
    dialog = wait_for("the open dialog", lambda: next(
        (child for child in app if child is not None and child.getRole() == pyatspi.ROLE_DIALOG),
        None), timeout=20)
    wait_for("the dialog's name field to have the keyboard", lambda: focused(app) is not None
             and focused(app).getRole() == pyatspi.ROLE_TEXT, timeout=20)
    type_text(path)
    keys("Return")
    wait_for("the dialog to close", lambda: not state(dialog, pyatspi.STATE_SHOWING)
             or not any(child is not None and child.getRole() == pyatspi.ROLE_DIALOG
                        for child in app), timeout=20)
    # The pane's object from before the load: the text grows into the store under it.
    wait_for("the large page in document 1",
             lambda: full1.queryText().characterCount > LARGE_ROWS * 10, interval=0.5)
    activate_window(TITLE)
    print("focus after the large load: " + describe(focus_stays_visible(app)), flush=True)
    text = text_of(full1)
    shown = [line for line in lines(text) if line]
    if shown != rows:
        fail("the pane's text over the bus is not the page's: %d rows, first %r" %
             (len(shown), shown[:3]))
    print("large text over the bus: %d characters, %d rows" % (len(text), len(shown)), flush=True)

    access = full1.queryText()
    pane = full1.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    starts = [0]
    for row in rows[:-1]:
        starts.append(starts[-1] + len(row) + 1)
    places = []
    for row in range(6):
        offset = starts[row] + 4
        x, y, width, height = access.getCharacterExtents(offset, pyatspi.DESKTOP_COORDS)
        if width <= 0 or height <= 0:
            fail("row %d: character %d has no box (%d,%d %dx%d)" % (row, offset, x, y, width,
                                                                   height))
        if not (pane.x <= x < pane.x + pane.width and pane.y <= y < pane.y + pane.height):
            fail("row %d: character %d is told outside the pane, at %d,%d" % (row, offset, x, y))
        places.append((x, y, width, height))
    # Each row one row's height below the one before it.
    step = places[1][1] - places[0][1]
    if step <= 0:
        fail("rows 0 and 1 are told at %d and %d" % (places[0][1], places[1][1]))
    for row, place in enumerate(places):
        if place[1] != places[0][1] + row * step:
            fail("row %d is told at y %d, not in its row (%d)" % (row, place[1],
                                                               places[0][1] + row * step))
    # The point in a character's box names that character, and a click there puts the caret
    # before it: the box is where the screen shows it.
    for row in (3, 1, 4):
        offset = starts[row] + 4
        x, y, width, height = places[row]
        found = access.getOffsetAtPoint(x + width // 2, y + height // 2, pyatspi.DESKTOP_COORDS)
        if found != offset:
            fail("row %d: the point in character %d's box names %d" % (row, offset, found))
        click(x + 1, y + height // 2)
        wait_for("the click on row %d to put the caret at %d (it is at %d)" %
                 (row, offset, caret(full1)), lambda: caret(full1) == offset, timeout=10)
    print("character boxes of rows 0-5 in their rows; clicks in them put the caret there",
          flush=True)


def main():
    if len(sys.argv) != 3:
        fail("usage: keyboard_road.py <vantorel> <artifact folder>")
    program, artifacts = sys.argv[1], sys.argv[2]
    os.makedirs(artifacts, exist_ok=True)
    temp = tempfile.mkdtemp(prefix="vantorel-keys-")
    process = None
    try:
        rows = ["row %d alpha beta" % row for row in range(LARGE_ROWS)]
        large = os.path.join(temp, "large.html")
        with open(large, "w", encoding="utf-8") as page:
            page.write("<!DOCTYPE html><html><body>\n")
            page.writelines("<div>%s</div>\n" % row for row in rows)
            page.write("</body></html>\n")

        process, app, window = start(program, [], temp)
        full1 = samples_road(app, window)
        large_road(app, window, full1, large, rows)
        stop(process)
    finally:
        if process is not None and process.poll() is None:
            process.kill()
            process.wait()
        shutil.rmtree(temp, ignore_errors=True)
    print("PASS: keyboard road", flush=True)


if __name__ == "__main__":
    main()
