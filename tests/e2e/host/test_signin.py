"""Sign-in inside the real desktop program: the test build of plova embedding the real web client,
built against a private local backend, with a real (unlocked) gnome-keyring on the test's bus.

The page reaches https://127.0.0.1:<port> only through the host's content policy and its trust of
exactly the local certificate, so an account made here proves both. Run by scripts/test.d/50-host-e2e.
"""

import json
import os
import shutil
import subprocess
import tempfile
import unittest
import uuid

from plova_harness import PlovaHost, Sandbox, wait_until
from services_fakes import gdbus_call

# Page-side helpers: React reads what was typed through the native value setter and an input event.
FILL = """
const input = document.querySelector(`input[name="${%(name)s}"]`);
if (!input) return false;
Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, %(value)s);
input.dispatchEvent(new Event("input", { bubbles: true }));
return true;
"""
CLICK = """
const button = [...document.querySelectorAll("button")].find(
  (b) => b.textContent.trim() === %(text)s && (%(type)s === null || b.type === %(type)s) && !b.disabled);
if (!button) return false;
button.click();
return true;
"""
FORM = """
const value = (name) => document.querySelector(`input[name="${name}"]`)?.value ?? null;
const box = document.querySelector('input[type="checkbox"]');
return { url: location.href, heading: document.querySelector("h1")?.textContent ?? null,
         email: value("email"), password: value("password"), remember: box ? box.checked : null,
         signedInAs: document.querySelector('[data-testid="signed-in-email"]')?.textContent ?? null,
         alert: document.querySelector('[role="alert"]')?.textContent ?? null };
"""
PAGE_TIMEOUT = 40.0


class SignInTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.keyring_home = tempfile.mkdtemp(prefix="plova-e2e-keyring-")
        env = dict(os.environ, HOME=cls.keyring_home, XDG_DATA_HOME=cls.keyring_home)
        # --unlock makes and unlocks the login keyring with the password on stdin; no prompt is needed.
        cls.keyring = subprocess.Popen(["gnome-keyring-daemon", "--foreground", "--replace", "--unlock",
                                        "--components=secrets"], stdin=subprocess.PIPE,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        cls.keyring.stdin.write(b"test")
        cls.keyring.stdin.close()
        wait_until(lambda: "true" in gdbus_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus.NameHasOwner", "org.freedesktop.secrets"),
                   what="gnome-keyring on the bus")
        # One sandbox for every start, so a restart finds the same web storage.
        cls.sandbox = Sandbox()
        cls.host = None

    @classmethod
    def tearDownClass(cls):
        if cls.host:
            cls.host.stop()
        cls.sandbox.cleanup()
        cls.keyring.terminate()
        cls.keyring.wait(timeout=10)
        shutil.rmtree(cls.keyring_home, ignore_errors=True)

    # -- helpers --------------------------------------------------------------------------------

    def start_host(self):
        if self.host:
            self.host.stop()
        type(self).host = PlovaHost(sandbox=self.sandbox).start(wait_for_page=False)

    def form(self):
        return self.host.eval(FORM)

    def wait_form(self, probe, what):
        try:
            return wait_until(lambda: probe(self.form()), timeout=PAGE_TIMEOUT, what=what)
        except AssertionError as failure:
            raise AssertionError(f"{failure}\npage: {self.form()}\nlog:\n{self.host.log()}") from None

    def fill(self, name, value):
        self.assertTrue(self.host.eval(FILL % {"name": json.dumps(name), "value": json.dumps(value)}), name)

    def click(self, text, button_type=None):
        self.assertTrue(wait_until(lambda: self.host.eval(CLICK % {"text": json.dumps(text),
                                                                    "type": json.dumps(button_type)}),
                                   what=f"the button {text!r}"))

    def shared_session(self):
        return self.host.request("host_state")["shared_session"]

    def sign_out(self):
        self.click("Sign out")
        self.wait_form(lambda f: f["heading"] == "Welcome back", "the sign-in screen after signing out")
        wait_until(lambda: self.shared_session() is None, what="the shared session to be withdrawn")

    # -- the flow -------------------------------------------------------------------------------

    def test_create_account_remember_sign_out_and_restart(self):
        email = f"desk-{uuid.uuid4().hex[:12]}@example.com"
        password = "correct horse 42"

        self.start_host()
        first = self.wait_form(lambda f: f["heading"] == "Welcome back" and f, "the sign-in screen")
        self.assertTrue(first["url"].startswith("plova://app"), first["url"])
        self.assertEqual(self.host.invoke("saved_login"), {"ok": None})

        # A new account; sign-up signs straight in against the local backend.
        self.click("Create an account", "button")
        self.wait_form(lambda f: f["heading"] == "Join plova", "the sign-up form")
        self.fill("name", "Desk Tester")
        self.fill("email", email)
        self.fill("password", password)
        self.click("Create account", "submit")
        self.wait_form(lambda f: f["signedInAs"] == email, "the signed-in page")
        session = wait_until(self.shared_session, what="the shared session")
        self.assertTrue(json.loads(session)["access_token"])

        # Signing out withdraws the session from the host.
        self.sign_out()

        # Signing in with "remember me" puts the login into the keyring.
        self.fill("email", email)
        self.fill("password", password)
        self.assertTrue(self.host.eval('const b = document.querySelector(\'input[type="checkbox"]\');'
                                       " if (!b) return false; if (!b.checked) b.click(); return b.checked;"))
        self.click("Sign in", "submit")
        self.wait_form(lambda f: f["signedInAs"] == email, "the signed-in page after signing in")
        self.assertEqual(self.host.invoke("saved_login"), {"ok": {"email": email, "password": password}})
        self.assertTrue(json.loads(wait_until(self.shared_session, what="the shared session"))["access_token"])

        # The saved login outlives a sign-out and a restart, and fills the form again.
        self.sign_out()
        self.start_host()
        self.wait_form(lambda f: f["heading"] == "Welcome back", "the sign-in screen after a restart")
        self.assertEqual(self.host.invoke("saved_login"), {"ok": {"email": email, "password": password}})
        again = self.wait_form(lambda f: f["remember"] and f,
                               "the pre-filled sign-in screen after a restart")
        self.assertEqual((again["email"], again["password"], again["remember"]), (email, password, True))
        self.assertIsNone(self.shared_session())
        self.assertNotIn(password, self.host.log())


if __name__ == "__main__":
    unittest.main()
