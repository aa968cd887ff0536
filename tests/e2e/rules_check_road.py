#!/usr/bin/python3
"""The rules editor's check as a screen reader meets it, in the real program.

Starts the program with rules kept by an earlier run, one of them with a selector that no page can
use: the window says so in one message and keeps the others. Then it opens the editor with Ctrl+R,
types a broken selector and reads, over the accessibility bus, the check's line (its description)
and the change events that tell of it; Apply stays disabled.

Usage: rules_check_road.py <vantorel executable> <artifact folder>
Run it under Xvfb and dbus-run-session (see run_main_road.sh).
"""

import os
import subprocess
import sys
import tempfile
import threading
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from main_road import application, descendants, fail, find, wait_for  # noqa: E402

BROKEN = "Line 2, character 9: The CSS selector nav[ is not valid, so no page could be read with it."
TYPED = "only ##"
TYPED_PROBLEM = "Line 1, character 6: The CSS selector ## is not valid, so no page could be read with it."


def alert_texts(alert):
    return [node.name for node in descendants(alert) if node.getRole() == pyatspi.ROLE_LABEL]


def close_alert(app, containing):
    """Presses the button of the alert whose text holds `containing`; returns its texts."""
    def alert():
        for window in app:
            if window.getRole() == pyatspi.ROLE_ALERT and any(
                    containing in text for text in alert_texts(window)):
                return window
        return None
    box = wait_for("a message holding " + repr(containing), alert)
    texts = alert_texts(box)
    find(box, pyatspi.ROLE_PUSH_BUTTON).queryAction().doAction(0)
    wait_for("the message to close", lambda: alert() is None)
    return texts


def run(process):
    app = wait_for("the program on the accessibility bus", lambda: application(process.pid))
    told = close_alert(app, "nav[")
    if not any(BROKEN in text for text in told):
        fail("the message about the kept rules does not name the broken one: %r" % told)
    close_alert(app, "online")
    frame = wait_for("the window", lambda: find(app, pyatspi.ROLE_FRAME, "Vantorel"))

    # Without a window manager the keyboard goes to the window under the pointer.
    box = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(box.x + box.width // 2, box.y + 10, "abs")
    pyatspi.Registry.generateMouseEvent(box.x + box.width // 2, box.y + 10, "b1c")
    time.sleep(0.5)
    control_l, r = 37, 27
    pyatspi.Registry.generateKeyboardEvent(control_l, None, pyatspi.KEY_PRESS)
    pyatspi.Registry.generateKeyboardEvent(r, None, pyatspi.KEY_PRESSRELEASE)
    pyatspi.Registry.generateKeyboardEvent(control_l, None, pyatspi.KEY_RELEASE)
    text = wait_for("the rules text", lambda: find(app, pyatspi.ROLE_TEXT, "Rules, one a line"))
    check = wait_for("the check's line", lambda: find(app, pyatspi.ROLE_LABEL, "Check of the rules"))
    wait_for("the kept rules' problem on the check's line", lambda: check.description == BROKEN)

    events = []
    pyatspi.Registry.registerEventListener(
        lambda event: events.append((event.source.name, event.source.description)),
        "object:property-change:accessible-description")

    def type_rules():
        text.queryEditableText().setTextContents("")
        time.sleep(0.5)
        for character in TYPED:
            pyatspi.Registry.generateKeyboardEvent(0, character, pyatspi.KEY_STRING)
            time.sleep(0.05)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and check.description != TYPED_PROBLEM:
            time.sleep(0.2)
        pyatspi.Registry.stop()

    threading.Thread(target=type_rules, daemon=True).start()
    pyatspi.Registry.start()

    if check.description != TYPED_PROBLEM:
        fail("the check's line reads %r over the accessibility bus" % check.description)
    if ("Check of the rules", TYPED_PROBLEM) not in events:
        fail("no description change told the problem: %r" % events)
    if ("Rules, one a line", TYPED_PROBLEM) not in events:
        fail("the text being typed did not tell the problem: %r" % events)
    if any(description.startswith("All good") for _, description in events):
        fail("a broken selector was called good on the way: %r" % events)
    dialog = wait_for("the rules editor", lambda: find(app, pyatspi.ROLE_DIALOG, "Rules"))
    apply = find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Apply")
    if apply is None or apply.getState().contains(pyatspi.STATE_ENABLED):
        fail("Apply is not disabled for a broken selector")
    print("PASS: the rules check is read over the accessibility bus", flush=True)


def main():
    if len(sys.argv) != 3:
        fail("usage: rules_check_road.py <vantorel> <artifact folder>")
    program = sys.argv[1]
    config = tempfile.mkdtemp(prefix="vantorel-e2e-config-")
    os.makedirs(os.path.join(config, "vantorel"))
    with open(os.path.join(config, "vantorel", "vantorel.conf"), "w") as settings:
        settings.write('[rules]\ntext="# kept\\nwithout nav[\\nignore-case"\n')
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                       XDG_CONFIG_HOME=config, TEMP=tempfile.mkdtemp(prefix="vantorel-e2e-"))
    # The accessibility bus is up before the program looks for it.
    pyatspi.Registry.getDesktop(0).childCount
    process = subprocess.Popen([program], env=environment)
    try:
        run(process)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


if __name__ == "__main__":
    main()
