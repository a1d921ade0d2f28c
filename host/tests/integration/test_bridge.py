"""The command bridge between the page and the host, driven from the real page."""

import json
import unittest

from plova_harness import PlovaHost, SharedHostTestCase, wait_until

FOREIGN_CALLER = "plova only takes calls from its own page."


class BridgeTest(SharedHostTestCase):
    def test_bridge_global_has_the_agreed_shape_and_cannot_be_replaced(self):
        shape = self.host.eval("""
            const h = window.plovaHost;
            window.plovaHost = null;
            return {
              same: window.plovaHost === h, label: h.label, app: h.app,
              kinds: [typeof h.invoke, typeof h.listen, typeof h.emit, typeof h.autostart.isEnabled,
                      typeof h.autostart.enable, typeof h.autostart.disable],
            };""")
        self.assertEqual(shape["same"], True)
        self.assertEqual(shape["label"], "main")
        self.assertEqual(shape["app"], {"name": "plova", "version": "0.1.0", "identifier": "com.quorlbyzeph.messenger"})
        self.assertEqual(shape["kinds"], ["function"] * 6)

    def test_a_command_round_trips_and_changes_host_state(self):
        self.assertEqual(self.host.invoke("set_close_to_tray", {"enabled": False}), {"ok": None})
        self.assertFalse(self.host.request("host_state")["close_to_tray"])
        self.assertEqual(self.host.invoke("set_close_to_tray", {"enabled": True}), {"ok": None})
        self.assertTrue(self.host.request("host_state")["close_to_tray"])

    def test_malformed_calls_are_rejected_with_a_text_and_change_nothing(self):
        cases = [
            ("set_close_to_tray", {"enabled": "no"}, "must be true or false"),
            ("set_close_to_tray", {}, "needs the argument enabled"),
            ("set_unread", {"count": -1}, "must be a whole number from 0 to 4294967295"),
            ("set_unread", {"count": 1.5}, "must be a whole number"),
            ("set_unread", {"count": 4294967296}, "must be a whole number"),
            ("open_link", {"url": 7}, "must be a string"),
            ("nonexistent_command", {}, 'plova has no command named "nonexistent_command".'),
        ]
        for command, args, text in cases:
            with self.subTest(command=command, args=args):
                answer = self.host.invoke(command, args)
                self.assertIn("error", answer)
                self.assertIn(text, answer["error"])
        self.assertTrue(self.host.request("host_state")["close_to_tray"])
        self.assertEqual(self.host.request("opened_links"), [])

    def test_commands_and_bridge_services_reach_their_modules(self):
        # Every command now has its behaviour; these two stand for the invoke and the
        # autostart paths of the bridge.
        self.assertEqual(self.host.invoke("notify", {"title": "t", "body": "b", "target": "{}"}), {"ok": None})
        answer = self.host.eval("""
            try { return await window.plovaHost.autostart.isEnabled(); }
            catch (e) { return e.message; }""")
        self.assertIs(answer, False)

    def test_open_link_hands_only_allowed_addresses_to_the_desktop(self):
        before = len(self.host.request("opened_links"))
        for url in ["https://plova.app/download", "http://plova.app/", "https://plova.app/a b",
                    "https://" + "a" * 3993, "ms-settings:privacy-microphone", "javascript:alert(1)"]:
            self.assertEqual(self.host.invoke("open_link", {"url": url}), {"ok": None}, url)
        opened = self.host.request("opened_links")[before:]
        self.assertEqual(opened, ["https://plova.app/download", "ms-settings:privacy-microphone"])
        self.assertEqual(list(self.host.windows()), ["main"], "no program window was opened for a link")

    def test_a_call_from_a_frame_is_refused(self):
        result = self.host.eval("""
            delete window.__frameResult;
            const frame = document.createElement("iframe");
            frame.srcdoc = '<script src="/frame-probe.js"></scr' + 'ipt>';
            document.body.appendChild(frame);
            for (let i = 0; i < 100 && !window.__frameResult; i++) await new Promise(r => setTimeout(r, 50));
            frame.remove();
            return window.__frameResult || null;""")
        self.assertIsNotNone(result, "the frame's script ran")
        self.assertFalse(result["hasBridge"], "frames get no bridge global")
        self.assertEqual(result["error"], FOREIGN_CALLER)


class EventTest(unittest.TestCase):
    def test_events_reach_every_window_or_exactly_one_and_emit_is_relayed(self):
        with PlovaHost() as host:
            host.open_window("chat-ann")
            for label in ("main", "chat-ann"):
                self.assertEqual(host.eval("return window.plovaHost.label", label=label), label)
                host.eval("window.__record('ping'); window.__record('only-main'); return 1", label=label)

            host.eval('await window.plovaHost.emit("ping", {"from": "chat"}); return 1', label="chat-ann")
            host.request("emit", label="main", event="only-main", payload="x")
            host.request("emit", label="popup", event="only-main", payload="lost")  # no such window: dropped

            def events(label):
                return host.eval("return window.__observed.events", label=label)

            wait_until(lambda: len(events("main")) == 2 and len(events("chat-ann")) == 1, what="event delivery")
            self.assertEqual(events("chat-ann"), [{"event": "ping", "payload": {"from": "chat"}}])
            self.assertEqual(sorted(json.dumps(e, sort_keys=True) for e in events("main")),
                             sorted(json.dumps(e, sort_keys=True) for e in [
                                 {"event": "ping", "payload": {"from": "chat"}},
                                 {"event": "only-main", "payload": "x"}]))

    def test_the_caller_label_comes_from_the_window_not_the_page(self):
        with PlovaHost(args=["--hidden"]) as host:
            host.open_window("chat-bob")
            # A page cannot pretend to be another window: the label it reports is its own.
            label = host.eval("""
                try { window.plovaHost.label = "main"; } catch (e) {}
                return window.plovaHost.label;""", label="chat-bob")
            self.assertEqual(label, "chat-bob")
            self.assertEqual(host.invoke("show_main", label="chat-bob"), {"ok": None})
            wait_until(lambda: host.windows()["main"]["visible"], what="show_main from a chat window")


if __name__ == "__main__":
    unittest.main()
