#!/usr/bin/python3
"""Drives the real vantorel executable as a user would and checks what a screen reader sees.

Starts the program under the caller's X server and session bus, dismisses the connectivity warning,
presses "Load Sample/Example HTML", "Find Differences" and "Display Just Lines with Differences"
through the accessibility bus, then checks the window's size and caption, the lists of differing
lines, the red runs of the full texts, the explanation of a red line (its tool tip, the pane's
description, and "Why is this line different?" chosen from the pane's edit menu over the
accessibility bus), and saves screenshots. Last it types an address with markup into "Load Site #1"
and reads the input box's prompt and the one plain message that quotes the address (as plain text).

Usage: main_road.py <vantorel executable> <artifact folder>
Run it under xvfb-run and dbus-run-session (see run_main_road.sh).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi

TIMEOUT_S = 120.0
RED = "255,0,0"
WHY = "Why is this line different?"


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def wait_for(what, probe, timeout=TIMEOUT_S, interval=0.2):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            value = probe()
        except Exception:  # the tree changes under us while the program works
            value = None
        if value:
            return value
        time.sleep(interval)
    fail("timed out waiting for " + what)


def descendants(accessible):
    stack = [accessible]
    while stack:
        node = stack.pop()
        yield node
        try:
            stack.extend(child for child in node if child is not None)
        except Exception:
            continue


def find(root, role, name=None):
    for node in descendants(root):
        try:
            if node.getRole() == role and (name is None or node.name == name):
                return node
        except Exception:
            continue
    return None


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def press(button):
    action = button.queryAction()
    for index in range(action.nActions):
        if action.getName(index) in ("press", "click", "Press"):
            action.doAction(index)
            return
    action.doAction(0)


def text_of(accessible):
    text = accessible.queryText()
    return text.getText(0, text.characterCount)


def red_offsets(accessible):
    """The character offsets of a pane that are shown in red."""
    text = accessible.queryText()
    red = set()
    offset = 0
    while offset < text.characterCount:
        attributes, start, end = text.getAttributeRun(offset, False)
        if end <= offset:
            end = offset + 1
        if any(a.replace(" ", "") == "fg-color:" + RED for a in attributes):
            red.update(range(start, end))
        offset = end
    return red


def lines(text):
    """The pane's lines as the comparison cuts them: at every line end, an empty text has none."""
    if text == "":
        return []
    return text.replace("\r\n", "\n").replace("\r", "\n").replace("\u2029", "\n").split("\n")


def missing(source, other):
    present = set(other)
    return [line for line in source if line not in present]


def x_window(screen, title):
    pending = [screen.screen().root]
    while pending:
        window = pending.pop()
        if window.get_wm_name() == title:
            return window
        pending.extend(window.query_tree().children)
    fail("no window titled " + title)


def screenshot_window(title, path):
    from Xlib import display

    screen = display.Display()
    window = x_window(screen, title)
    time.sleep(0.5)  # let the last repaint reach the screen
    subprocess.run(["import", "-window", hex(window.id), path], check=True)
    print("screenshot: " + path, flush=True)


def move_pointer(x, y):
    """Moves the X pointer, as a user's mouse does."""
    from Xlib import X, display
    from Xlib.ext import xtest

    screen = display.Display()
    xtest.fake_input(screen, X.MotionNotify, x=int(x), y=int(y))
    screen.sync()


def press_key(name):
    """Presses and releases a key, as a user's keyboard does."""
    from Xlib import X, XK, display
    from Xlib.ext import xtest

    screen = display.Display()
    code = screen.keysym_to_keycode(XK.string_to_keysym(name))
    xtest.fake_input(screen, X.KeyPress, code)
    xtest.fake_input(screen, X.KeyRelease, code)
    screen.sync()


def screenshot_area(left, top, width, height, path):
    time.sleep(0.5)  # let the last repaint reach the screen
    subprocess.run(["import", "-window", "root", "-crop",
                    "%dx%d+%d+%d" % (width, height, left, top), path], check=True)
    print("screenshot: " + path, flush=True)


