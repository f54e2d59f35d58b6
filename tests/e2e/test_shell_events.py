"""Events from the backend to the page: emitted on a worker thread (the
install commands run as tasks), carried to the main loop and delivered to
every listener of the event until it unlistens."""

import unittest

import harness

# Wraps the receiver the page's bridge installed: handlers from 900000 up are
# this test's, the rest are the page's own subscriptions.
INTERCEPT = """
const receiver = globalThis.__tarnvikEvents;
if (!receiver) return 'the page installed no event receiver';
window.__events = {mine: {}, page: []};
const deliver = receiver.deliver.bind(receiver);
// A batch holds runs of [handler ids, payloads]; the page's receiver skips ids it does not know.
receiver.deliver = (batch) => {
    for (const [handlers, payloads] of JSON.parse(batch))
        for (const handler of handlers)
            for (const payload of payloads) {
                if (handler >= 900000) (__events.mine[handler] = __events.mine[handler] || []).push(payload);
                else __events.page.push([handler, payload]);
            }
    return deliver(batch);
};
return 'ok';
"""

PROGRESS = ["Installing Hyprland via apt...", "Hyprland installed successfully!"]


class EventsTest(harness.AppTestCase):
    def mine(self, app, handler):
        return app.execute("return (window.__events.mine[arguments[0]] || []).slice()", handler)

    def listen(self, app, event, handler):
        answer = app.invoke("shell:event.listen", {"event": event, "handler": handler})
        self.assertTrue(answer["ok"], answer)
        return answer["value"]

    def test_worker_thread_events_reach_listeners_until_they_unlisten(self):
        app = self.start_app(fakes={"pkexec": {"*": harness.answer()}})
        harness.wait_until(lambda: app.execute("return !!globalThis.__tarnvikEvents"), what="the page's subscriptions")
        self.assertEqual(app.execute(INTERCEPT), "ok")
        first = self.listen(app, "install-progress", 900001)
        self.listen(app, "install-progress", 900002)
        self.listen(app, "install-log", 900003)

        self.assertEqual(app.invoke("install_hyprland_package", {"packageManager": "apt"}), {"ok": True, "value": None})
        harness.wait_until(lambda: len(self.mine(app, 900002)) == 2, what="two progress events")
        self.assertEqual(self.mine(app, 900001), PROGRESS)
        self.assertEqual(self.mine(app, 900002), PROGRESS)
        self.assertEqual(self.mine(app, 900003), [], "no log lines from a package install")
        self.assertEqual(app.calls("pkexec"), [["apt-get", "install", "-y", "hyprland"]])
        # The page's own subscriptions, made through its bundled bridge, got them too.
        page_texts = [p for _, p in app.execute("return window.__events.page")]
        self.assertEqual([t for t in page_texts if t in PROGRESS], PROGRESS)

        self.assertEqual(app.invoke("shell:event.unlisten", {"event": "install-progress", "id": first}),
                         {"ok": True, "value": None})
        self.assertTrue(app.invoke("install_hyprland_package", {"packageManager": "apt"})["ok"])
        harness.wait_until(lambda: len(self.mine(app, 900002)) == 4, what="the second install's events")
        self.assertEqual(self.mine(app, 900002), PROGRESS * 2)
        self.assertEqual(self.mine(app, 900001), PROGRESS, "an unlistened handler gets nothing more")

    def test_log_lines_arrive_in_order_as_json_strings(self):
        lines = ["Reading package lists...", 'quotes " and \\ backslash', "non-ascii: \u00e9\u00fc\u4e2d", "Done"]
        app = self.start_app(fakes={"pkexec": {"*": harness.answer(stdout="\n".join(lines) + "\n")}})
        harness.wait_until(lambda: app.execute("return !!globalThis.__tarnvikEvents"), what="the page's subscriptions")
        self.assertEqual(app.execute(INTERCEPT), "ok")
        self.listen(app, "install-log", 900010)
        answer = app.invoke("install_hyprland_deps")
        self.assertTrue(answer["ok"], answer)
        harness.wait_until(lambda: len(self.mine(app, 900010)) >= len(lines), what="the log lines")
        self.assertEqual(self.mine(app, 900010), lines)


if __name__ == "__main__":
    unittest.main()
