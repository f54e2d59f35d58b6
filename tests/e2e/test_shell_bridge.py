"""The command bridge: calls from the embedded page reach the backend and the
shell's granted commands; nothing from another origin does, and the window
never leaves the embedded page."""

import unittest

import harness

RUNNING = {"version": harness.answer("Hyprland 0.45.0 built from branch main\n"), "*": harness.answer("ok\n")}

# Every way a page of another origin could send a request to the command path.
ATTEMPTS = r"""
<!doctype html><html><body><script>
const tag = new URLSearchParams(location.search).get('tag') || 'from-frame';
const ipc = cmd => 'tarnvik://localhost/__ipc/' + encodeURIComponent(cmd);
const body = n => JSON.stringify({args: [tag + '-' + n]});
const report = (n, how, result) => parent.postMessage({tag, n, how, result}, '*');
const tries = [
  n => fetch(ipc('hyprctl'), {method: 'POST', headers: {'Content-Type': 'application/json'}, body: body(n)})
         .then(r => r.text()).then(t => 'read ' + t),
  n => fetch(ipc('hyprctl'), {method: 'POST', mode: 'no-cors', body: body(n)}).then(r => 'opaque ' + r.type),
  n => fetch(ipc('hyprctl'), {method: 'POST', mode: 'no-cors', body: body(n),
                              referrer: 'tarnvik://localhost/index.html'}).then(r => 'opaque ' + r.type),
  n => new Promise((ok, bad) => { const x = new XMLHttpRequest(); x.open('POST', ipc('hyprctl'));
         x.setRequestHeader('Content-Type', 'application/json'); x.onload = () => ok('read ' + x.responseText);
         x.onerror = () => bad('xhr error'); x.send(body(n)); }),
  n => Promise.resolve(navigator.sendBeacon(ipc('hyprctl'), body(n)) ? 'beacon queued' : 'beacon refused'),
  n => { const f = document.createElement('form'); f.method = 'POST'; f.enctype = 'text/plain';
         f.action = ipc('hyprctl'); f.target = 'sink' + n; const i = document.createElement('iframe');
         i.name = 'sink' + n; document.body.append(i, f); f.submit(); return Promise.resolve('form sent'); },
  n => fetch(ipc('write_config'), {method: 'POST', headers: {'Content-Type': 'application/json'},
                                  body: JSON.stringify({content: 'written by ' + tag})}).then(r => r.text()),
  n => fetch(ipc('write_config'), {method: 'POST', mode: 'no-cors',
                                  body: JSON.stringify({content: 'written by ' + tag})}).then(r => 'opaque'),
];
Promise.allSettled(tries.map((t, n) => Promise.resolve().then(() => t(n))
  .then(r => report(n, 'ok', r), e => report(n, 'failed', String(e)))))
  .then(() => setTimeout(() => parent.postMessage({tag, done: true}, '*'), 1500));
</script></body></html>
"""


def config_file(app):
    return app.home / ".config" / "hypr" / "hyprland.conf"


