#!/usr/bin/python3
"""Asks a top-level X11 window to close, as a window manager's close button does (WM_DELETE_WINDOW).

Usage: close_window.py TITLE
Waits up to ten seconds for a shown window of that title; exits with 0 once the request is sent, 1 when
no such window appeared.
"""
import sys
import time

from Xlib import X, display, protocol


def find(screen, title):
    """The window of that title that is shown: a program has hidden windows of its name too."""
    pending = [screen.screen().root]
    while pending:
        window = pending.pop()
        try:
            if window.get_wm_name() == title \
                    and window.get_attributes().map_state == X.IsViewable:
                return window
            pending.extend(window.query_tree().children)
        except Exception:
            continue
    return None


def main():
    title = sys.argv[1]
    screen = display.Display()
    deadline = time.monotonic() + 10
    window = find(screen, title)
    while window is None and time.monotonic() < deadline:
        time.sleep(0.05)
        window = find(screen, title)
    if window is None:
        return 1
    delete = screen.intern_atom("WM_DELETE_WINDOW")
    protocols = screen.intern_atom("WM_PROTOCOLS")
    window.send_event(protocol.event.ClientMessage(
        window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0])))
    screen.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
