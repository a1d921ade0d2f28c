"""The saved login in a real Secret Service: an unlocked gnome-keyring on the test's bus, and a
bare bus where no password store answers."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

from plova_harness import PlovaHost, wait_until
from services_fakes import DEBIAN_PYTHON, BareSessionBus, gdbus_call

ATTRIBUTES = {"service": "com.quorlbyzeph.messenger", "account": "sign-in"}

# Reads and writes the entry the way any other Secret Service client would.
SECRET_TOOL = """
import sys, gi
gi.require_version("Secret", "1")
from gi.repository import Secret
schema = Secret.Schema.new("com.quorlbyzeph.messenger.SavedLogin", Secret.SchemaFlags.DONT_MATCH_NAME,
                           {"service": Secret.SchemaAttributeType.STRING, "account": Secret.SchemaAttributeType.STRING})
attrs = {"service": "com.quorlbyzeph.messenger", "account": "sign-in"}
if sys.argv[1] == "read":
    value = Secret.password_lookup_sync(schema, attrs, None)
    print("<none>" if value is None else value, end="")
else:
    Secret.password_store_sync(schema, attrs, Secret.COLLECTION_DEFAULT, "edited by hand", sys.argv[2], None)
"""


class KeyringTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.keyring_home = tempfile.mkdtemp(prefix="plova-keyring-")
        cls.keyring_env = dict(os.environ, HOME=cls.keyring_home, XDG_DATA_HOME=cls.keyring_home)
        # --unlock makes and unlocks the login keyring with the password on stdin; no prompt is needed.
        cls.keyring = subprocess.Popen(["gnome-keyring-daemon", "--foreground", "--replace", "--unlock",
                                        "--components=secrets"],
                                       stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       env=cls.keyring_env)
        cls.keyring.stdin.write(b"test")
        cls.keyring.stdin.close()
        wait_until(lambda: "true" in gdbus_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus.NameHasOwner", "org.freedesktop.secrets"),
                   what="gnome-keyring on the bus")
        cls.host = PlovaHost().start()
        cls.host.open_window("chat-ann")

    @classmethod
    def tearDownClass(cls):
        cls.host.stop()
        cls.keyring.terminate()
        cls.keyring.wait(timeout=10)
        shutil.rmtree(cls.keyring_home, ignore_errors=True)

    def entry(self):
        out = subprocess.run([DEBIAN_PYTHON, "-c", SECRET_TOOL, "read"], capture_output=True, text=True, check=True,
                             env=self.keyring_env).stdout
        return None if out == "<none>" else out

    def set_entry(self, text):
        subprocess.run([DEBIAN_PYTHON, "-c", SECRET_TOOL, "write", text], check=True, env=self.keyring_env)

    def setUp(self):
        self.host.invoke("forget_login")

    def test_store_read_and_forget(self):
        email, password = "e" * 310 + "@ample.com", "p\u00e9\"\\" + "x" * 1019
        self.assertEqual(len(email.encode()), 320)
        self.assertEqual(len(password.encode()), 1024)
        self.assertEqual(self.host.invoke("save_login", {"email": email, "password": password}), {"ok": None})
        self.assertEqual(self.entry(), json.dumps({"email": email, "password": password}, separators=(",", ":"),
                                                  ensure_ascii=False))
        self.assertEqual(self.host.invoke("saved_login"), {"ok": {"email": email, "password": password}})
        self.assertEqual(self.host.invoke("forget_login"), {"ok": None})
        self.assertIsNone(self.entry())
        self.assertEqual(self.host.invoke("saved_login"), {"ok": None})
        self.assertEqual(self.host.invoke("forget_login"), {"ok": None})

    def test_too_long_values_store_nothing(self):
        answer = self.host.invoke("save_login", {"email": "e" * 321, "password": "pw"})
        self.assertEqual(answer, {"error": "Nothing to save."})
        self.assertIsNone(self.entry())

    def test_an_entry_edited_by_hand_reads_as_nothing_and_stays(self):
        self.set_entry("my notes")
        self.assertEqual(self.host.invoke("saved_login"), {"ok": None})
        self.assertEqual(self.entry(), "my notes")

    def test_chat_windows_may_not_touch_it(self):
        self.host.invoke("save_login", {"email": "ann@example.com", "password": "s3cret"})
        self.assertEqual(self.host.invoke("save_login", {"email": "x@example.com", "password": "y"}, label="chat-ann"),
                         {"error": "Not allowed here."})
        self.assertEqual(self.host.invoke("saved_login", label="chat-ann"), {"ok": None})
        self.assertEqual(self.host.invoke("forget_login", label="chat-ann"), {"ok": None})
        self.assertEqual(json.loads(self.entry())["email"], "ann@example.com")

    def test_the_password_never_reaches_the_log(self):
        self.host.invoke("save_login", {"email": "ann@example.com", "password": "Zq8-unique-secret"})
        self.host.invoke("saved_login")
        self.assertNotIn("Zq8-unique-secret", self.host.log())


class NoPasswordStoreTest(unittest.TestCase):
    def test_saving_says_the_store_is_unavailable_and_the_rest_is_quiet(self):
        bus = BareSessionBus()
        host = PlovaHost(env={"DBUS_SESSION_BUS_ADDRESS": bus.address})
        try:
            host.start()
            self.assertEqual(host.invoke("save_login", {"email": "a@b.c", "password": "pw"}),
                             {"error": "The password store isn't available."})
            self.assertEqual(host.invoke("saved_login"), {"ok": None})
            self.assertEqual(host.invoke("forget_login"), {"ok": None})
        finally:
            host.stop()
            bus.stop()


if __name__ == "__main__":
    unittest.main()