class BridgeTest(harness.AppTestCase):
    """One run serves these calls. Each starts without a configuration file
    in an existing folder, so a write that should not happen would land."""

    @classmethod
    def setUpClass(cls):
        cls.app = cls.start_shared_app(hyprctl=RUNNING)
        config_file(cls.app).parent.mkdir(parents=True)

    def setUp(self):
        self.app.fakes.set_answers("hyprctl", RUNNING)
        config_file(self.app).unlink(missing_ok=True)

    def test_page_reaches_the_backend_through_its_own_bridge(self):
        app = self.app
        # The page's start-up sequence asks whether Hyprland runs: the page's
        # bundled bridge carried that call, no script of this test did.
        harness.wait_until(lambda: ["version"] in app.calls("hyprctl"), what="the page's start-up calls")

    def test_round_trip_of_program_commands(self):
        app = self.app
        self.assertEqual(app.invoke("check_hyprland_running"), {"ok": True, "value": True})
        self.assertEqual(app.invoke("hyprctl", {"args": ["monitors", "-j"]}), {"ok": True, "value": "ok\n"})
        self.assertIn(["monitors", "-j"], app.calls("hyprctl"))
        app.fakes.set_answers("hyprctl", {"*": harness.answer(stderr="no such keyword\n", status=3)})
        self.assertEqual(app.invoke("apply_setting", {"keyword": "general:gaps_in", "value": "12"}),
                         {"ok": False, "value": "no such keyword\n"})
        self.assertIn(["keyword", "general:gaps_in", "12"], app.calls("hyprctl"))
        self.assertEqual(app.invoke("write_config", {"content": "gaps_in = 3\n"}), {"ok": True, "value": None})
        self.assertEqual(config_file(app).read_text(), "gaps_in = 3\n")

    def test_refusals(self):
        app = self.app
        cases = [
            ("Read_Config", {}, "Command Read_Config not found"),
            ("read-config", {}, "Command read-config not found"),
            ("", {}, "Command  not found"),
            ("ext:fs.read_file", {"path": "/etc/passwd"},
             "Command ext:fs.read_file is not allowed by the page-access grant"),
            ("ext:opener.open_path", {"path": "/"}, "Command ext:opener.open_path is not allowed by the page-access grant"),
            ("shell:window.close", {}, "Command shell:window.close is not supported by this shell"),
            ("write_config", {}, "invalid args `content` for command `write_config`: "
                                 "command write_config missing required key content"),
        ]
        for cmd, args, text in cases:
            with self.subTest(cmd=cmd):
                self.assertEqual(app.invoke(cmd, args), {"ok": False, "value": text})
        # The empty name is answered the way every other unknown name is.
        statuses = [app.execute_async(
            "fetch('tarnvik://localhost/__ipc/' + arguments[0], {method: 'POST',"
            " headers: {'Content-Type': 'application/json'}, body: '{}'}).then(r => arguments[1](r.status))",
            name) for name in ("", "Read_Config")]
        self.assertEqual(statuses[0], statuses[1])
        self.assertFalse(config_file(app).exists())

    def test_links_open_in_the_default_browser_only_for_web_addresses(self):
        app = self.app
        self.assertEqual(app.calls("browser"), [])
        url = "https://wiki.hypr.land/Getting-Started/Installation/"
        self.assertEqual(app.invoke("ext:opener.open_url", {"url": url}), {"ok": True, "value": None})
        harness.wait_until(lambda: app.calls("browser") == [[url]], what="the browser to be started")
        refused = app.invoke("ext:opener.open_url", {"url": "file:///etc/passwd"})
        self.assertFalse(refused["ok"])
        # One more web address: once its browser has started, the refused one
        # would have started before it.
        after = "https://wiki.hypr.land/Configuring/"
        self.assertEqual(app.invoke("ext:opener.open_url", {"url": after}), {"ok": True, "value": None})
        harness.wait_until(lambda: [after] in app.calls("browser"), what="the browser for the second address")
        self.assertEqual(sorted(app.calls("browser")), sorted([[url], [after]]))


# Sends a body built in the page (so tens of megabytes never cross the
# driver) and answers {status, answer}.
LARGE_BODY = r"""
const [cmd, kind, size, done] = arguments;
const nest = () => '['.repeat(size) + ']'.repeat(size);
const body = kind === 'payload' ? '{"event":"deep-test","payload":' + nest() + '}'
           : kind === 'argument' ? '{"content":"deep\\n","extra":' + nest() + '}'
           : kind === 'values' ? '{"event":"deep-test","payload":[' + '0,'.repeat(size - 1) + '0]}'
           : '['.repeat(size);
fetch('tarnvik://localhost/__ipc/' + encodeURIComponent(cmd), {method: 'POST',
      headers: {'Content-Type': 'application/json'}, body})
  .then(r => r.json().then(answer => done({status: r.status, answer})))
  .catch(e => done({status: 0, answer: 'fetch failed: ' + e}));
"""

