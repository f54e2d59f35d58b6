"""The theme library, installing a theme and publishing, in the real window
against a fake theme server on the loopback address the test build's page
is built with."""

import unittest
from pathlib import Path

import harness
from page import NO_APT_PACKAGE, RUNNING, open_section, picture, quiet, status, wait_status
from fake_theme_server import FakeThemeServer

SOURCE = Path(__file__).resolve().parents[2]
DEFAULT_TEXT = (SOURCE / "tests" / "fixtures" / "ui" / "default_hyprland.conf").read_text()
OLD_FILE = "# my own file\r\ngeneral {\n    gaps_in = 9\n}\nbind = SUPER, Return, exec, kitty\n"

# A configuration text with what markup or a trimming display would change.
NIGHT_CONFIG = ("# Nord <Night> & \"friends\" — ünïcode\n"
                "general {\n\tgaps_in = 12\n    col.active_border = rgba(136, 192, 208, 1.0)\n}\n\n"
                "  decoration {\n    rounding = 8\n  }\n\n")
THEMES = [
    {"name": "Nord Night", "description": "Cool blues", "author": {"username": "ana"}, "likes": 3, "installs": 7,
     "settings": {"general": {"gaps_in": 12, "gaps_out": 24}}, "config": NIGHT_CONFIG},
    {"name": "Plain", "settings": {"decoration": {"rounding": 0}}},
]

# The header's title, the highlighted entries and how many panels show.
SHOWN = ("return [document.querySelector('.header h2').textContent,"
         " [...document.querySelectorAll('.nav-item.active')].map(e => e.dataset.section),"
         " document.querySelectorAll('.content > .panel').length]")
CARDS = ("return [...document.querySelectorAll('.theme-card')]"
         ".map(c => [c.querySelector('h3').textContent, c.querySelector('p').textContent])")

# One server for the module, on the address the test build's page knows.
server = FakeThemeServer.for_test_build()
setUpModule, tearDownModule = server.start, server.stop


def header(app):
    return app.execute("return document.querySelector('.header h2').textContent")


def cards(app):
    return app.execute(CARDS)


def dialog_text(app, name):
    return app.execute(f"const d = document.querySelector('[data-dialog={name}]'); return d && d.innerText")


def theme_lists():
    return server.requests("GET", "/themes")


def config_file(session):
    path = session.home / ".config" / "hypr"
    path.mkdir(parents=True, exist_ok=True)
    return path / "hyprland.conf"


class ThemeTestCase(harness.AppTestCase):
    def setUp(self):
        server.reset()


