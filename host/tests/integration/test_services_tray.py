"""The tray icon, its menu, the unread badge and close-to-tray, on both kinds of tray: a classic
XEmbed system tray (trayer) and a StatusNotifierItem host (a fake watcher on the bus)."""

import os
import re
import subprocess
import time
import unittest

from plova_harness import PlovaHost, wait_until
from services_fakes import Fake, gdbus_call

UNREAD_3 = "plova \u00b7 3 unread"


def shown(host):
    return host.windows()["main"]["visible"]


class XEmbedTrayTest(unittest.TestCase):
    """Only an XEmbed tray on the screen: the GtkStatusIcon fallback carries the icon."""

    def setUp(self):
        self.trayer = subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                                        "--height", "32", "--SetDockType", "false", "--transparent", "false"],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.host = PlovaHost().start()
        self.addCleanup(self.cleanup)
        self.tray = wait_until(lambda: (lambda s: s if s["xembed_embedded"] and s["xembed_area"][2] > 0 else None)(
            self.host.request("tray_state")), what="the icon in the XEmbed tray")

    def cleanup(self):
        self.host.stop()
        self.trayer.terminate()
        self.trayer.wait()

    def click_icon(self, button):
        x, y, w, h = self.tray["xembed_area"]
        subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", str(button)], check=True)

    def test_icon_tooltip_follows_the_unread_count(self):
        self.assertFalse(self.tray["status_notifier_registered"])
        self.assertEqual(self.tray["tooltip"], "plova")
        self.assertEqual(self.host.invoke("set_unread", {"count": 3}), {"ok": None})
        self.assertEqual(self.host.request("tray_state")["tooltip"], UNREAD_3)
        self.assertIn("error", self.host.invoke("set_unread", {"count": -1}))
        self.assertEqual(self.host.request("tray_state")["tooltip"], UNREAD_3)
        self.host.invoke("set_unread", {"count": 0})
        self.assertEqual(self.host.request("tray_state")["tooltip"], "plova")

    def test_close_hides_to_tray_left_click_brings_it_back_and_quit_ends_with_0(self):
        wait_until(lambda: shown(self.host), what="the main window")
        self.host.request("close_window", label="main")
        wait_until(lambda: not shown(self.host), what="the main window to hide")
        self.assertIn("main", self.host.windows(), "hidden, not destroyed")

        self.click_icon(1)
        wait_until(lambda: shown(self.host), what="the main window after a left click")

        # Right click opens the menu; its last entry is "Quit plova", chosen with the keyboard.
        # A busy machine may map the menu late, so a missed attempt is closed and made again.
        for _ in range(3):
            self.click_icon(3)
            time.sleep(0.7)
            subprocess.run(["xdotool", "key", "Up", "Return"], check=True)
            try:
                self.host.process.wait(timeout=5)
                break
            except subprocess.TimeoutExpired:
                subprocess.run(["xdotool", "key", "Escape"], check=True)
        self.assertEqual(self.host.process.wait(timeout=20), 0)


class StatusNotifierTrayTest(unittest.TestCase):
    """A StatusNotifierItem host on the bus: the item registers there and the XEmbed icon stays hidden."""

    def setUp(self):
        self.watcher = Fake("watcher")
        self.host = PlovaHost().start()
        self.addCleanup(self.cleanup)
        self.item = self.watcher.wait_for(lambda r: "registered" in r, what="the item's registration")[0]["registered"]
        wait_until(lambda: self.host.request("tray_state")["status_notifier_registered"], what="the registration")

    def cleanup(self):
        self.host.stop()
        self.watcher.stop()

    def item_property(self, name):
        return gdbus_call(self.item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties.Get",
                          "org.kde.StatusNotifierItem", name)

    def menu(self, method, *args):
        return gdbus_call(self.item, "/MenuBar", "com.canonical.dbusmenu." + method, *args)

    def test_item_shows_icon_and_tooltip(self):
        self.assertEqual(self.item, f"org.kde.StatusNotifierItem-{self.host.process.pid}-1")
        self.assertFalse(self.host.request("tray_state")["xembed_visible"])
        self.assertIn("'main-tray'", self.item_property("Id"))
        self.assertIn("'plova'", self.item_property("ToolTip"))
        self.host.invoke("set_unread", {"count": 3})
        self.assertIn(f"'{UNREAD_3}'", self.item_property("ToolTip"))
        self.host.invoke("set_unread", {"count": 0})
        self.assertIn("'plova', '')", self.item_property("ToolTip"))

        # The icon: 64 × 64 ARGB, the centre of the disc is opaque green (45, 190, 108).
        pixmap = self.item_property("IconPixmap")
        match = re.search(r"\(64, 64, \[byte ([^\]]*)\]", pixmap)
        self.assertTrue(match, pixmap[:200])
        data = [int(b, 16) for b in match.group(1).split(", ")]
        self.assertEqual(len(data), 64 * 64 * 4)
        centre = (36 * 64 + 28) * 4
        self.assertEqual(data[centre:centre + 4], [255, 45, 190, 108])

    def test_badge_goes_to_the_launcher_entry(self):
        self.host.invoke("set_unread", {"count": 5})
        self.host.invoke("set_unread", {"count": 0})
        badges = self.watcher.wait_for(lambda r: "badge" in r and r["properties"]["count"] == 0, what="badges")
        all_badges = [r for r in self.watcher.records() if "badge" in r]
        self.assertEqual([b["properties"] for b in all_badges],
                         [{"count": 5, "count-visible": True}, {"count": 0, "count-visible": False}])
        self.assertEqual(badges[0]["badge"], "application://com.quorlbyzeph.messenger.desktop")

    def test_activate_and_menu_entries(self):
        layout = self.menu("GetLayout", "0", "-1", "[]")
        self.assertRegex(layout, r"'label': <'Open plova'>.*'type': <'separator'>.*'label': <'Quit plova'>")

        self.host.request("close_window", label="main")
        wait_until(lambda: not shown(self.host), what="the main window to hide")
        gdbus_call(self.item, "/StatusNotifierItem", "org.kde.StatusNotifierItem.Activate", "0", "0")
        wait_until(lambda: shown(self.host), what="the main window after Activate")

        self.host.request("close_window", label="main")
        wait_until(lambda: not shown(self.host), what="the main window to hide again")
        self.menu("Event", "1", "clicked", "<0>", "0")
        wait_until(lambda: shown(self.host), what="the main window after Open plova")

        self.assertTrue(self.host.request("host_state")["close_to_tray"])
        self.menu("Event", "3", "clicked", "<0>", "0")
        self.assertEqual(self.host.process.wait(timeout=20), 0)


class CloseToTrayOffTest(unittest.TestCase):
    def test_closing_the_main_window_ends_the_program(self):
        host = PlovaHost().start()
        try:
            host.invoke("set_close_to_tray", {"enabled": False})
            host.request("close_window", label="main")
            self.assertEqual(host.process.wait(timeout=20), 0)
        finally:
            host.stop()


if __name__ == "__main__":
    unittest.main()
