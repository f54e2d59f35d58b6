"""Accounts on the theme server in the real window: registration, login
failures, logout, and the login kept between runs with its token in the
desktop's secret store (a private keyring), never in page storage."""

import json
import re
import subprocess
import unittest

import harness
from page import NO_APT_PACKAGE, wait_status
from fake_theme_server import FakeThemeServer

CONNECTION_ERROR = "Connection error. Please try again."
# Everything the page keeps in its storage, as [key, value] pairs.
PAGE_STORAGE = ("return [localStorage, sessionStorage].flatMap(s =>"
                " Array.from({length: s.length}, (_, i) => [s.key(i), s.getItem(s.key(i))]))")

# One server for the module, on the address the test build's page knows.
server = FakeThemeServer.for_test_build()
setUpModule, tearDownModule = server.start, server.stop


def account_area(app):
    """The user name shown and the buttons of the sidebar's account area."""
    return app.execute("const a = document.querySelector('.account-area');"
                       " const n = a.querySelector('.account-name');"
                       " return [n ? n.textContent : null, [...a.querySelectorAll('button')].map(b => b.textContent)]")


def dialog(app, name):
    return f"[data-dialog={name}]"


def fill(app, css, text):
    field = app.find(css)
    app.clear(field)
    app.send_keys(field, text)


def log_in(app, email="tester@example.test", password="hunter22"):
    app.click(app.find_by_text(".account-area button", "Login"))
    app.wait_for(dialog(app, "LoginModal"))
    fill(app, f"{dialog(app, 'LoginModal')} input[type=email]", email)
    fill(app, f"{dialog(app, 'LoginModal')} input[type=password]", password)
    app.click(app.find_by_text(f"{dialog(app, 'LoginModal')} button", "Login"))


def auth_error(app):
    return app.execute("const e = document.querySelector('.auth-error'); return e && e.textContent")


def requests_through_the_librarys_load(app, asked):
    """Opens the theme library, waits for its request and returns what the
    server saw from request number `asked` on, that one included."""
    lists = len(server.requests("GET", "/themes"))
    app.click(app.find("button.nav-item[data-section='library']"))
    harness.wait_until(lambda: len(server.requests("GET", "/themes")) > lists, what="the library's request")
    return [(r["method"], r["path"]) for r in server.requests()[asked:]]


def login_answer(token, user):
    return {"success": True, "message": "ok", "data": {"token": token, "user": user}}


