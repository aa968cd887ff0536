#!/usr/bin/python3
"""Asks a top-level X11 window to close, as a window manager's close button does (WM_DELETE_WINDOW).

Usage: close_window.py TITLE
Waits up to ten seconds for a shown window of that title and asks it to close, printing "sent" at
once. A program may put a new window in the place of the one asked (Qt does so when a view that
draws with OpenGL first appears in it): the new one is asked again, with "sent" printed again.
Exits with 0 once no window of the title has been shown for a second (Qt leaves none shown for a
moment while it puts a new one in place), or ten seconds after the last request; 1 when no such
window appeared.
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


def ask_to_close(screen, window):
    delete = screen.intern_atom("WM_DELETE_WINDOW")
    protocols = screen.intern_atom("WM_PROTOCOLS")
    window.send_event(protocol.event.ClientMessage(
        window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0])))
    screen.flush()
    print("sent", flush=True)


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
    ask_to_close(screen, window)
    deadline = time.monotonic() + 10
    last_shown = time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.05)
        shown = find(screen, title)
        if shown is None:
            if time.monotonic() - last_shown >= 1:
                return 0
            continue
        last_shown = time.monotonic()
        if shown.id != window.id:
            window = shown
            ask_to_close(screen, window)
            deadline = time.monotonic() + 10
    return 0


if __name__ == "__main__":
    sys.exit(main())
