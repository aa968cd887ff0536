#!/usr/bin/python3
"""A minimal X11 clipboard manager for the tests: owns the CLIPBOARD_MANAGER selection and, when a
program asks it to SAVE_TARGETS, takes the clipboard's text from that program and answers.

Usage: clipboard_manager.py save|silent
  save    fetch the text (UTF8_STRING), print "SAVED <json string>", then tell the program done
  silent  print "ASKED" and never answer, as a hung manager would
Prints "READY" once it owns the selection. Runs until it is ended.
"""
import json
import sys

from Xlib import X, display
from Xlib.protocol import event


def main():
    mode = sys.argv[1]
    d = display.Display()
    window = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    manager = d.intern_atom("CLIPBOARD_MANAGER")
    save_targets = d.intern_atom("SAVE_TARGETS")
    clipboard = d.intern_atom("CLIPBOARD")
    utf8 = d.intern_atom("UTF8_STRING")
    held = d.intern_atom("HELD_TEXT")
    window.set_selection_owner(manager, X.CurrentTime)
    d.sync()
    if d.get_selection_owner(manager) != window:
        sys.exit("could not own CLIPBOARD_MANAGER")
    print("READY", flush=True)
    while True:
        request = d.next_event()
        if request.type != X.SelectionRequest or request.selection != manager:
            continue
        if request.target != save_targets:
            continue
        print("ASKED", flush=True)
        if mode == "silent":
            continue
        window.convert_selection(clipboard, utf8, held, X.CurrentTime)
        d.flush()
        while True:
            notice = d.next_event()
            if notice.type == X.SelectionNotify and notice.requestor == window:
                break
        text = ""
        if notice.property != X.NONE:
            value = window.get_full_property(held, X.AnyPropertyType)
            text = value.value.decode("utf-8") if value else ""
        print("SAVED " + json.dumps(text), flush=True)
        reply = event.SelectionNotify(time=request.time, requestor=request.requestor,
                                      selection=request.selection, target=request.target,
                                      property=request.property)
        request.requestor.send_event(reply)
        d.flush()


if __name__ == "__main__":
    main()
