"""Window state across runs of the real program, under openbox: size, position and maximized
state remembered per window label, never the visibility."""

import json
import os
import subprocess
import unittest

from plova_harness import PlovaHost, Sandbox, wait_until, x_window_info
from windows_desktop import WindowManagerTestCase, move_window, net_wm_state, outer_frame, settle


def state_file(sandbox):
    return os.path.join(sandbox.dirs["config"], "com.quorlbyzeph.messenger", ".window-state.json")


class WindowStateTest(WindowManagerTestCase):
    def setUp(self):
        self.sandbox = Sandbox()
        self.addCleanup(self.sandbox.cleanup)

    def run_host(self, args=()):
        host = PlovaHost(sandbox=self.sandbox, args=args).start()
        self.addCleanup(host.stop)
        return host

    def test_places_and_sizes_come_back_at_the_next_start(self):
        host = self.run_host()
        settle(host)
        main_xid = host.windows()["main"]["xid"]
        move_window(main_xid, 60, 40)
        subprocess.run(["xdotool", "windowsize", str(main_xid), "500", "650"], check=True)
        settle(host)
        self.assertEqual(host.invoke("open_chat_window", {"friendId": "ann", "title": "Ann"}), {"ok": True})
        host.wait_for_page("chat-ann")
        chat_xid = host.windows()["chat-ann"]["xid"]
        move_window(chat_xid, 700, 300)
        settle(host, "chat-ann")
        main_before, chat_before = outer_frame(main_xid), outer_frame(chat_xid)
        host.stop()

        with open(state_file(self.sandbox)) as f:
            saved = json.load(f)
        self.assertEqual(set(saved), {"main", "chat-ann"})
        self.assertEqual((saved["main"]["x"], saved["main"]["y"]), (main_before["x"], main_before["y"]))
        self.assertEqual((saved["main"]["width"], saved["main"]["height"]), (500, 650))
        for member in ("prev_x", "prev_y", "maximized", "visible", "decorated", "fullscreen"):
            self.assertIn(member, saved["chat-ann"])

        host = self.run_host()
        main_after = settle(host) and outer_frame(host.windows()["main"]["xid"])
        self.assertEqual((main_after["x"], main_after["y"]), (main_before["x"], main_before["y"]))
        self.assertEqual((main_after["inner_width"], main_after["inner_height"]), (500, 650))
        # The remembered place wins over the cascade beside the main window.
        host.invoke("open_chat_window", {"friendId": "ann", "title": "Ann"})
        host.wait_for_page("chat-ann")
        chat_after = settle(host, "chat-ann") and outer_frame(host.windows()["chat-ann"]["xid"])
        self.assertEqual((chat_after["x"], chat_after["y"]), (chat_before["x"], chat_before["y"]))

    def test_maximized_comes_back_but_a_quiet_start_stays_hidden(self):
        host = self.run_host()
        settle(host)
        host.request("window_action", action="maximize")
        xid = host.windows()["main"]["xid"]
        wait_until(lambda: {"MAXIMIZED_HORZ", "MAXIMIZED_VERT"} <= net_wm_state(xid), what="maximized")
        settle(host)
        host.stop()
        self.assertTrue(json.load(open(state_file(self.sandbox)))["main"]["maximized"])

        host = self.run_host(args=["--hidden"])
        self.assertFalse(host.windows()["main"]["visible"])
        host.invoke("show_main")
        wait_until(lambda: host.windows()["main"]["visible"], what="main shown")
        xid = host.windows()["main"]["xid"]
        wait_until(lambda: {"MAXIMIZED_HORZ", "MAXIMIZED_VERT"} <= net_wm_state(xid), what="maximized again")

    def test_unreadable_file_means_no_remembered_places_and_is_rewritten(self):
        path = state_file(self.sandbox)
        os.makedirs(os.path.dirname(path))
        with open(path, "w") as f:
            f.write('{"main": {"width": 500, "height"')
        host = self.run_host()
        info = settle(host)
        self.assertEqual((info["width"], info["height"]), (390, 720))
        host.stop()
        self.assertEqual(json.load(open(path))["main"]["width"], 390)


if __name__ == "__main__":
    unittest.main()
