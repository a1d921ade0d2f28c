"""Drives the real plova test build for integration tests and benchmarks.

The program runs with every XDG folder in a temporary sandbox and with the test-only control
socket switched on (PLOVA_TEST_CONTROL). Tests talk to it through `PlovaHost.request` (one JSON
request, one answer) and its helpers, and read real windows back from the X server.

Run tests under a virtual display and a private session bus, as ctest does:
    NO_AT_BRIDGE=1 xvfb-run -a dbus-run-session -- python3 -m unittest test_x
"""

import json
import os
import shutil
import socket
import subprocess
import tempfile
import time
import unittest

DEFAULT_TIMEOUT = 20.0


class ControlError(Exception):
    """The program refused a control request; the message is its error text."""


def plova_binary():
    binary = os.environ.get("PLOVA_BINARY")
    if not binary or not os.access(binary, os.X_OK):
        raise RuntimeError("PLOVA_BINARY must name the plova test build")
    return binary


def wait_until(probe, timeout=DEFAULT_TIMEOUT, interval=0.05, what="condition"):
    """Polls `probe` until it returns a truthy value and returns that value."""
    deadline = time.monotonic() + timeout
    last_error = None
    while time.monotonic() < deadline:
        try:
            value = probe()
            if value:
                return value
        except (ControlError, OSError) as error:
            last_error = error
        time.sleep(interval)
    raise AssertionError(f"timed out waiting for {what}" + (f" (last error: {last_error})" if last_error else ""))


class Sandbox:
    """A per-user world of its own: XDG data, config, cache, state and runtime folders."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="plova-test-")
        self.dirs = {}
        for name in ("data", "config", "cache", "state", "runtime", "home"):
            path = os.path.join(self.root, name)
            os.makedirs(path, mode=0o700)
            self.dirs[name] = path

    def env(self, extra=None):
        env = dict(os.environ)
        env.update(
            HOME=self.dirs["home"],
            XDG_DATA_HOME=self.dirs["data"],
            XDG_CONFIG_HOME=self.dirs["config"],
            XDG_CACHE_HOME=self.dirs["cache"],
            XDG_STATE_HOME=self.dirs["state"],
            XDG_RUNTIME_DIR=self.dirs["runtime"],
            NO_AT_BRIDGE="1",
            GTK_A11Y="none",
        )
        env.update(extra or {})
        return env

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)


class PlovaHost:
    """One plova process. Use as a context manager, or call start() and stop()."""

    _count = 0

    def __init__(self, sandbox=None, args=(), env=None, record_links=True):
        self.own_sandbox = sandbox is None
        self.sandbox = sandbox or Sandbox()
        PlovaHost._count += 1
        self.control_path = os.path.join(self.sandbox.dirs["runtime"], f"control-{PlovaHost._count}.sock")
        self.log_path = os.path.join(self.sandbox.root, f"plova-{PlovaHost._count}.log")
        extra = {"PLOVA_TEST_CONTROL": self.control_path}
        if record_links:
            extra["PLOVA_TEST_RECORD_LINKS"] = "1"
        extra.update(env or {})
        self.env = self.sandbox.env(extra)
        self.args = list(args)
        self.process = None
        self.started_at = None

    # -- life cycle -------------------------------------------------------------------------

    def start(self, wait_for_page=True):
        self.started_at = time.time()
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen([plova_binary(), *self.args], env=self.env, stdout=log,
                                            stderr=subprocess.STDOUT)
        wait_until(lambda: self._alive() and self.request("ping"), what="the control socket")
        if wait_for_page:
            self.wait_for_page("main")
        return self

    def wait_for_page(self, label="main", timeout=DEFAULT_TIMEOUT):
        """Waits until the window's page has run its DOMContentLoaded handler."""
        return wait_until(
            lambda: self.eval("return window.__observed && window.__observed.domContentLoadedAt", label=label),
            timeout=timeout, what=f"the page of window {label}")

    def stop(self):
        if self.process and self.process.poll() is None:
            try:
                self.request("quit")
            except (ControlError, OSError):
                pass
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.own_sandbox:
            self.sandbox.cleanup()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def _alive(self):
        if self.process.poll() is not None:
            raise AssertionError(f"plova exited with {self.process.returncode}:\n{self.log()}")
        return True

    def log(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    # -- control socket ---------------------------------------------------------------------

    def request(self, op, timeout=DEFAULT_TIMEOUT, **fields):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(timeout)
            s.connect(self.control_path)
            s.sendall((json.dumps({"op": op, **fields}) + "\n").encode())
            answer = b""
            while not answer.endswith(b"\n"):
                chunk = s.recv(65536)
                if not chunk:
                    break
                answer += chunk
        reply = json.loads(answer)
        if not reply.get("ok"):
            raise ControlError(reply.get("error"))
        return reply.get("result")

    def eval(self, script, label="main"):
        """Runs `script` as the body of an async function in the window's page; returns its
        `return` value (JSON)."""
        return self.request("eval", label=label, script=script)

    def invoke(self, command, args=None, label="main"):
        """Calls a host command from the page like the client does; returns
        {"ok": answer} or {"error": text}."""
        return self.eval(
            "try { return { ok: await window.plovaHost.invoke(%s, %s) }; }"
            " catch (e) { return { error: e.message }; }" % (json.dumps(command), json.dumps(args or {})),
            label=label)

    def windows(self):
        return {w["label"]: w for w in self.request("windows")}

    def open_window(self, label, show=True):
        self.request("open_window", label=label, show=show)
        self.wait_for_page(label)


# -- the X server, read independently of the program -----------------------------------------

def x_windows_named(name, only_visible=True):
    """X window ids whose title is exactly `name`."""
    command = ["xdotool", "search"]
    if only_visible:
        command.append("--onlyvisible")
    command += ["--name", f"^{name}$"]
    result = subprocess.run(command, capture_output=True, text=True)
    return [int(line) for line in result.stdout.split()]


def x_window_info(xid):
    """Size, absolute position and map state as xwininfo reports them."""
    out = subprocess.run(["xwininfo", "-id", str(xid)], capture_output=True, text=True, check=True).stdout
    info = {}
    for line in out.splitlines():
        key, _, value = line.strip().partition(":")
        info[key.strip()] = value.strip()
    return {
        "width": int(info["Width"]),
        "height": int(info["Height"]),
        "x": int(info["Absolute upper-left X"]),
        "y": int(info["Absolute upper-left Y"]),
        "viewable": info.get("Map State") == "IsViewable",
    }


def x_size_hints(xid):
    """The WM_NORMAL_HINTS text of a window (minimum size and the like)."""
    return subprocess.run(["xprop", "-id", str(xid), "WM_NORMAL_HINTS"], capture_output=True, text=True).stdout


def x_screen_size():
    out = subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, text=True, check=True).stdout
    width, height = out.split()
    return int(width), int(height)


# -- processes -------------------------------------------------------------------------------

def process_tree(pid):
    """`pid` and all its descendants (WebKit's web and network processes)."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except OSError:
            continue
    tree, todo = [], [pid]
    while todo:
        current = todo.pop()
        tree.append(current)
        todo.extend(children.get(current, []))
    return tree


def pss_kib(pid):
    """Proportional set size of one process in KiB, from /proc/<pid>/smaps_rollup."""
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


class SharedHostTestCase(unittest.TestCase):
    """Test cases that share one running plova (started once per class, `cls.host`)."""

    host_args = ()

    @classmethod
    def setUpClass(cls):
        cls.host = PlovaHost(args=cls.host_args).start()

    @classmethod
    def tearDownClass(cls):
        cls.host.stop()
