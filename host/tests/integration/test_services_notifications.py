"""Desktop notifications through a notification server on the bus (a FAKE server that records
what it shows and can click it), and the silence when there is no server at all."""

import json
import unittest

from plova_harness import PlovaHost, wait_until
from services_fakes import BareSessionBus, Fake, gdbus_call

TARGET = json.dumps({"type": "chat", "friendId": "f-1"}, separators=(",", ":"))


def main_visible(host):
    return host.windows()["main"]["visible"]


def events_of(host, label, event="notification-clicked"):
    return [e["payload"] for e in host.eval("return window.__observed.events", label=label) if e["event"] == event]


class NotificationTest(unittest.TestCase):
    def setUp(self):
        self.server = Fake("notifications")
        self.host = PlovaHost().start()
        self.addCleanup(self.cleanup)

    def cleanup(self):
        self.host.stop()
        self.server.stop()

    def test_texts_are_shown_literally_from_the_application(self):
        answer = self.host.invoke("notify", {"title": "Tom & <Jerry>", "body": "<b>hi</b> & 'bye'", "target": TARGET})
        self.assertEqual(answer, {"ok": None})
        shown = self.server.wait_for(lambda r: "summary" in r, what="the notification")[0]
        self.assertEqual(shown["summary"], "Tom & <Jerry>", "the summary is plain text by protocol")
        # This server reads markup in the body, so the body arrives escaped and shows literally.
        self.assertEqual(shown["body"], "&lt;b&gt;hi&lt;/b&gt; &amp; &apos;bye&apos;")
        self.assertEqual(shown["app_name"], "com.quorlbyzeph.messenger")
        self.assertEqual(shown["hints"].get("desktop-entry"), "com.quorlbyzeph.messenger")
        self.assertIn("default", shown["actions"][0::2])

    def test_click_shows_the_main_window_and_hands_each_window_its_target(self):
        self.host.open_window("chat-ann")
        for label in ("main", "chat-ann"):
            self.assertTrue(self.host.eval("return window.__record('notification-clicked')", label=label))
        self.host.request("close_window", label="main")
        wait_until(lambda: not main_visible(self.host), what="the main window to hide")

        other = json.dumps({"type": "request"})
        self.host.invoke("notify", {"title": "Ann", "body": "hello", "target": TARGET}, label="chat-ann")
        self.host.invoke("notify", {"title": "Bob", "body": "hi", "target": other})
        wait_until(lambda: len([r for r in self.server.records() if "summary" in r]) == 2, what="two notifications")
        first, second = (r["id"] for r in self.server.records() if "summary" in r)

        # The older notification still carries the target it was made with.
        gdbus_call("org.freedesktop.Notifications", "/org/freedesktop/Notifications", "test.FakeNotifications.Click",
                   str(first))
        wait_until(lambda: main_visible(self.host), what="the main window after the click")
        for label in ("main", "chat-ann"):
            self.assertEqual(wait_until(lambda: events_of(self.host, label), what=f"the event in {label}"), [TARGET])
        gdbus_call("org.freedesktop.Notifications", "/org/freedesktop/Notifications", "test.FakeNotifications.Click",
                   str(second))
        wait_until(lambda: len(events_of(self.host, "main")) == 2, what="the second click")
        self.assertEqual(events_of(self.host, "main"), [TARGET, other])


class NoNotificationServerTest(unittest.TestCase):
    def test_notify_is_silent_without_a_server(self):
        bus = BareSessionBus()
        host = PlovaHost(env={"DBUS_SESSION_BUS_ADDRESS": bus.address})
        try:
            host.start()
            self.assertEqual(host.invoke("notify", {"title": "a", "body": "b", "target": TARGET}), {"ok": None})
            self.assertEqual(host.invoke("show_main"), {"ok": None}, "the program carries on")
        finally:
            host.stop()
            bus.stop()


if __name__ == "__main__":
    unittest.main()
