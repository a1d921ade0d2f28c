"""Helpers for the window tests: a real window manager (openbox) for focus, stacking, frames
and hints, and readers of what the X server says about a window."""

import subprocess
import time
import unittest

from plova_harness import wait_until, x_window_info


class WindowManager:
    """openbox on the test's display, for as long as the test class runs."""

    def __init__(self):
        self.process = None

    def start(self):
        # openbox now and then gives up at start on a freshly made display; a second try works.
        for attempt in range(3):
            self.process = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                                            stderr=subprocess.PIPE, text=True)
            try:
                wait_until(self._running, timeout=15, what="openbox")
                return self
            except AssertionError:
                self.stop()
                if attempt == 2:
                    raise

    def _running(self):
        if self.process.poll() is not None:
            raise AssertionError("openbox exited: " + self.process.stderr.read())
        return "window id" in x_prop("-root", "_NET_SUPPORTING_WM_CHECK")

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)
        self.process = None


class WindowManagerTestCase(unittest.TestCase):
    """Tests that run with openbox managing the display."""

    @classmethod
    def setUpClass(cls):
        cls.wm = WindowManager().start()

    @classmethod
    def tearDownClass(cls):
        cls.wm.stop()


def x_prop(*args):
    return subprocess.run(["xprop", *args], capture_output=True, text=True).stdout


def net_wm_state(xid):
    """The _NET_WM_STATE atoms of a window, without the prefix: {"ABOVE", "STICKY", ...}."""
    text = x_prop("-id", str(xid), "_NET_WM_STATE")
    _, _, atoms = text.partition("=")
    return {a.strip().replace("_NET_WM_STATE_", "") for a in atoms.split(",") if a.strip()}


def is_urgent(xid):
    return "urgency hint bit is set" in x_prop("-id", str(xid), "WM_HINTS")


def cardinals(xid, name):
    text = x_prop("-id", str(xid), name)
    _, _, values = text.partition("=")
    return [int(v) for v in values.split(",") if v.strip()]


def frame_extents(xid):
    """(left, right, top, bottom) of the window manager's frame."""
    values = cardinals(xid, "_NET_FRAME_EXTENTS")
    return tuple(values) if len(values) == 4 else (0, 0, 0, 0)


def outer_frame(xid):
    """The frame's rectangle on the screen, as the user sees the window."""
    info = x_window_info(xid)
    left, right, top, bottom = frame_extents(xid)
    return {"x": info["x"] - left, "y": info["y"] - top, "width": info["width"] + left + right,
            "height": info["height"] + top + bottom, "inner_width": info["width"],
            "inner_height": info["height"], "viewable": info["viewable"]}


def active_window():
    values = x_prop("-root", "_NET_ACTIVE_WINDOW").split("#")
    return int(values[1].split(",")[0], 16) if len(values) > 1 else 0


def settle(host, label="main", seconds=0.4):
    """Waits until the window has stopped moving for a moment."""
    xid = host.windows()[label]["xid"]
    last = None
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        current = x_window_info(xid)
        if current == last:
            return current
        last = current
        time.sleep(seconds)
    return last


def record_events(host, label, *events):
    host.eval("%s return true;" % "".join("window.__record(%r);" % e for e in events), label=label)


def events_seen(host, label="main"):
    return [(e["event"], e["payload"]) for e in host.eval("return window.__observed.events", label=label)]


def move_window(xid, x, y):
    subprocess.run(["xdotool", "windowmove", str(xid), str(x), str(y)], check=True)
