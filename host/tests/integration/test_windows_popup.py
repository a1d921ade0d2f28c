"""The online popup card in the real program, under openbox: its hints, place, card relay and
clicks, and that it never takes the keyboard focus."""

import time
import unittest

from plova_harness import PlovaHost, wait_until, x_window_info
from windows_desktop import (WindowManagerTestCase, active_window, cardinals, events_seen, frame_extents, net_wm_state,
                             record_events, settle, x_prop)


class PopupCardTest(WindowManagerTestCase):
    def setUp(self):
        self.host = PlovaHost().start()
        self.addCleanup(self.host.stop)
        settle(self.host)

    def show(self, card):
        answer = self.host.invoke("show_online_popup", {"card": card})
        self.assertEqual(answer, {"ok": True})
        self.host.wait_for_page("popup")

    def test_card_window_hints_place_and_focus(self):
        main_xid = self.host.windows()["main"]["xid"]
        wait_until(lambda: active_window() == main_xid, what="the main window focused")
        self.show('{"name":"Ann"}')
        popup = self.host.windows()["popup"]
        xid = popup["xid"]
        info = x_window_info(xid)
        # 340 x 92, 16 px from the right edge and 64 px above the bottom of the 1280 x 1024 screen.
        self.assertEqual((info["width"], info["height"], info["x"], info["y"]), (340, 92, 924, 868))
        self.assertTrue(info["viewable"])
        self.assertEqual(frame_extents(xid), (0, 0, 0, 0))  # no frame, no title bar
        state = net_wm_state(xid)
        self.assertTrue({"ABOVE", "SKIP_TASKBAR", "SKIP_PAGER"} <= state, state)
        self.assertEqual(cardinals(xid, "_NET_WM_DESKTOP"), [0xFFFFFFFF])  # sticky: on every desktop
        self.assertIn("Client accepts input or input focus: False", x_prop("-id", str(xid), "WM_HINTS"))
        self.assertEqual(popup["title"], "plova")
        # The user keeps typing where they were.
        time.sleep(0.3)
        self.assertEqual(active_window(), main_xid)
        self.assertTrue(self.host.windows()["main"]["active"])
        self.assertFalse(self.host.windows()["popup"]["active"])
        self.assertEqual(self.host.eval("return window.plovaHost.label", label="popup"), "popup")

    def test_later_cards_replace_the_stored_one_and_reach_the_open_popup(self):
        self.assertEqual(self.host.invoke("popup_card"), {"ok": None})
        self.show('{"n":1}')
        record_events(self.host, "popup", "popup-card")
        self.assertEqual(self.host.invoke("show_online_popup", {"card": '{"n":2}'}), {"ok": True})
        wait_until(lambda: events_seen(self.host, "popup"), what="popup-card in the popup")
        self.assertEqual(events_seen(self.host, "popup"), [("popup-card", '{"n":2}')])
        self.assertEqual(self.host.invoke("popup_card", label="popup"), {"ok": '{"n":2}'})
        self.assertEqual([label for label in self.host.windows() if label == "popup"], ["popup"])

        # Closed, the card stays; the next card opens a new window that reads the newest card.
        self.assertEqual(self.host.invoke("close_popup", label="popup"), {"ok": None})
        wait_until(lambda: "popup" not in self.host.windows(), what="the popup closed")
        self.assertEqual(self.host.invoke("popup_card"), {"ok": '{"n":2}'})
        self.show('{"n":3}')
        self.assertEqual(self.host.invoke("popup_card", label="popup"), {"ok": '{"n":3}'})

    def test_click_closes_the_card_shows_main_and_tells_every_window(self):
        record_events(self.host, "main", "notification-clicked")
        self.host.request("hide_window", label="main")
        wait_until(lambda: not self.host.windows()["main"]["visible"], what="main hidden")
        self.show('{"n":1}')
        target = '{"type":"chat","friendId":"ann"}'
        self.assertEqual(self.host.invoke("popup_clicked", {"target": target}, label="popup"), {"ok": None})
        wait_until(lambda: "popup" not in self.host.windows(), what="the popup closed")
        wait_until(lambda: self.host.windows()["main"]["visible"], what="the main window shown")
        wait_until(lambda: events_seen(self.host), what="notification-clicked")
        self.assertEqual(events_seen(self.host), [("notification-clicked", target)])


if __name__ == "__main__":
    unittest.main()