TOO_DEEP = {"ok": False, "value": "the command's arguments nest deeper than 512 levels"}
TOO_MANY = {"ok": False, "value": "the command's arguments hold more than 1000 values"}


class BodyLimitsTest(harness.AppTestCase):
    """Bodies nested deeper, or holding more values, than any the page sends
    are refused before anything is built from them; the program stays up and
    answers the next call."""

    def test_bodies_past_the_limits_are_refused(self):
        app = self.start_app(hyprctl=RUNNING)
        config_file(app).parent.mkdir(parents=True)
        cases = [
            # command, what the body holds, how deep or how many, answer
            ("shell:event.emit", "payload", 500, {"status": 200, "answer": {"ok": True, "value": None}}),
            ("shell:event.emit", "payload", 1_000, {"status": 400, "answer": TOO_DEEP}),
            ("shell:event.emit", "payload", 100_000, {"status": 400, "answer": TOO_DEEP}),
            ("shell:event.emit", "payload", 1_000_000, {"status": 400, "answer": TOO_DEEP}),
            ("write_config", "argument", 100_000, {"status": 400, "answer": TOO_DEEP}),
            # 30 MB that never closes: refused at its 513th byte.
            ("hyprctl", "unclosed", 30_000_000, {"status": 400, "answer": TOO_DEEP}),
            ("shell:event.emit", "values", 900, {"status": 200, "answer": {"ok": True, "value": None}}),
            # 60 MB of values, one level deep.
            ("shell:event.emit", "values", 30_000_000, {"status": 400, "answer": TOO_MANY}),
        ]
        for cmd, kind, size, expected in cases:
            with self.subTest(cmd=cmd, kind=kind, size=size):
                self.assertEqual(app.execute_async(LARGE_BODY, cmd, kind, size), expected)
                self.assertEqual(app.invoke("check_hyprland_running"), {"ok": True, "value": True})
        self.assertFalse(config_file(app).exists())


