#!/usr/bin/env python3
"""Reads each page of a list with Debian's headless Chromium once the page has been idle for a
second, and compares that text with the one our engine gave.

  chromium_idle_text.py --list FILE --ours FOLDER --out FOLDER [--chromium PATH]

The list holds one page a line (a path or an address; blank lines and '#' lines are skipped), as
bench_page_text_determinism reads it; FOLDER of ours holds NNN.txt for page NNN (1-based), as
bench_page_text_determinism --out writes them. Chromium's texts go to the out folder as NNN.txt.

One Chromium process (the flags of bench_page_to_text: headless, fresh profile, 177x77 window,
the size of the program's browser) is driven through its DevTools protocol over a pipe, so
nothing listens on the network. For each page a new tab opens at 177x77, navigates, waits for
the load event, then for the page to be idle: no request in flight (the "networkIdle" lifecycle
event) and no change to the DOM for one second, watched by a MutationObserver in an isolated
world that the page cannot see. The text is document.body.innerText read in that world. A page
that never goes idle is read at a bound of 15 s after its load event, and is named.

Before comparing, both texts have their line ends normalised: CR LF and a lone CR become LF.
Nothing else is changed. The count of equal pages is printed, then each other page with the
number of lines found in one text only.
"""
import argparse
import difflib
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import time
from urllib.parse import quote

IDLE_MS = 1000
IDLE_BOUND_S = 15.0
LOAD_BOUND_S = 30.0
VIEW = (177, 77)

WATCH_SCRIPT = r"""
(function () {
  if (window.__idleWatch) return true;
  window.__idleWatch = { last: performance.now() };
  new MutationObserver(function () { window.__idleWatch.last = performance.now(); })
    .observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
  return true;
})()
"""
QUIET_SCRIPT = "performance.now() - window.__idleWatch.last"
TEXT_SCRIPT = "document.body ? String(document.body.innerText) : null"


class Browser:
    def __init__(self, chromium, profile):
        to_child_r, self._to_child = os.pipe()
        self._from_child, from_child_w = os.pipe()

        def pipes():
            # Chromium reads commands from descriptor 3 and writes to 4; high copies first, as
            # the pipes may themselves sit on 3 or 4.
            read_end = os.dup(to_child_r) + 100
            os.dup2(to_child_r, read_end)
            write_end = read_end + 1
            os.dup2(from_child_w, write_end)
            os.dup2(read_end, 3)
            os.dup2(write_end, 4)

        arguments = [chromium, "--headless", "--no-sandbox", "--disable-gpu",
                     "--user-data-dir=" + profile, "--no-first-run",
                     "--no-default-browser-check", "--disable-background-networking",
                     "--disable-component-update", "--disable-default-apps",
                     "--disable-extensions", "--disable-sync", "--metrics-recording-only",
                     "--mute-audio", "--window-size=%d,%d" % VIEW,
                     "--remote-debugging-pipe", "about:blank"]
        self.process = subprocess.Popen(arguments, preexec_fn=pipes, pass_fds=(3, 4),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        close_fds=True)
        os.close(to_child_r)
        os.close(from_child_w)
        self._buffer = b""
        self._next = 0
        self.events = []

    def _read_message(self, deadline):
        while b"\0" not in self._buffer:
            import select
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no message from chromium")
            ready, _, _ = select.select([self._from_child], [], [], left)
            if ready:
                chunk = os.read(self._from_child, 1 << 20)
                if not chunk:
                    raise EOFError("chromium closed its pipe")
                self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def send(self, method, params=None, session=None, bound=30.0):
        self._next += 1
        message = {"id": self._next, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self._to_child, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + bound
        while True:
            answer = self._read_message(deadline)
            if answer.get("id") == self._next:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})
            self.events.append(answer)

    def wait_event(self, predicate, bound):
        deadline = time.monotonic() + bound
        while True:
            for i, event in enumerate(self.events):
                if predicate(event):
                    del self.events[: i + 1]
                    return event
            self.events.clear()
            try:
                self.events.append(self._read_message(deadline))
            except TimeoutError:
                return None

    def close(self):
        try:
            self.send("Browser.close", bound=5)
        except Exception:
            pass
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def page_url(page):
    return "file://" + quote(page) if page.startswith("/") else page


