"""Start-up of the real program: the main window, the quiet start, the single instance."""

import os
import subprocess
import time
import unittest

from plova_harness import (PlovaHost, Sandbox, plova_binary, wait_until, x_screen_size, x_size_hints,
                           x_window_info, x_windows_named)


class MainWindowTest(unittest.TestCase):
    def test_main_window_is_plova_390_by_720_centred_with_its_minimum_size(self):
        with PlovaHost() as host:
            xids = wait_until(lambda: x_windows_named("plova"), what="a visible window titled plova")
            self.assertEqual(len(xids), 1)
            info = x_window_info(xids[0])
            self.assertEqual((info["width"], info["height"]), (390, 720))
            self.assertTrue(info["viewable"])
            screen_w, screen_h = x_screen_size()
            self.assertLessEqual(abs(info["x"] - (screen_w - 390) // 2), 2, info)
            self.assertLessEqual(abs(info["y"] - (screen_h - 720) // 2), 2, info)
            self.assertIn("minimum size: 340 by 520", x_size_hints(xids[0]))
            main = host.windows()["main"]
            self.assertEqual(main["uri"], "plova://app/index.html")
            self.assertEqual(host.eval("return window.plovaHost.label"), "main")
            self.assertEqual(host.invoke("launched_hidden"), {"ok": False})

    def test_quiet_start_loads_the_page_but_shows_no_window(self):
        with PlovaHost(args=["--hidden"]) as host:
            # The page ran (so notifications and popups can work) ...
            self.assertEqual(host.invoke("launched_hidden"), {"ok": True})
            # ... yet nothing is on screen.
            time.sleep(0.5)
            self.assertEqual(x_windows_named("plova"), [])
            self.assertFalse(host.windows()["main"]["visible"])
            host.invoke("show_main")
            wait_until(lambda: x_windows_named("plova"), what="the main window after show_main")

    def test_flag_variants_do_not_count_as_a_quiet_start(self):
        with PlovaHost(args=["--Hidden", "--hidden=1"]) as host:
            wait_until(lambda: x_windows_named("plova"), what="a visible main window")
            self.assertEqual(host.invoke("launched_hidden"), {"ok": False})


class SecondStartTest(unittest.TestCase):
    def second_start_shows_the_first(self, extra_env):
        sandbox = Sandbox()
        try:
            with PlovaHost(sandbox=sandbox, args=["--hidden"], env=extra_env) as first:
                self.assertEqual(x_windows_named("plova"), [])
                for args in (["--hidden"], []):
                    started = time.monotonic()
                    second = subprocess.run([plova_binary(), *args], env=sandbox.env(extra_env),
                                            capture_output=True, timeout=30)
                    self.assertEqual(second.returncode, 0, second.stderr)
                    self.assertLess(time.monotonic() - started, 15)
                    wait_until(lambda: first.windows()["main"]["visible"], what="the first instance's main window")
                    xids = wait_until(lambda: x_windows_named("plova"), what="the window on screen")
                    self.assertEqual(len(xids), 1, "the second start created no window")
                    self.assertEqual(list(first.windows()), ["main"])
                    # Hide it again so the next round shows it anew.
                    first.request("hide_window", label="main")
                    wait_until(lambda: not x_windows_named("plova"), what="the window to be hidden")
        finally:
            sandbox.cleanup()

    def test_second_start_over_the_session_bus(self):
        self.second_start_shows_the_first({})

    def test_second_start_without_a_session_bus_uses_the_lock(self):
        self.second_start_shows_the_first({"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/bus"})


class BuildFailureTest(unittest.TestCase):
    def test_without_a_display_the_program_stops_with_its_message(self):
        sandbox = Sandbox()
        try:
            env = sandbox.env()
            env.pop("DISPLAY", None)
            env.pop("WAYLAND_DISPLAY", None)
            result = subprocess.run([plova_binary()], env=env, capture_output=True, text=True, timeout=30)
            self.assertNotEqual(result.returncode, 0)
            self.assertIn("error while building plova", result.stderr)
        finally:
            sandbox.cleanup()


if __name__ == "__main__":
    unittest.main()