class AccountTest(harness.AppTestCase):
    def setUp(self):
        server.reset()

    def test_registration_logs_in_and_logout_sends_nothing(self):
        user = {"id": 7, "username": "newbie", "email": "new@example.test", "joined": "2024-01-01"}
        server.set_answer("POST", "/auth/register", status=201, body=login_answer("tok-new", user))
        app = self.start_app(fakes=NO_APT_PACKAGE, keyring=True)
        wait_status(app, "Hyprland not running")
        self.assertEqual(account_area(app), [None, ["Login", "Register"]])

        app.click(app.find_by_text(".account-area button", "Register"))
        box = dialog(app, "RegisterModal")
        app.wait_for(box)
        fill(app, f"{box} input[type=email]", "new@example.test")
        fill(app, f"{box} input[placeholder=cooluser123]", "newbie")
        fill(app, f"{box} input[type=password]", "pw")
        app.click(app.find_by_text(f"{box} button", "Create Account"))
        self.assertEqual(wait_status(app, "Welcome, newbie! Account created.")[1], "status-bar success")
        self.assertFalse(app.find_all(box))
        self.assertEqual(account_area(app), ["newbie", ["Logout"]])

        [sent] = server.requests("POST", "/auth/register")
        self.assertEqual(sent["headers"].get("content-type"), "application/json")
        self.assertEqual(list(sent["json"].items()),
                         [("email", "new@example.test"), ("username", "newbie"), ("password", "pw")])
        # The user record is kept whole; the token is not in page storage.
        storage = dict(app.execute(PAGE_STORAGE))
        self.assertEqual(json.loads(storage["tarnvik_user"]), user)
        self.assertFalse([k for k, v in storage.items() if "tok-new" in v], storage)

        asked = len(server.requests())
        app.click(app.find_by_text(".account-area button", "Logout"))
        self.assertEqual(wait_status(app, "Logged out")[1], "status-bar")
        self.assertEqual(account_area(app), [None, ["Login", "Register"]])
        self.assertNotIn("tarnvik_user", dict(app.execute(PAGE_STORAGE)))
        # The library's load after it is the next request the server sees.
        self.assertEqual(requests_through_the_librarys_load(app, asked), [("GET", "/themes")])

    def test_a_failed_login_shows_why_in_the_dialog(self):
        app = self.start_app(fakes=NO_APT_PACKAGE)
        wait_status(app, "Hyprland not running")
        # What each kind of answer shows is pinned by the theme-server specs
        # (theme_server.spec.ts); here the real request meets a real server.
        cases = [
            ("the server's message", {"status": 401, "body": {"success": False, "message": "Invalid credentials"}},
             "Invalid credentials"),
            ("no answer", {"drop": True}, CONNECTION_ERROR),
        ]
        for what, answer, expected in cases:
            with self.subTest(what):
                server.set_answer("POST", "/auth/login", **answer)
                asked = len(server.requests("POST", "/auth/login"))
                log_in(app, password="wrong")
                try:
                    harness.wait_until(lambda: auth_error(app) == expected, what=f"the error {expected!r}")
                    self.assertEqual(len(server.requests("POST", "/auth/login")), asked + 1)
                    # The dialog stays open with its button usable again.
                    login = app.find_by_text(f"{dialog(app, 'LoginModal')} button.primary", "Login")
                    self.assertIs(app.property(login, "disabled"), False)
                    self.assertEqual(account_area(app), [None, ["Login", "Register"]])
                finally:
                    app.click(app.find_by_text(f"{dialog(app, 'LoginModal')} button", "Cancel"))

        # A server that is not there at all: the connection is refused.
        server.stop()
        try:
            log_in(app)
            harness.wait_until(lambda: auth_error(app) == CONNECTION_ERROR, what="the connection error")
            self.assertIs(app.property(app.find(f"{dialog(app, 'LoginModal')} button.primary"), "disabled"), False)
        finally:
            server.start()


# --- the secret store, seen from outside the application -----------------------


def gdbus(app, *args):
    out = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.secrets", *args],
                         env=dict(app.environment()), capture_output=True, text=True, timeout=20)
    if out.returncode != 0:
        raise AssertionError(f"gdbus {args}: {out.stderr}")
    return out.stdout


def stored_items(app):
    """The labels of the items in the session's Secret Service, asked
    directly, not through the application."""
    found = gdbus(app, "--object-path", "/org/freedesktop/secrets", "--method",
                  "org.freedesktop.Secret.Service.SearchItems", "@a{ss} {}")
    labels = []
    for item in re.findall(r"objectpath '([^']+)'", found):
        label = gdbus(app, "--object-path", item, "--method", "org.freedesktop.DBus.Properties.Get",
                      "org.freedesktop.Secret.Item", "Label")
        labels.append(re.search(r"<'(.*)'>", label).group(1))
    return labels


def kept_token(app):
    """The token as the page reads it back from the secret store."""
    answer = app.invoke("shell:secret.read")
    if not answer["ok"]:
        raise AssertionError(f"shell:secret.read: {answer['value']}")
    return answer["value"]


def application_processes(app):
    """The application and its web processes (not the bus, keyring or driver)."""
    found = []
    for pid in app.app_pids():
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                program = f.read().split(b"\0")[0].decode(errors="replace")
        except OSError:
            continue
        if program == str(harness.executable()) or "/webkit2gtk-4.1/" in program:
            found.append(pid)
    return found


def restart(app):
    """Closes the application and starts it again in the same HOME, on the
    same session bus and keyring, under the same driver."""
    app._request("DELETE", f"/session/{app.session_id}", None, timeout=30)
    app.session_id = None
    harness.wait_until(lambda: not application_processes(app), timeout=30, what="the application to end")
    caps = {"capabilities": {"alwaysMatch": {
        "webkitgtk:browserOptions": {"binary": str(harness.executable()), "args": []},
        "timeouts": {"script": 30000, "pageLoad": 60000, "implicit": 0},
    }}}
    app.session_id = app._request("POST", "/session", caps, timeout=90)["sessionId"]
    app.wait_for_page()


