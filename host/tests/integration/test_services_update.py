"""Self-update against a local HTTPS server with a throwaway CA, through the real /usr/bin/curl.

curl reads its own settings file (.curlrc under CURL_HOME); the test writes one there that sends
the build's backend host to the local server and trusts the test CA, so the program runs with
its real build settings and its exact download arguments."""

import hashlib
import http.server
import json
import os
import shutil
import ssl
import stat
import tempfile
import threading
import time
import unittest
from urllib.parse import urlsplit

from plova_harness import PlovaHost, Sandbox, wait_until
from services_fakes import make_test_ca

SETTINGS = os.path.join(os.path.dirname(__file__), "..", "..", "..", "config", "build-settings.json")
FOLDER = "/storage/v1/object/public/downloads/"
INSTALLER = b"#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$PLOVA_TEST_INSTALLER_RECORD\"\n"
DIGEST = hashlib.sha256(INSTALLER).hexdigest()


class UpdateServer(http.server.ThreadingHTTPServer):
    def __init__(self, cert, key):
        super().__init__(("127.0.0.1", 0), UpdateHandler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        self.socket = context.wrap_socket(self.socket, server_side=True)
        self.files = {}
        self.requests = []


class UpdateHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.server.requests.append(self.path)
        path = urlsplit(self.path).path
        body = self.server.files.get(path[len(FOLDER):]) if path.startswith(FOLDER) else None
        if body is None:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class UpdateTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(SETTINGS) as f:
            cls.backend_host = urlsplit(json.load(f)["backendUrl"]).hostname
        cls.certs = tempfile.mkdtemp(prefix="plova-update-ca-")
        ca, cert, key = make_test_ca(cls.certs, cls.backend_host)
        cls.server = UpdateServer(cert, key)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        shutil.rmtree(cls.certs, ignore_errors=True)

    def setUp(self):
        self.sandbox = Sandbox()
        curl_home = os.path.join(self.sandbox.root, "curl")
        os.makedirs(curl_home)
        with open(os.path.join(curl_home, ".curlrc"), "w") as f:
            f.write(f"connect-to = {self.backend_host}:443:127.0.0.1:{self.server.server_address[1]}\n")
            f.write(f"cacert = {os.path.join(self.certs, 'ca.pem')}\n")
        self.tmp = os.path.join(self.sandbox.root, "tmp")
        os.makedirs(self.tmp)
        self.record = os.path.join(self.sandbox.root, "installer-arguments")
        self.host = PlovaHost(self.sandbox, env={"CURL_HOME": curl_home, "TMPDIR": self.tmp,
                                                 "PLOVA_TEST_INSTALLER_RECORD": self.record}).start()
        self.addCleanup(self.sandbox.cleanup)
        self.addCleanup(self.host.stop)
        self.host.eval("return window.__record('update-progress')")
        self.server.files = {}
        self.server.requests = []

    def manifest(self, **members):
        self.server.files["latest-linux.json"] = json.dumps(members).encode()

    def phases(self):
        return [e["payload"] for e in self.host.eval("return window.__observed.events")
                if e["event"] == "update-progress"]

    def update(self):
        return self.host.invoke("install_update")

    def test_each_failure_answers_its_message(self):
        cases = [
            ({}, None, "The download didn't finish. Check your connection and try again."),  # 404
            ({"build": 329, "sha256": DIGEST, "file": "plova.run"}, None, "You already have the newest version."),
            ({"build": 330}, None, "This update has to be downloaded from the website."),
            ({"build": 330, "sha256": DIGEST, "file": "../plova.run"}, None, "Couldn't read the update details."),
            ({"build": 330, "sha256": DIGEST[:63], "file": "plova.run"}, None, "Couldn't read the update details."),
            ({"build": "330", "sha256": DIGEST, "file": "plova.run"}, None, "Couldn't read the update details."),
            ({"build": 330, "sha256": DIGEST, "file": "plova.run"}, None,
             "The download didn't finish. Check your connection and try again."),  # installer 404
        ]
        for members, installer, message in cases:
            with self.subTest(members=members):
                self.server.files = {}
                if members:
                    self.manifest(**members)
                self.assertEqual(self.update(), {"error": message})
        self.assertFalse(os.path.exists(self.record), "no installer ran")
        manifest_requests = [r for r in self.server.requests if "latest-linux.json" in r]
        self.assertTrue(all(r.startswith(FOLDER + "latest-linux.json?t=") for r in manifest_requests))
        self.assertEqual(self.server.requests[-1], FOLDER + "plova.run?b=330")

    def test_duplicate_members_make_the_manifest_unreadable(self):
        self.server.files["latest-linux.json"] = b'{"build":330,"build":331}'
        self.assertEqual(self.update(), {"error": "Couldn't read the update details."})
        self.assertEqual(self.phases(), ["checking"])

    def test_a_download_that_does_not_match_its_digest_is_thrown_away(self):
        self.manifest(build=330, sha256=hashlib.sha256(b"other").hexdigest(), file="plova.run")
        self.server.files["plova.run"] = INSTALLER
        self.assertEqual(self.update(), {"error": "The download didn't check out. Try again in a few minutes."})
        self.assertFalse(os.path.exists(os.path.join(self.tmp, "quorlbyzeph-update")))
        self.assertFalse(os.path.exists(self.record))
        self.assertEqual(self.phases(), ["checking", "downloading"])

    def test_successful_run_starts_the_checked_installer_and_exits_with_0(self):
        self.manifest(build=330, sha256=DIGEST.upper(), file="plova-330.run")
        self.server.files["plova-330.run"] = INSTALLER
        self.host.eval("window.plovaHost.invoke('install_update'); return true")
        seen = []

        def ended():
            try:
                seen[:] = self.phases() or seen
            except Exception:
                pass
            return self.host.process.poll() is not None

        wait_until(ended, timeout=60, interval=0.01, what="the program to end")
        self.assertEqual(self.host.process.returncode, 0)
        wait_until(lambda: os.path.exists(self.record) and os.path.getsize(self.record), what="the installer")
        with open(self.record) as f:
            self.assertEqual(f.read(), "/P\n/R\n/UPDATE\n")
        # The page may go down with the program before the last phases reach it; what it saw is
        # the start of the four phases in order (their full order is checked in the unit tests).
        phases = ["checking", "downloading", "installing", "restarting"]
        self.assertGreaterEqual(len(seen), 2)
        self.assertEqual(seen, phases[:len(seen)])
        folder = os.path.join(self.tmp, "quorlbyzeph-update")
        self.assertEqual(stat.S_IMODE(os.stat(folder).st_mode), 0o700)
        self.assertIn(FOLDER + "plova-330.run?b=330", self.server.requests)


class DownloadPageTest(unittest.TestCase):
    def test_open_download_page_opens_the_makers_linux_page(self):
        with open(SETTINGS) as f:
            site = json.load(f)["makerWebsiteUrl"].rstrip("/")
        with PlovaHost() as host:
            self.assertEqual(host.invoke("open_download_page"), {"ok": None})
            self.assertEqual(host.request("opened_links"), [site + "/download/linux"])


if __name__ == "__main__":
    unittest.main()