def activate_window(title):
    """Gives the window the keyboard focus, as a window manager does for the window clicked: tool
    tips show in the active window only."""
    from Xlib import X, display

    screen = display.Display()
    x_window(screen, title).set_input_focus(X.RevertToParent, X.CurrentTime)
    screen.sync()


def tool_tip_window():
    """The place and size of the tool tip on the screen, or None when none is shown."""
    from Xlib import X, display

    screen = display.Display()
    kind = screen.intern_atom("_NET_WM_WINDOW_TYPE")
    tip = screen.intern_atom("_NET_WM_WINDOW_TYPE_TOOLTIP")
    for window in screen.screen().root.query_tree().children:
        try:
            types = window.get_full_property(kind, X.AnyPropertyType)
            if types and tip in types.value and \
                    window.get_attributes().map_state == X.IsViewable:
                shape = window.get_geometry()
                return (shape.x, shape.y, shape.width, shape.height)
        except Exception:
            continue
    return None


def hover_red_line(app, window, pane, source, other, artifacts):
    """Runs "Find Differences" once more, now that every load has ended (a change of a pane after
    a run withdraws its explanations), and checks the counts on the button. Then checks that a
    screen reader gets the explanation of the first missing line as the pane's description when
    the cursor stands on it, rests the pointer on the lines from the top until a tool tip shows,
    and photographs the window with the tip."""
    button = find(window, pyatspi.ROLE_PUSH_BUTTON, "Find Differences")
    press(button)
    counts = "Last run: %d lines of document 1 are not in document 2; " \
        "%d lines of document 2 are not in document 1." % (len(missing(lines(source), lines(other))),
                                                           len(missing(lines(other), lines(source))))
    wait_for("the counts of the run on the button", lambda: counts in button.description)
    time.sleep(1)

    gone = set(missing(lines(source), lines(other)))
    offset = 0
    for line in lines(source):
        if line in gone and line.strip():
            break
        offset += len(line) + 1
    pane.queryText().setCaretOffset(offset)
    wait_for("the explanation as the pane's description",
             lambda: pane.description.startswith("Not in document 2.\n"))
    print("description: " + pane.description.replace("\n", " | "), flush=True)

    activate_window("Vantorel")
    wait_for("the window to be active", lambda: window.getState().contains(pyatspi.STATE_ACTIVE))
    box = pane.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    shown = None
    for y in range(box.y + 6, box.y + box.height - 6, 6):
        move_pointer(box.x + 40, y)
        move_pointer(box.x + 41, y)
        deadline = time.monotonic() + 2.0
        while shown is None and time.monotonic() < deadline:
            shown = tool_tip_window()
            time.sleep(0.1)
        if shown:
            break
    if shown is None:
        fail("no tool tip over the red lines of document 1")
    frame = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    left, top = min(frame.x, shown[0]), min(frame.y, shown[1])
    right = max(frame.x + frame.width, shown[0] + shown[2])
    bottom = max(frame.y + frame.height, shown[1] + shown[3])
    screenshot_area(left, top, right - left, bottom - top,
                    os.path.join(artifacts, "explanation-tooltip.png"))
    move_pointer(0, 0)


def why_from_the_menu(app, window, pane):
    """Opens the pane's edit menu with the keyboard, as a screen reader's user does, finds "Why is
    this line different?" in it over the accessibility bus by its name and chooses it there: the
    menu closes and the explanation of the line under the text cursor shows."""
    activate_window("Vantorel")
    wait_for("the window to be active", lambda: window.getState().contains(pyatspi.STATE_ACTIVE))
    pane.queryComponent().grabFocus()
    wait_for("the pane to have the focus",
             lambda: pane.getState().contains(pyatspi.STATE_FOCUSED), timeout=20)
    press_key("Menu")
    entry = wait_for("the menu entry " + repr(WHY) + " on the accessibility bus",
                     lambda: find(app, pyatspi.ROLE_MENU_ITEM, WHY), timeout=20)
    if not entry.getState().contains(pyatspi.STATE_ENABLED):
        fail("the menu entry %r is disabled on a red line" % WHY)
    press(entry)
    wait_for("the menu to close", lambda: not find(app, pyatspi.ROLE_MENU_ITEM, WHY), timeout=20)
    wait_for("the explanation's tool tip", tool_tip_window, timeout=20)
    if not pane.description.startswith("Not in document 2.\n"):
        fail("the pane's description is not the explanation: %r" % pane.description)
    print("menu entry: " + WHY, flush=True)
    press_key("Escape")