class LibraryTest(ThemeTestCase):
    def test_every_click_loads_the_list_and_a_failed_load_keeps_the_cards(self):
        server.set_answer("GET", "/themes", body=THEMES)
        app = self.start_app(fakes=NO_APT_PACKAGE)
        # Nothing is loaded at start-up.
        wait_status(app, "Hyprland not running")
        self.assertEqual(theme_lists(), [])

        open_section(app, "library")
        harness.wait_until(lambda: cards(app), what="the cards")
        self.assertEqual(cards(app), [["Nord Night", "Cool blues"], ["Plain", "No description"]])
        self.assertEqual(len(theme_lists()), 1)
        picture(app, "theme-library")
        # The list is asked for without a token or a header of the page's own.
        self.assertNotIn("authorization", theme_lists()[0]["headers"])
        self.assertNotIn("content-type", theme_lists()[0]["headers"])

        # Clicking the entry again while the library shows loads again; the
        # spinner stands until the answer arrives.
        server.set_answer("GET", "/themes", body=THEMES[:1], hold=True)
        open_section(app, "library")
        harness.wait_until(lambda: app.find_all(".loading"), what="the spinner")
        self.assertIn("Loading themes...", app.property(app.find(".loading"), "textContent"))
        server.release()
        harness.wait_until(lambda: cards(app) == [["Nord Night", "Cool blues"]], what="the reloaded list")
        self.assertEqual(len(theme_lists()), 2)
        # The click on the entry that shows keeps it shown, titled and highlighted.
        self.assertEqual(app.execute(SHOWN), ["Theme Library", ["library"], 1])

        server.set_answer("GET", "/themes", status=500, body=[{"name": "never shown"}])
        quiet(app)
        app.click(app.find_by_text("button", "Refresh"))
        self.assertEqual(wait_status(app, "Failed to load themes")[1], "status-bar error")
        self.assertEqual(cards(app), [["Nord Night", "Cool blues"]])
        self.assertEqual(len(theme_lists()), 3)

    def test_an_unreachable_or_empty_library_shows_the_empty_state_and_create_theme(self):
        server.set_answer("GET", "/themes", drop=True)
        app = self.start_app(fakes=NO_APT_PACKAGE)
        # The start-up's own message would replace the one looked for.
        wait_status(app, "Hyprland not running")
        open_section(app, "library")
        shown = harness.wait_until(lambda: (s := status(app)) and s[0].startswith("Failed to load library: ") and s,
                                   what="the load failure")
        self.assertEqual(shown[1], "status-bar error")
        self.assertGreater(len(shown[0]), len("Failed to load library: "), "the failure gives no reason")
        self.assertIn("No themes available", app.property(app.find(".library-empty"), "textContent"))

        server.set_answer("GET", "/themes", body=[])
        quiet(app)
        app.click(app.find_by_text("button", "Refresh"))
        harness.wait_until(lambda: len(theme_lists()) >= 2 and not app.find_all(".loading"), what="the second load")
        self.assertIn("Be the first to publish a theme!", app.property(app.find(".library-empty"), "textContent"))
        asked = len(server.requests())
        app.click(app.find_by_text(".library-empty button", "Create Theme"))
        harness.wait_until(lambda: header(app) == "Theme Builder", what="the Theme Builder")
        # Create Theme asked nothing: the next request is the library's own.
        open_section(app, "library")
        harness.wait_until(lambda: len(server.requests()) > asked, what="the library's request")
        self.assertEqual([(r["method"], r["path"]) for r in server.requests()[asked:]], [("GET", "/themes")])


class InstallTest(ThemeTestCase):
    def test_a_config_is_shown_whole_and_written_only_when_confirmed(self):
        server.set_answer("GET", "/themes", body=THEMES)
        app = self.start_app(hyprctl=RUNNING, fakes=NO_APT_PACKAGE,
                             before_start=lambda s: config_file(s).write_bytes(OLD_FILE.encode()))
        wait_status(app, "Configuration loaded")
        conf = config_file(app)
        backup = conf.with_name("hyprland.conf.backup")
        open_section(app, "library")
        harness.wait_until(lambda: len(cards(app)) == 2, what="the cards")
        reloads = lambda: app.calls("hyprctl").count(["reload"])  # noqa: E731

        # The card's Install asks first, without opening the detail dialog.
        quiet(app)
        app.click(app.find(".theme-card:nth-child(1) button"))
        app.wait_for("[data-dialog=ConfirmThemeInstallModal]")
        self.assertIsNone(dialog_text(app, "ThemeDetailModal"))
        self.assertIn("Nord Night", dialog_text(app, "ConfirmThemeInstallModal"))
        self.assertEqual(app.execute("return document.querySelector('[data-dialog=ConfirmThemeInstallModal] pre')"
                                     ".textContent"), NIGHT_CONFIG)
        app.click(app.find_by_text("[data-dialog=ConfirmThemeInstallModal] button", "Cancel"))
        harness.wait_until(lambda: dialog_text(app, "ConfirmThemeInstallModal") is None, what="the dialog to close")
        self.assertEqual(conf.read_bytes(), OLD_FILE.encode())
        self.assertFalse(backup.exists())
        self.assertEqual(reloads(), 0)
        self.assertIsNone(status(app))

        # From the detail dialog, confirmed: the text is written as it came.
        app.click(app.find(".theme-card:nth-child(1) h3"))
        app.wait_for("[data-dialog=ThemeDetailModal]")
        self.assertIn("ana", dialog_text(app, "ThemeDetailModal"))
        app.click(app.find_by_text("[data-dialog=ThemeDetailModal] button", "Install Theme"))
        app.wait_for("[data-dialog=ConfirmThemeInstallModal]")
        app.click(app.find_by_text("[data-dialog=ConfirmThemeInstallModal] button", "Install"))
        self.assertEqual(wait_status(app, 'Theme "Nord Night" installed!')[1], "status-bar success")
        self.assertEqual(conf.read_bytes(), NIGHT_CONFIG.encode())
        self.assertEqual(backup.read_bytes(), OLD_FILE.encode())
        self.assertEqual(reloads(), 1)
        self.assertIsNone(dialog_text(app, "ThemeDetailModal"))

        # A theme without a config asks nothing, writes nothing, and reloads.
        quiet(app)
        app.click(app.find(".theme-card:nth-child(2) button"))
        wait_status(app, 'Theme "Plain" installed!')
        self.assertIsNone(dialog_text(app, "ConfirmThemeInstallModal"))
        self.assertEqual(conf.read_bytes(), NIGHT_CONFIG.encode())
        self.assertEqual(backup.read_bytes(), OLD_FILE.encode())
        self.assertEqual(reloads(), 2)