class OtherOriginsTest(harness.AppTestCase):
    """Each of these leaves frames or navigations behind: a run of its own."""

    def test_frames_of_other_origins_reach_no_command(self):
        app = self.start_app(hyprctl=RUNNING)
        config_file(app).parent.mkdir(parents=True)
        server = self.serve({"/attempts.html": (ATTEMPTS, "text/html")})
        app.execute("""
            window.__frameMessages = [];
            addEventListener('message', e => __frameMessages.push(Object.assign({origin: e.origin}, e.data)));
            const cross = document.createElement('iframe');
            cross.src = arguments[0];
            const opaque = document.createElement('iframe');
            opaque.sandbox = 'allow-scripts allow-forms';
            opaque.srcdoc = arguments[1].replace("|| 'from-frame'", "|| 'from-sandbox'");
            document.body.append(cross, opaque);
        """, server.url("/attempts.html?tag=from-frame"), ATTEMPTS)
        messages = harness.wait_until(
            lambda: (lambda m: m if sum(1 for x in m if x.get("done")) == 2 else None)(
                app.execute("return window.__frameMessages")), timeout=60, what="both frames to finish")
        origins = {m["tag"]: m["origin"] for m in messages}
        self.assertEqual(origins, {"from-frame": server.origin, "from-sandbox": "null"})
        reports = [m for m in messages if not m.get("done")]
        self.assertEqual(len(reports), 16, messages)
        # Whatever the engine let through, no answer was readable...
        for m in reports:
            self.assertNotIn("Hyprland", m["result"], m)
            self.assertFalse(m["result"].startswith("read "), m)
        # ...and nothing reached the backend: the same call from the page
        # itself, made after them, arrives, and arrives alone.
        self.assertTrue(app.invoke("hyprctl", {"args": ["from-page"]})["ok"])
        self.assertIn(["from-page"], app.calls("hyprctl"))
        leaked = [c for c in app.calls("hyprctl") if c and c[0].startswith(("from-frame", "from-sandbox"))]
        self.assertEqual(leaked, [])
        self.assertFalse(config_file(app).exists())

    def test_navigation_away_from_the_page_is_refused(self):
        app = self.start_app(hyprctl=RUNNING)
        server = self.serve({"/away.html": ("<title>away</title><p>away</p>", "text/html")})
        away = server.url("/away.html")
        # Each target with what the shell reports when it refuses it; the
        # engine itself keeps a page of this origin from opening local files,
        # and says so on the console.
        cases = [
            (away, f"refused to leave the embedded page for {away}"),
            ("about:blank", "refused a navigation to about:blank"),
            ("tarnvik://otherhost/index.html", "refused to leave the embedded page for tarnvik://otherhost/index.html"),
            ("data:text/html,<title>data</title>", "refused to leave the embedded page for data:text/html,<title>data</title>"),
            ("file:///etc/hostname", "Not allowed to load local resource: file:///etc/hostname"),
        ]
        for target, refusal in cases:
            with self.subTest(target=target):
                app.execute("setTimeout(() => { location.href = arguments[0]; }, 0);", target)
                harness.wait_until(lambda: refusal in app.log_text(), what=f"the refusal of {target}")
                self.assertEqual(app.url(), "tarnvik://localhost/index.html")
                self.assertEqual(app.title(), "desktop")
                self.assertEqual(app.invoke("check_hyprland_running"), {"ok": True, "value": True})
        self.assertIn("/away.html", server.requests)

    def test_a_document_without_a_response_never_stays_in_the_window(self):
        """about:srcdoc is let through where navigations start, since frames
        load it; in the main frame it must not leave a blank window behind."""
        app = self.start_app(hyprctl=RUNNING)
        server = self.serve({"/top.html": (
            "<button id=go onclick=\"top.location = 'about:srcdoc'\">go</button>", "text/html")})
        entry = "tarnvik://localhost/index.html"

        def navigate_from_the_page():
            app.execute("setTimeout(() => { location.href = 'about:srcdoc'; }, 0);")

        def navigate_from_a_frame_of_another_origin():
            # Above the page's own layout, where a pointer can reach it.
            app.execute("const f = document.createElement('iframe'); f.id = 'other'; f.src = arguments[0];"
                        " f.style.cssText = 'position: fixed; top: 0; left: 0; z-index: 2147483647';"
                        " document.body.append(f);", server.url("/top.html"))
            frame = app.wait_for("iframe#other")
            harness.wait_until(lambda: "/top.html" in server.requests, what="the frame's document")
            app.switch_to_frame(frame)
            try:
                app.click(app.wait_for("#go"))  # a click inside lets a frame navigate the top
            finally:
                app.switch_to_frame(None)

        for how, navigate in (("from the page", navigate_from_the_page),
                              ("from a frame of another origin", navigate_from_a_frame_of_another_origin)):
            with self.subTest(how=how):
                refused = app.log_text().count("refused a navigation to about:srcdoc")
                app.execute("window.__oldDocument = true;")
                navigate()
                # Either the navigation is refused, or the page is shown anew.
                harness.wait_until(
                    lambda: app.log_text().count("refused a navigation to about:srcdoc") > refused or app.execute(
                        "return location.href === arguments[0] && !window.__oldDocument", entry),
                    what="the main frame to show the embedded page")
                app.wait_for_page()
                self.assertEqual(app.url(), entry)
                self.assertEqual(app.invoke("check_hyprland_running"), {"ok": True, "value": True})
        # Frames of the page still get their documents written in place.
        self.assertEqual(app.execute_async(
            "const f = document.createElement('iframe'); f.srcdoc = '<p id=p>in place</p>';"
            " f.onload = () => arguments[0](f.contentDocument.getElementById('p').textContent);"
            " document.body.append(f);"), "in place")


if __name__ == "__main__":
    unittest.main()
