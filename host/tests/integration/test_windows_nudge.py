"""Nudge and layout on the real main window, under openbox."""

import time
import unittest

from plova_harness import PlovaHost, wait_until, x_window_info
from windows_desktop import WindowManagerTestCase, frame_extents, is_urgent, move_window, net_wm_state, outer_frame, settle


def sample_x(xid, seconds=0.8):
    """Positions of the window sampled while a shake may run."""
    seen = []
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        seen.append(x_window_info(xid)["x"])
        time.sleep(0.01)
    return seen


class NudgeTest(WindowManagerTestCase):
    def setUp(self):
        self.host = PlovaHost().start()
        self.addCleanup(self.host.stop)
        settle(self.host)
        self.xid = self.host.windows()["main"]["xid"]
        wait_until(lambda: self.host.windows()["main"]["active"], what="the main window focused")

    def test_focused_window_shakes_without_attention_and_ends_where_it_began(self):
        start = x_window_info(self.xid)
        self.assertEqual(self.host.invoke("nudge_window", {"shake": True}), {"ok": None})
        # A second nudge during the shake starts no other one.
        self.assertEqual(self.host.invoke("nudge_window", {"shake": True}), {"ok": None})
        seen = sample_x(self.xid)
        self.assertGreater(max(seen), start["x"], seen)
        self.assertLess(min(seen), start["x"], seen)
        self.assertLessEqual(max(seen) - start["x"], 6, seen)
        self.assertLessEqual(start["x"] - min(seen), 6, seen)
        end = settle(self.host)
        self.assertEqual((end["x"], end["y"]), (start["x"], start["y"]))
        self.assertFalse(is_urgent(self.xid))

    def test_unfocused_window_gets_attention_until_it_is_brought_forward(self):
        self.host.open_window("other")
        wait_until(lambda: not self.host.windows()["main"]["active"], what="focus elsewhere")
        start = x_window_info(self.xid)
        self.assertEqual(self.host.invoke("nudge_window", {"shake": False}, label="other"), {"ok": None})
        wait_until(lambda: is_urgent(self.xid), what="the urgency hint")
        self.assertIn("DEMANDS_ATTENTION", net_wm_state(self.xid))
        self.assertEqual(set(sample_x(self.xid, 0.5)), {start["x"]})  # shake false: no movement
        self.host.invoke("show_main", label="other")
        wait_until(lambda: not is_urgent(self.xid), what="attention cleared by focus")

    def test_hidden_window_gets_attention_but_no_shake(self):
        self.host.request("hide_window", label="main")
        wait_until(lambda: not self.host.windows()["main"]["visible"], what="main hidden")
        before = self.host.windows()["main"]
        self.host.open_window("other")
        self.host.invoke("nudge_window", {"shake": True}, label="other")
        time.sleep(0.6)
        after = self.host.windows()["main"]
        self.assertEqual((after["x"], after["y"], after["visible"]), (before["x"], before["y"], False))
        # Asked for, though a hidden window shows it nowhere until it is mapped again.
        self.assertTrue(self.host.request("urgency"))

    def test_layout_widens_to_840_and_back_moving_left_at_the_screen_edge(self):
        move_window(self.xid, 800, 100)
        start = settle(self.host)
        self.assertEqual(self.host.invoke("set_layout", {"mode": "conversation"}), {"ok": None})
        wait_until(lambda: x_window_info(self.xid)["width"] == 840, what="the wider window")
        frame = outer_frame(self.xid)
        self.assertEqual(frame["inner_height"], 720)
        # The left edge was 480 px from the right edge of the 1280 px screen: moved left so the
        # window keeps 8 px to the screen's edge.
        self.assertEqual(frame["x"], 1280 - 840 - 8)
        self.assertEqual(frame["y"] + frame_extents(self.xid)[2], start["y"])
        self.assertEqual(self.host.invoke("set_layout", {"mode": "conversation"}), {"ok": None})
        self.assertEqual(self.host.invoke("set_layout", {"mode": "list"}), {"ok": None})
        wait_until(lambda: x_window_info(self.xid)["width"] == 390, what="the narrow window again")
        self.assertEqual(x_window_info(self.xid)["height"], 720)

    def test_maximized_or_full_screen_window_is_neither_shaken_nor_widened(self):
        for action, undo, state in (("maximize", "unmaximize", {"MAXIMIZED_HORZ", "MAXIMIZED_VERT"}),
                                    ("fullscreen", "unfullscreen", {"FULLSCREEN"})):
            self.host.request("window_action", action=action)
            wait_until(lambda: state <= net_wm_state(self.xid), what=action)
            before = settle(self.host)
            self.host.invoke("nudge_window", {"shake": True})
            self.host.invoke("set_layout", {"mode": "conversation"})
            self.assertEqual(set(sample_x(self.xid, 0.5)), {before["x"]}, action)
            self.assertEqual(x_window_info(self.xid)["width"], before["width"], action)
            self.host.request("window_action", action=undo)
            wait_until(lambda: not state & net_wm_state(self.xid), what=undo)


class ScaledNudgeTest(WindowManagerTestCase):
    def test_at_scale_2_the_first_step_is_12_physical_pixels(self):
        host = PlovaHost(env={"GDK_SCALE": "2"}).start()
        self.addCleanup(host.stop)
        xid = host.windows()["main"]["xid"]
        wait_until(lambda: host.windows()["main"]["active"], what="the main window focused")
        start = settle(host)
        host.invoke("nudge_window", {"shake": True})
        seen = sample_x(xid)
        self.assertEqual(max(seen) - start["x"], 12, seen)
        self.assertEqual(start["x"] - min(seen), 12, seen)
        end = settle(host)
        self.assertEqual((end["x"], end["y"]), (start["x"], start["y"]))


if __name__ == "__main__":
    unittest.main()