class KeptLoginTest(harness.AppTestCase):
    def setUp(self):
        server.reset()

    def test_a_login_survives_a_restart_with_its_token_only_in_the_secret_store(self):
        token = "tok-kept-5f1c"
        server.set_answer("POST", "/auth/login", body=login_answer(token, {"id": 3, "username": "keeper"}))
        app = self.start_app(fakes=NO_APT_PACKAGE, keyring=True)
        wait_status(app, "Hyprland not running")
        self.assertEqual(stored_items(app), [])
        log_in(app, email="keeper@example.test")
        wait_status(app, "Welcome back, keeper!")
        harness.wait_until(lambda: kept_token(app) == token, what="the token in the secret store")
        self.assertEqual(len(stored_items(app)), 1)
        storage = app.execute(PAGE_STORAGE)
        self.assertEqual([k for k, _ in storage], ["tarnvik_user"])
        self.assertNotIn(token, json.dumps(storage))

        restart(app)
        asked = len(server.requests())
        harness.wait_until(lambda: account_area(app) == ["keeper", ["Logout"]], what="the restored login")
        self.assertNotIn(token, json.dumps(app.execute(PAGE_STORAGE)))
        # The restored token is the one that publishing sends; the restore
        # itself asked the server nothing: the publish is the next request.
        app.click(app.find("button.nav-item[data-section='theme']"))
        app.click(app.find_by_text("button", "Publish to Library"))
        app.send_keys(app.find("[data-dialog=PublishThemeModal] input"), "Kept")
        app.click(app.find_by_text("[data-dialog=PublishThemeModal] button", "Publish"))
        wait_status(app, "Theme published successfully!")
        self.assertEqual([(r["method"], r["path"]) for r in server.requests()[asked:]], [("POST", "/themes")])
        self.assertEqual([r["headers"].get("authorization") for r in server.requests("POST", "/themes")],
                         ["Bearer " + token])

        app.click(app.find_by_text(".account-area button", "Logout"))
        wait_status(app, "Logged out")
        harness.wait_until(lambda: stored_items(app) == [], what="the token to leave the secret store")
        self.assertIsNone(kept_token(app))
        restart(app)
        wait_status(app, "Hyprland not running")
        self.assertEqual(account_area(app), [None, ["Login", "Register"]])

    def test_without_a_secret_store_a_login_lasts_until_the_program_ends(self):
        server.set_answer("POST", "/auth/login", body=login_answer("tok-brief", {"username": "passer"}))
        app = self.start_app(fakes=NO_APT_PACKAGE, private_bus=False)
        wait_status(app, "Hyprland not running")
        log_in(app)
        wait_status(app, "Welcome back, passer!")
        self.assertEqual(account_area(app), ["passer", ["Logout"]])
        self.assertNotIn("tok-brief", json.dumps(app.execute(PAGE_STORAGE)))
        restart(app)
        wait_status(app, "Hyprland not running")
        self.assertEqual(account_area(app), [None, ["Login", "Register"]])

    def test_a_token_an_earlier_run_left_in_page_storage_moves_to_the_secret_store(self):
        app = self.start_app(fakes=NO_APT_PACKAGE, keyring=True)
        wait_status(app, "Hyprland not running")
        app.execute("localStorage.setItem('tarnvik_user', JSON.stringify({username: 'veteran'}));"
                    " localStorage.setItem('tarnvik_token', 'tok-legacy');")
        restart(app)
        harness.wait_until(lambda: account_area(app) == ["veteran", ["Logout"]], what="the restored login")
        harness.wait_until(lambda: "tarnvik_token" not in dict(app.execute(PAGE_STORAGE)), what="the key to go")
        self.assertEqual(kept_token(app), "tok-legacy")
        self.assertEqual(len(stored_items(app)), 1)


if __name__ == "__main__":
    unittest.main()
