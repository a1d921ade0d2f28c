"""Stand-ins for the desktop around plova, for the services' integration tests.

FAKES, clearly: a StatusNotifierWatcher/host that takes tray items and records launcher-entry
badges, and a notification server that records what it was asked to show and can "click" a
notification. They speak the real D-Bus protocols on the test's private session bus, so plova
talks to them exactly as it talks to a real panel or notification daemon. Each runs as its own
process:  python3 services_fakes.py watcher|notifications <record-file>
The record file gets one JSON object per line.

Also helpers for the tests: a bare session bus without activatable services (to stand for a
desktop without a password store or notification server), gdbus calls, and a test CA.
"""

import json
import os
import subprocess
import sys
import tempfile
import time

# Debian's own Python, which has the GObject bindings (python3-gi); a Python from elsewhere on
# PATH may not.
DEBIAN_PYTHON = "/usr/bin/python3"

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  </interface>
</node>"""

NOTIFICATIONS_XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
  <interface name="test.FakeNotifications">
    <method name="Click"><arg type="u" direction="in"/></method>
  </interface>
</node>"""


def run_fake(kind, record_path):
    from gi.repository import Gio, GLib

    def record(entry):
        with open(record_path, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry) + "\n")

    loop = GLib.MainLoop()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    state = {"items": [], "next_id": 1}

    if kind == "watcher":
        info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)

        def call(conn, sender, path, iface, method, params, invocation):
            service = params.unpack()[0]
            if method == "RegisterStatusNotifierItem":
                # As real watchers do: a bus name stands for itself, an object path for the sender's item.
                item = service if not service.startswith("/") else sender + service
                state["items"].append(item)
                record({"registered": item, "sender": sender})
                conn.emit_signal(None, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                 "StatusNotifierItemRegistered", GLib.Variant("(s)", (item,)))
            invocation.return_value(None)

        def get(conn, sender, path, iface, prop):
            if prop == "RegisteredStatusNotifierItems":
                return GLib.Variant("as", state["items"])
            if prop == "IsStatusNotifierHostRegistered":
                return GLib.Variant("b", True)
            return GLib.Variant("i", 0)

        bus.register_object("/StatusNotifierWatcher", info.interfaces[0], call, get, None)

        def on_badge(conn, sender, path, iface, signal, params):
            uri, props = params.unpack()
            record({"badge": uri, "properties": props})

        bus.signal_subscribe(None, "com.canonical.Unity.LauncherEntry", "Update", None, None,
                             Gio.DBusSignalFlags.NONE, on_badge)
        name = "org.kde.StatusNotifierWatcher"
    else:
        info = Gio.DBusNodeInfo.new_for_xml(NOTIFICATIONS_XML)

        def call(conn, sender, path, iface, method, params, invocation):
            if method == "GetCapabilities":
                invocation.return_value(GLib.Variant("(as)", (["actions", "body", "body-markup"],)))
            elif method == "GetServerInformation":
                invocation.return_value(GLib.Variant("(ssss)", ("fake", "plova-tests", "1", "1.2")))
            elif method == "Notify":
                app, replaces, icon, summary, body, actions, hints, timeout = params.unpack()
                nid = state["next_id"]
                state["next_id"] += 1
                state.setdefault("senders", {})[nid] = sender
                record({"id": nid, "app_name": app, "summary": summary, "body": body, "actions": actions,
                        "hints": {k: v for k, v in hints.items() if isinstance(v, (str, int, bool))}})
                invocation.return_value(GLib.Variant("(u)", (nid,)))
            elif method == "CloseNotification":
                invocation.return_value(None)
            elif method == "Click":
                nid = params.unpack()[0]
                # The server sends the action signal to the client that sent the notification.
                conn.emit_signal(state["senders"][nid], "/org/freedesktop/Notifications",
                                 "org.freedesktop.Notifications", "ActionInvoked",
                                 GLib.Variant("(us)", (nid, "default")))
                invocation.return_value(None)

        for interface in info.interfaces:
            bus.register_object("/org/freedesktop/Notifications", interface, call, None, None)
        name = "org.freedesktop.Notifications"

    def acquired(*_):
        record({"ready": name})

    Gio.bus_own_name_on_connection(bus, name, Gio.BusNameOwnerFlags.NONE, acquired, lambda *_: loop.quit())
    loop.run()


class Fake:
    """Runs one fake as a child process with its own record file."""

    def __init__(self, kind, env=None):
        self.kind = kind
        fd, self.record_path = tempfile.mkstemp(prefix=f"plova-fake-{kind}-", suffix=".jsonl")
        os.close(fd)
        self.process = subprocess.Popen([DEBIAN_PYTHON, os.path.abspath(__file__), kind, self.record_path],
                                        env=env)
        self.wait_for(lambda e: "ready" in e, what=f"the fake {kind}")

    def records(self):
        with open(self.record_path, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]

    def wait_for(self, predicate, timeout=20, what="a record"):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = [r for r in self.records() if predicate(r)]
            if found:
                return found
            if self.process.poll() is not None:
                raise AssertionError(f"{self.kind} fake exited with {self.process.returncode}")
            time.sleep(0.05)
        raise AssertionError(f"timed out waiting for {what}: {self.records()}")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)
        os.unlink(self.record_path)


class BareSessionBus:
    """A private session bus that activates nothing: no password store, no notification server."""

    CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={dir}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>"""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="plova-bare-bus-")
        config = os.path.join(self.dir, "bus.conf")
        with open(config, "w") as f:
            f.write(self.CONFIG.format(dir=self.dir))
        self.process = subprocess.Popen(["dbus-daemon", "--config-file", config, "--nofork", "--print-address=1"],
                                        stdout=subprocess.PIPE, text=True)
        self.address = self.process.stdout.readline().strip()

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def gdbus_call(dest, path, method, *args, address=None):
    """One D-Bus method call through the gdbus tool; returns its printed answer."""
    command = ["gdbus", "call", "--address", address] if address else ["gdbus", "call", "--session"]
    command += ["--dest", dest, "--object-path", path, "--method", method, "--", *args]
    result = subprocess.run(command, capture_output=True, text=True, timeout=20)
    if result.returncode != 0:
        raise AssertionError(f"{method} failed: {result.stderr.strip()}")
    return result.stdout.strip()


def make_test_ca(folder, host):
    """A throwaway CA and a server certificate for `host`, made with the openssl tool."""
    ca_key, ca_cert = os.path.join(folder, "ca.key"), os.path.join(folder, "ca.pem")
    key, csr, cert = (os.path.join(folder, n) for n in ("server.key", "server.csr", "server.pem"))
    ext = os.path.join(folder, "server.ext")
    quiet = dict(check=True, capture_output=True)
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca_cert,
                    "-days", "2", "-subj", "/CN=plova test CA"], **quiet)
    subprocess.run(["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr,
                    "-subj", f"/CN={host}"], **quiet)
    with open(ext, "w") as f:
        f.write(f"subjectAltName=DNS:{host}\n")
    subprocess.run(["openssl", "x509", "-req", "-in", csr, "-CA", ca_cert, "-CAkey", ca_key, "-CAcreateserial",
                    "-out", cert, "-days", "2", "-extfile", ext], **quiet)
    return ca_cert, cert, key


if __name__ == "__main__":
    run_fake(sys.argv[1], sys.argv[2])
