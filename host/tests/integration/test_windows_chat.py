"""Chat windows and the session relay in the real program, under openbox."""

import unittest

from plova_harness import PlovaHost, wait_until, x_size_hints, x_window_info
from windows_desktop import (WindowManagerTestCase, events_seen, move_window, outer_frame, record_events, settle)

CHAT_EVENTS = ("chat-dismissed", "chat-closed", "session-updated", "session-refresh-needed")


class ChatWindowTest(WindowManagerTestCase):
    def setUp(self):
        self.host = PlovaHost().start()
        self.addCleanup(self.host.stop)
        settle(self.host)
        record_events(self.host, "main", *CHAT_EVENTS)

    def open_chat(self, friend_id, title="Friend"):
        answer = self.host.invoke("open_chat_window", {"friendId": friend_id, "title": title})
        if answer == {"ok": True}:
            self.host.wait_for_page("chat-" + friend_id)
        return answer

    def chat_labels(self):
        return sorted(label for label in self.host.windows() if label.startswith("chat-"))

    def test_one_window_per_friend_with_its_title_size_and_minimum(self):
        self.assertEqual(self.open_chat("ann", "Ann " + "x" * 70), {"ok": True})
        self.assertEqual(self.open_chat("blank", "   "), {"ok": True})
        windows = self.host.windows()
        self.assertEqual(windows["chat-ann"]["title"], "Ann " + "x" * 56)
        self.assertEqual(windows["chat-blank"]["title"], "plova")
        self.assertEqual(self.host.eval("return window.plovaHost.label", label="chat-ann"), "chat-ann")
        xid = windows["chat-ann"]["xid"]
        info = x_window_info(xid)
        self.assertEqual((info["width"], info["height"]), (430, 600))
        self.assertIn("minimum size: 340 by 420", x_size_hints(xid))

        # A second open brings the same window forward: still one window, now focused again.
        self.assertTrue(wait_until(lambda: self.host.windows()["chat-blank"]["active"], what="the newest chat focused"))
        self.assertEqual(self.open_chat("ann", "Ann"), {"ok": True})
        wait_until(lambda: self.host.windows()["chat-ann"]["active"], what="chat-ann brought forward")
        self.assertEqual(self.chat_labels(), ["chat-ann", "chat-blank"])
        self.assertEqual(self.host.windows()["chat-ann"]["title"], "Ann " + "x" * 56)

        for bad in ("x" * 65, "a_b", "caf\u00e9", ""):
            self.assertEqual(self.open_chat(bad), {"ok": False}, bad)
        self.assertEqual(self.chat_labels(), ["chat-ann", "chat-blank"])

    def test_cascade_beside_the_main_window_flipping_left_at_the_screen_edge(self):
        main_xid = self.host.windows()["main"]["xid"]
        move_window(main_xid, 20, 50)
        main = settle(self.host) and outer_frame(main_xid)
        self.open_chat("a1")
        self.open_chat("a2")
        first = outer_frame(self.host.windows()["chat-a1"]["xid"])
        second = outer_frame(self.host.windows()["chat-a2"]["xid"])
        # openbox may put a new window's frame one pixel left of the requested corner.
        self.assertLessEqual(abs(first["x"] - (main["x"] + main["width"] + 12)), 1, (main, first))
        self.assertEqual(first["y"], main["y"])
        self.assertEqual((second["x"] - first["x"], second["y"] - first["y"]), (28, 28))

        # Near the right edge the next one opens on the main window's left side, three steps on.
        move_window(main_xid, 700, 100)
        main = settle(self.host) and outer_frame(main_xid)
        self.open_chat("a3")
        third = outer_frame(self.host.windows()["chat-a3"]["xid"])
        self.assertLessEqual(abs(third["x"] - (main["x"] - 430 - 12 - 56)), 1, (main, third))
        self.assertEqual(third["y"], main["y"] + 56)

        # With one chat open and the main window at 440, neither side has room: the new one is
        # held at the screen's left edge.
        self.host.request("close_window", label="chat-a1")
        self.host.request("close_window", label="chat-a2")
        wait_until(lambda: self.chat_labels() == ["chat-a3"], what="two chats closed")
        move_window(main_xid, 440, 100)
        main = settle(self.host) and outer_frame(main_xid)
        self.open_chat("a4")
        fourth = outer_frame(self.host.windows()["chat-a4"]["xid"])
        self.assertLessEqual(fourth["x"], 1, (main, fourth))
        self.assertEqual(fourth["y"], main["y"] + 28)

    def test_close_box_sends_dismissed_then_closed(self):
        self.open_chat("ann")
        self.host.request("close_window", label="chat-ann")
        wait_until(lambda: ("chat-closed", "ann") in events_seen(self.host), what="chat-closed")
        self.assertEqual(events_seen(self.host), [("chat-dismissed", "ann"), ("chat-closed", "ann")])
        self.assertEqual(self.chat_labels(), [])

    def test_sign_out_announces_null_then_closes_every_chat_window(self):
        for friend in ("a", "b", "c"):
            self.open_chat(friend)
        record_events(self.host, "chat-a", *CHAT_EVENTS)
        self.assertEqual(self.host.invoke("share_session", {"session": '{"access_token":"t"}'}), {"ok": None})
        self.assertEqual(self.host.invoke("shared_session", label="chat-b"), {"ok": '{"access_token":"t"}'})
        self.assertEqual(self.host.invoke("request_session_refresh", label="chat-a"), {"ok": None})
        wait_until(lambda: ("session-refresh-needed", None) in events_seen(self.host), what="the refresh request")
        self.assertEqual(events_seen(self.host, "chat-a"), [("session-updated", '{"access_token":"t"}')])

        self.assertEqual(self.host.invoke("share_session", {"session": None}), {"ok": None})
        wait_until(lambda: self.chat_labels() == [], what="every chat window closed")
        wait_until(lambda: len(events_seen(self.host)) == 9, what="all events at the main window")
        seen = events_seen(self.host)
        self.assertEqual(seen[:3], [("session-updated", '{"access_token":"t"}'), ("session-refresh-needed", None),
                                    ("session-updated", None)])
        for friend in ("a", "b", "c"):
            self.assertLess(seen.index(("chat-dismissed", friend)), seen.index(("chat-closed", friend)))
        self.assertEqual(self.host.invoke("shared_session"), {"ok": None})

    def test_close_chat_windows_closes_only_chat_windows(self):
        self.open_chat("a")
        self.open_chat("b")
        self.assertEqual(self.host.invoke("close_chat_windows", label="chat-a"), {"ok": None})
        wait_until(lambda: self.chat_labels() == [], what="chat windows closed")
        self.assertIn("main", self.host.windows())
        wait_until(lambda: len(events_seen(self.host)) == 4, what="the close events")


if __name__ == "__main__":
    unittest.main()