def close_window(title):
    """Asks the window to close, as a window manager's close button does."""
    from Xlib import X, display, protocol

    screen = display.Display()
    window = x_window(screen, title)
    delete = screen.intern_atom("WM_DELETE_WINDOW")
    protocols = screen.intern_atom("WM_PROTOCOLS")
    event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                         data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event)
    screen.flush()


def find_label(root, starts_with):
    for node in descendants(root):
        try:
            if node.getRole() == pyatspi.ROLE_LABEL and node.name.startswith(starts_with):
                return node
        except Exception:
            continue
    return None


def press_ok(box):
    press(wait_for("the OK button", lambda: find(box, pyatspi.ROLE_PUSH_BUTTON, "OK")))


def load_site_with_bad_address(app, load_site, artifacts):
    """Real message and input boxes show their text as it is, markup included; an address that
    cannot be opened is one plain message that quotes it, not the error report."""
    press(load_site)
    prompt = wait_for("the input box's prompt",
                      lambda: find(app, pyatspi.ROLE_LABEL, "Enter URL to .htm file:"))
    box = prompt.parent
    field = wait_for("the address field", lambda: find(box, pyatspi.ROLE_TEXT))
    typed = "http://[::1<b>bold</b>"
    field.queryEditableText().setTextContents(typed)
    wait_for("the typed address", lambda: text_of(field) == typed)
    print("input box prompt: " + prompt.name, flush=True)
    press_ok(box)

    quoted = 'Cannot open "%s"' % typed
    message = wait_for("the message", lambda: find_label(app, "Cannot open"))
    shown = message.name
    print("message: " + repr(shown), flush=True)
    if not shown.startswith(quoted):
        fail("the message does not quote the address as typed: %r" % shown)
    if "at line" in shown or "screenshot" in shown:
        fail("an address that cannot be opened got the error report: %r" % shown)
    press_ok(message.parent)
    wait_for("the message to close", lambda: not find_label(app, "Cannot open"))
    # The one message: no "File not found" after it.
    time.sleep(0.5)
    if find(app, pyatspi.ROLE_LABEL, "File not found"):
        fail("a second message, \"File not found\", followed the first")


def main():
    if len(sys.argv) != 3:
        fail("usage: main_road.py <vantorel> <artifact folder>")
    program, artifacts = sys.argv[1], sys.argv[2]
    os.makedirs(artifacts, exist_ok=True)
    temp = tempfile.mkdtemp(prefix="vantorel-e2e-")
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", TEMP=temp,
                       QT_QPA_PLATFORM="xcb")
    process = subprocess.Popen([program], env=environment)
    try:
        run(process, artifacts)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        shutil.rmtree(temp, ignore_errors=True)
    print("PASS: main road", flush=True)


