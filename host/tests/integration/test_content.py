"""The embedded files under the private origin and the content policy in force."""

import os
import time
import unittest

from plova_harness import PlovaHost, SharedHostTestCase, Sandbox, wait_until


class ContentPolicyTest(SharedHostTestCase):
    def test_page_runs_under_the_private_origin_and_inline_script_is_blocked(self):
        seen = self.host.eval("""return {
            origin: location.origin, href: location.href, inline: window.__inlineScriptRan === true,
            violations: window.__observed.violations, secure: window.isSecureContext }""")
        self.assertEqual(seen["href"], "plova://app/index.html")
        self.assertFalse(seen["inline"], "the inline script must not run")
        self.assertTrue(seen["secure"])
        self.assertTrue(any(v["directive"].startswith("script-src") for v in seen["violations"]), seen)

    def test_fetch_to_a_foreign_origin_is_blocked_by_connect_src(self):
        result = self.host.eval("""
            try { await fetch("https://example.org/data"); return { fetched: true }; }
            catch (e) {
              return { fetched: false, violations: window.__observed.violations.filter(
                v => v.blocked.startsWith("https://example.org")) };
            }""")
        self.assertFalse(result["fetched"])
        self.assertEqual(result["violations"][0]["directive"], "connect-src")

    def test_inline_styles_apply(self):
        colour = self.host.eval("""
            const style = document.createElement("style");
            style.textContent = "#status { color: rgb(1, 2, 3); }";
            document.head.appendChild(style);
            return getComputedStyle(document.getElementById("status")).color;""")
        self.assertEqual(colour, "rgb(1, 2, 3)")

    def test_a_same_origin_worker_starts(self):
        answer = self.host.eval("""
            const worker = new Worker("/realtime-heartbeat.js");
            return await new Promise((resolve) => {
              worker.onmessage = (e) => resolve(e.data);
              worker.onerror = (e) => resolve({ error: String(e.message) });
              worker.postMessage(7);
              setTimeout(() => resolve({ error: "timeout" }), 5000);
            });""")
        self.assertEqual(answer, {"beat": 7})

    def test_files_carry_type_and_policy_and_unknown_paths_are_404(self):
        result = self.host.eval("""
            const file = await fetch("/realtime-heartbeat.js");
            const page = await fetch("/index.html");
            const missing = await fetch("/assets/missing-12345678.js");
            return {
              status: file.status, type: file.headers.get("content-type"),
              policy: file.headers.get("content-security-policy"), body: await file.text(),
              pageType: page.headers.get("content-type"), missing: missing.status,
              missingBody: await missing.text() };""")
        self.assertEqual(result["status"], 200)
        self.assertEqual(result["type"], "text/javascript")
        self.assertEqual(result["pageType"], "text/html")
        self.assertIn("beat", result["body"])
        self.assertTrue(result["policy"].startswith("default-src 'self'; script-src 'self';"))
        self.assertIn("frame-ancestors 'none'", result["policy"])
        self.assertEqual(result["missing"], 404)
        self.assertEqual(result["missingBody"], "")

    def test_top_level_navigation_away_and_new_windows_are_refused(self):
        self.assertTrue(self.host.eval('return window.open("https://plova.app/", "_blank") === null'))
        # An address no frame may load either is refused before anything happens: the
        # document stays as it was.
        self.host.eval('window.__marker = "kept"; setTimeout(() => { location.href = "https://evil.example/"; }, 0); return 1')
        time.sleep(1)
        self.assertEqual(self.host.eval("return [location.href, window.__marker]"), ["plova://app/index.html", "kept"])
        # A web site a frame may show does not take over the window either.
        self.host.eval('window.__marker = "still"; setTimeout(() => { location.href = "https://plova.app/"; }, 0); return 1')
        time.sleep(1)
        wait_until(lambda: self.host.windows()["main"]["uri"] == "plova://app/index.html",
                   what="the window to stay on the private origin")
        self.assertEqual(self.host.eval("return [location.href, window.__marker]"), ["plova://app/index.html", "still"])
        self.assertEqual(list(self.host.windows()), ["main"])


class SharedProfileTest(unittest.TestCase):
    def test_windows_share_one_persistent_profile_in_the_data_folder(self):
        sandbox = Sandbox()
        try:
            with PlovaHost(sandbox=sandbox) as host:
                host.eval('localStorage.setItem("qbz.test", "kept"); return 1')
                host.open_window("chat-ann")
                self.assertEqual(host.eval('return localStorage.getItem("qbz.test")', label="chat-ann"), "kept")
            profile = os.path.join(sandbox.dirs["data"], "com.quorlbyzeph.messenger")
            self.assertTrue(os.path.isdir(profile))
            with PlovaHost(sandbox=sandbox) as host:
                self.assertEqual(host.eval('return localStorage.getItem("qbz.test")'), "kept")
        finally:
            sandbox.cleanup()


if __name__ == "__main__":
    unittest.main()