class PublishTest(ThemeTestCase):
    def test_publish_sends_the_settings_with_the_token_and_refuses_a_blank_name(self):
        token = "tok-publish-1"
        server.set_answer("POST", "/auth/login", body={"success": True, "message": "ok",
                                                       "data": {"token": token, "user": {"username": "maker"}}})
        # An unlocked keyring takes the token; without one the store's prompt
        # would hold the window.
        app = self.start_app(fakes=NO_APT_PACKAGE, keyring=True)
        wait_status(app, "Hyprland not running")
        open_section(app, "theme")
        app.click(app.find_by_text("button", "Publish to Library"))
        self.assertIn("You need to be logged in to publish themes.", dialog_text(app, "PublishThemeModal"))
        app.click(app.find_by_text("[data-dialog=PublishThemeModal] button", "Login"))
        app.wait_for("[data-dialog=LoginModal]")
        self.assertIsNone(dialog_text(app, "PublishThemeModal"))
        app.send_keys(app.find("[data-dialog=LoginModal] input[type=email]"), "maker@example.test")
        app.send_keys(app.find("[data-dialog=LoginModal] input[type=password]"), "secret")
        app.click(app.find_by_text("[data-dialog=LoginModal] button", "Login"))
        wait_status(app, "Welcome back, maker!")

        quiet(app)
        app.click(app.find_by_text("button", "Publish to Library"))
        name = app.find("[data-dialog=PublishThemeModal] input[placeholder='My Awesome Theme']")
        app.send_keys(name, "   ")
        app.click(app.find_by_text("[data-dialog=PublishThemeModal] button", "Publish"))
        self.assertEqual(wait_status(app, "Please enter a theme name")[1], "status-bar error")
        self.assertEqual(server.requests("POST", "/themes"), [])
        self.assertIsNotNone(dialog_text(app, "PublishThemeModal"))

        app.clear(name)
        app.send_keys(name, "  Dusk  ")
        app.send_keys(app.find("[data-dialog=PublishThemeModal] textarea"), "Warm\uE007evening")  # Enter
        app.click(app.find_by_text("[data-dialog=PublishThemeModal] button", "Publish"))
        self.assertEqual(wait_status(app, "Theme published successfully!")[1], "status-bar success")
        self.assertIsNone(dialog_text(app, "PublishThemeModal"))

        [sent] = server.requests("POST", "/themes")
        self.assertEqual(sent["headers"].get("authorization"), "Bearer " + token)
        self.assertEqual(sent["headers"].get("content-type"), "application/json")
        body = sent["json"]
        self.assertEqual(list(body), ["name", "description", "config", "settings"])
        self.assertEqual(body["name"], "  Dusk  ")
        self.assertEqual(body["description"], "Warm\nevening")
        # Nothing was loaded or changed: the generated text of the defaults,
        # and the model it was generated from.
        self.assertEqual(body["config"], DEFAULT_TEXT)
        self.assertEqual(list(body["settings"]), ["general", "decoration", "animations", "input"])
        self.assertEqual([body["settings"]["general"][k] for k in ("gaps_in", "gaps_out", "border_size")], [5, 10, 2])


if __name__ == "__main__":
    unittest.main()