def run(process, artifacts):
    def started():
        if process.poll() is not None:
            fail("the program ended at start with exit code %d" % process.returncode)
        return application(process.pid)

    app = wait_for("the program on the accessibility bus", started)

    # Offline (as in CI) the connectivity warning comes first, before the main window; a machine
    # that is online goes straight to the window.
    warning_text = "You must be online to use this software accurately."
    first = wait_for("the connectivity warning or the main window", lambda: find(
        app, pyatspi.ROLE_LABEL, warning_text) or find(app, pyatspi.ROLE_FRAME, "Vantorel"))
    if first.getRole() == pyatspi.ROLE_LABEL:
        if find(app, pyatspi.ROLE_FRAME, "Vantorel"):
            fail("the main window was shown before the connectivity warning was closed")
        ok = wait_for("the warning's OK button",
                      lambda: find(app, pyatspi.ROLE_PUSH_BUTTON, "OK"))
        press(ok)
        print("dismissed: " + warning_text, flush=True)

    window = wait_for("the main window", lambda: find(app, pyatspi.ROLE_FRAME, "Vantorel"))
    # The client area is 536x606 as laid out; the menu bar above it and the state line below it
    # add to the window's height.
    extents = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    menu_bar = wait_for("the menu bar", lambda: find(window, pyatspi.ROLE_MENU_BAR))
    state_line = wait_for("the state line", lambda: find(window, pyatspi.ROLE_STATUS_BAR))
    bar = menu_bar.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    state = state_line.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if extents.width != 536 or extents.height != bar.height + 606 + state.height:
        fail("window size %dx%d, expected 536x%d (606 and the bars)"
             % (extents.width, extents.height, bar.height + 606 + state.height))
    if bar.y != extents.y or state.y != extents.y + bar.height + 606:
        fail("the bars are not just above and below the client area")
    if not find_label(state_line, "Not compared yet"):
        fail("the state line does not say that nothing was compared yet")

    button = lambda name: wait_for(name, lambda: find(window, pyatspi.ROLE_PUSH_BUTTON, name))
    pane = lambda name: wait_for(name, lambda: find(window, pyatspi.ROLE_TEXT, name))
    full1, full2 = pane("Document 1, full text"), pane("Document 2, full text")
    list1 = pane("Document 1, lines missing from document 2")
    list2 = pane("Document 2, lines missing from document 1")

    press(button("Load Sample/Example HTML"))
    wait_for("both samples in their panes",
             lambda: text_of(full1).strip() and text_of(full2).strip(), interval=0.5)
    text1, text2 = text_of(full1), text_of(full2)

    press(button("Find Differences"))
    expected1 = missing(lines(text1), lines(text2))
    expected2 = missing(lines(text2), lines(text1))
    if not expected1 or not expected2:
        fail("the samples should differ in both directions")
    want1 = "\n".join(expected1) + "\n"
    want2 = "\n".join(expected2) + "\n"
    normal = lambda s: s.replace("\r", "\n").replace("\u2029", "\n")
    wait_for("the lists of differing lines",
             lambda: normal(text_of(list1)) == want1 and normal(text_of(list2)) == want2)
    counts = "Differences: %d line%s in #1, %d in #2" % (
        len(expected1), "" if len(expected1) == 1 else "s", len(expected2))
    wait_for("the counts on the state line", lambda: find_label(state_line, counts))
    print("state line: " + counts, flush=True)

    # Every character of a missing line (and the line end after it) is red; nothing else is.
    for name, accessible, source, other in (("document 1", full1, text1, text2),
                                            ("document 2", full2, text2, text1)):
        red = red_offsets(accessible)
        gone = set(missing(lines(source), lines(other)))
        offset = 0
        for line in lines(source):
            end = offset + len(line)
            shown_red = all(i in red for i in range(offset, end))
            if line in gone and line and not shown_red:
                fail("%s: missing line %r is not red" % (name, line))
            if line not in gone and any(i in red for i in range(offset, end)):
                # A present line may still end with a missing line's text; accept only that.
                if not any(line.endswith(g) and g for g in gone):
                    fail("%s: present line %r has red characters" % (name, line))
            offset = end + 1

    screenshot_window("Vantorel", os.path.join(artifacts, "full-texts.png"))

    # Resting the pointer on a red line tells why it is red, and so does the pane's edit menu.
    hover_red_line(app, window, full1, text1, text2, artifacts)
    why_from_the_menu(app, window, full1)

    option2 = wait_for("the second display option", lambda: find(
        window, pyatspi.ROLE_RADIO_BUTTON, "Display Just Lines with Differences"))
    press(option2)
    wait_for("the lists to be shown", lambda: list1.getState().contains(pyatspi.STATE_SHOWING)
             and not full1.getState().contains(pyatspi.STATE_SHOWING))

    screenshot_window("Vantorel", os.path.join(artifacts, "differing-lines.png"))

    load_site_with_bad_address(app, button("Load Site #1"), artifacts)

    # Closing the window ends the program at once, nothing asked.
    close_window("Vantorel")
    try:
        process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        fail("the program did not end when its window was closed")


if __name__ == "__main__":
    main()
