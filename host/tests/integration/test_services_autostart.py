"""Start at login through the XDG autostart entry, driven from the page's bridge global."""

import os
import shlex
import unittest

from plova_harness import PlovaHost


class AutostartTest(unittest.TestCase):
    def setUp(self):
        self.host = PlovaHost().start()
        self.addCleanup(self.host.stop)
        self.entry = os.path.join(self.host.sandbox.dirs["config"], "autostart", "com.quorlbyzeph.messenger.desktop")

    def autostart(self, method):
        return self.host.eval(
            "try { return { ok: await window.plovaHost.autostart.%s() ?? null }; }"
            " catch (e) { return { error: e.message }; }" % method)

    def test_switch_on_off_and_disabled_by_the_user(self):
        self.assertEqual(self.autostart("isEnabled"), {"ok": False})
        self.assertEqual(self.autostart("enable"), {"ok": None})
        self.assertEqual(self.autostart("isEnabled"), {"ok": True})
        with open(self.entry) as f:
            text = f.read()
        exec_line = next(line for line in text.splitlines() if line.startswith("Exec="))
        self.assertEqual(shlex.split(exec_line[len("Exec="):]), [os.path.realpath(os.environ["PLOVA_BINARY"]), "--hidden"])

        for switch_off in ("X-GNOME-Autostart-enabled=false\n", "Hidden=true\n"):
            with self.subTest(switch_off=switch_off):
                with open(self.entry, "w") as f:
                    f.write(text.replace("X-GNOME-Autostart-enabled=true\n", "") + switch_off)
                self.assertEqual(self.autostart("isEnabled"), {"ok": False}, "the entry exists but is switched off")
                self.assertEqual(self.autostart("enable"), {"ok": None})
                self.assertEqual(self.autostart("isEnabled"), {"ok": True}, "switching on approves it again")

        self.assertEqual(self.autostart("disable"), {"ok": None})
        self.assertFalse(os.path.exists(self.entry))
        self.assertEqual(self.autostart("isEnabled"), {"ok": False})
        self.assertEqual(self.autostart("disable"), {"ok": None}, "switching off twice is fine")

    def test_a_failure_answers_the_file_systems_text(self):
        # A file where the autostart folder belongs: nothing can be written there, even as root.
        with open(os.path.join(self.host.sandbox.dirs["config"], "autostart"), "w") as f:
            f.write("in the way")
        answer = self.autostart("enable")
        self.assertIn("error", answer)
        self.assertIn("autostart", answer["error"])
        self.assertEqual(self.autostart("isEnabled"), {"ok": False})


if __name__ == "__main__":
    unittest.main()