def read_idle_text(browser, page):
    target = browser.send("Target.createTarget",
                          {"url": "about:blank"})["targetId"]
    session = browser.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
    note = ""
    try:
        browser.send("Emulation.setDeviceMetricsOverride",
                     {"width": VIEW[0], "height": VIEW[1], "deviceScaleFactor": 1,
                      "mobile": False}, session)
        browser.send("Page.enable", session=session)
        browser.send("Page.setLifecycleEventsEnabled", {"enabled": True}, session)
        browser.events.clear()
        frame = browser.send("Page.navigate", {"url": page_url(page)}, session)["frameId"]
        mine = lambda e: e.get("sessionId") == session
        loaded = browser.wait_event(lambda e: mine(e) and e.get("method") == "Page.loadEventFired",
                                    LOAD_BOUND_S)
        if loaded is None:
            note = "no load event within %.0f s" % LOAD_BOUND_S
        world = browser.send("Page.createIsolatedWorld",
                             {"frameId": frame, "worldName": "idle-watch"}, session)
        context = world["executionContextId"]

        def evaluate(expression):
            result = browser.send("Runtime.evaluate",
                                  {"expression": expression, "contextId": context,
                                   "returnByValue": True}, session)
            return result.get("result", {}).get("value")

        evaluate(WATCH_SCRIPT)
        start = time.monotonic()
        network_idle = browser.wait_event(
            lambda e: mine(e) and e.get("method") == "Page.lifecycleEvent"
            and e["params"].get("name") == "networkIdle" and e["params"].get("frameId") == frame,
            IDLE_BOUND_S)
        if network_idle is None:
            note = note or "requests still in flight at the bound"
        while time.monotonic() - start < IDLE_BOUND_S:
            quiet = evaluate(QUIET_SCRIPT) or 0
            if quiet >= IDLE_MS:
                break
            time.sleep(min(0.25, (IDLE_MS - quiet) / 1000 + 0.01))
        else:
            note = note or "DOM still changing at the bound"
        return evaluate(TEXT_SCRIPT), note
    finally:
        browser.send("Target.closeTarget", {"targetId": target})


def normalise(text):
    return text.replace("\r\n", "\n").replace("\r", "\n")


def read_list(path):
    lines = pathlib.Path(path).read_text(encoding="utf-8").splitlines()
    return [line.strip() for line in lines if line.strip() and not line.strip().startswith("#")]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", required=True)
    parser.add_argument("--ours", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--chromium", default="chromium")
    options = parser.parse_args()
    pages = read_list(options.list)
    out = pathlib.Path(options.out)
    out.mkdir(parents=True, exist_ok=True)

    equal = 0
    different = []
    with tempfile.TemporaryDirectory() as profile:
        browser = Browser(options.chromium, profile)
        try:
            browser.send("Target.setDiscoverTargets", {"discover": False})
            for index, page in enumerate(pages, 1):
                name = "%03d.txt" % index
                try:
                    text, note = read_idle_text(browser, page)
                except Exception as error:  # a page that breaks the protocol is named, not fatal
                    text, note = None, "chromium: %s" % error
                text = "" if text is None else text
                (out / name).write_text(text, encoding="utf-8")
                ours_path = pathlib.Path(options.ours) / name
                ours = ours_path.read_text(encoding="utf-8") if ours_path.exists() else None
                if ours is None:
                    verdict = "no text of ours (%s missing)" % ours_path
                    different.append((index, page, verdict))
                elif normalise(ours) == normalise(text):
                    equal += 1
                    verdict = "equal"
                else:
                    a = normalise(ours or "").split("\n")
                    b = normalise(text).split("\n")
                    diff = list(difflib.unified_diff(a, b, lineterm="", n=0))
                    only_ours = sum(1 for d in diff if d.startswith("-") and not d.startswith("---"))
                    only_chromium = sum(1 for d in diff if d.startswith("+") and not d.startswith("+++"))
                    verdict = "differs: %d lines only ours, %d only Chromium's" % (only_ours, only_chromium)
                    different.append((index, page, verdict))
                print("%3d  %-50s %s%s" % (index, verdict, page, ("  (%s)" % note) if note else ""),
                      flush=True)
        finally:
            browser.close()

    print("\npages whose text equals Chromium's innerText after one idle second"
          " (line ends normalised: CR LF and CR to LF): %d of %d" % (equal, len(pages)))
    for index, page, verdict in different:
        print("  %3d %s: %s" % (index, page, verdict))
    return 0


if __name__ == "__main__":
    sys.exit(main())
