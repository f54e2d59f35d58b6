"""The interface shell in the real window: start-up with Hyprland running and
not running, the navigation and its header title, the Monitors panel, and
screenshots of the frame at the window's two sizes."""

import json
import os
import time
import unittest

import harness
from page import NO_APT_PACKAGE, RUNNING, open_section, picture, status, wait_status


NAV = [
    ("setup", "Setup"),
    ("general", "General"),
    ("decoration", "Decoration"),
    ("animations", "Animations"),
    ("input", "Input"),
    ("monitors", "Monitors"),
    ("keybinds", "Keybinds"),
    ("theme", "Theme Builder"),
    ("library", "Theme Library"),
]
# The library's entry loads from the theme server, whose fixed port belongs to
# the tests that run a fake one (test_ui_themes opens the library itself).
NAV_OFF_SERVER = [entry for entry in NAV if entry[0] != "library"]


def indicator(app):
    return app.execute("const el = document.querySelector('.connection-status'); return [el.textContent, el.className]")


def header_title(app):
    return app.text(app.find(".header h2"))


def config_dir(session):
    path = session.home / ".config" / "hypr"
    path.mkdir(parents=True, exist_ok=True)
    return path


class StartupWithHyprlandRunningTest(harness.AppTestCase):
    def test_connects_then_shows_the_load_outcome_and_takes_the_files_values(self):
        # The configuration file is a pipe the test opens only `hold` seconds
        # after "Connected to Hyprland" shows, so the load waits that long for
        # the file's text while the window goes on serving the page.
        hold = 1.5
        app = self.start_app(hyprctl=RUNNING, fakes=NO_APT_PACKAGE,
                             before_start=lambda session: os.mkfifo(config_dir(session) / "hyprland.conf"))
        self.assertEqual(wait_status(app, "Connected to Hyprland"), ["Connected to Hyprland", "status-bar success"])
        time.sleep(hold)
        with open(config_dir(app) / "hyprland.conf", "w") as pipe:
            pipe.write("general {\n    gaps_in = 7\n    gaps_out = 14\n    border_size = 3\n}\n"
                       "decoration {\n    rounding = 4\n    active_opacity = 0.5\n}\n")
        self.assertEqual(wait_status(app, "Configuration loaded"), ["Configuration loaded", "status-bar success"])
        loaded_seen = time.monotonic()
        harness.wait_until(lambda: status(app) is None, timeout=6, what="the status line to clear")
        # The connection message's own timer empties the line, 3 s after it
        # appeared: about 1.5 s after the outcome, not the outcome's 3 s.
        self.assertLess(time.monotonic() - loaded_seen, 3.0 - hold / 2)

        self.assertEqual(indicator(app), [" Connected", "connection-status connected"])
        self.assertEqual(app.calls("hyprctl"), [["version"], ["version"]])

        open_section(app, "general")
        values = app.execute("return [...document.querySelectorAll('.slider-value')].map(e => e.textContent)")
        self.assertEqual(values, ["7px", "14px", "3px"])
        open_section(app, "decoration")
        # Only the four values are read: the file's opacity stays out of the model.
        values = app.execute("return [...document.querySelectorAll('.slider-value')].map(e => e.textContent)")
        self.assertEqual(values[:3], ["4px", "100%", "90%"])


class ShellWithHyprlandStoppedTest(harness.AppTestCase):
    """One run serves these checks; none of them writes a file."""

    @classmethod
    def setUpClass(cls):
        def old_file(session):
            (config_dir(session) / "hyprland.conf").write_text("general {\n    gaps_in = 33\n}\n")

        cls.app = cls.start_shared_app(fakes=NO_APT_PACKAGE, before_start=old_file)
        # Read before any test replaces it; it stands for 3 s.
        cls.start_message = harness.wait_until(lambda: status(cls.app), timeout=10, what="the start-up message")
        cls.startup_calls = cls.app.calls("hyprctl")

    def setUp(self):
        self.app.fakes.set_answers("hyprctl", {"*": harness.NOT_RUNNING})

    def test_start_up_reports_hyprland_not_running_and_reads_no_file(self):
        app = self.app
        self.assertEqual(self.start_message, ["Hyprland not running", "status-bar error"])
        self.assertEqual(indicator(app), [" Disconnected", "connection-status"])
        # System detection and the connection check; nothing else at start-up.
        self.assertEqual(self.startup_calls, [["version"], ["version"]])
        open_section(app, "general")
        self.assertEqual(app.execute("return document.querySelector('.slider-value').textContent"), "5px")
        self.assertEqual(header_title(app), "General")

    def test_header_title_and_highlight_follow_every_entry(self):
        app = self.app
        for section, label in NAV_OFF_SERVER + NAV_OFF_SERVER[::-1]:
            open_section(app, section)
            self.assertEqual(header_title(app), label)
            active = app.execute("return [...document.querySelectorAll('.nav-item.active')]"
                                 ".map(e => [e.dataset.section, e.querySelector('.nav-label').textContent])")
            self.assertEqual(active, [[section, label]])

    def test_the_nine_entries_draw_their_icons_as_characters(self):
        icons = self.app.execute("return [...document.querySelectorAll('.nav-item .nav-icon')].map(e => e.textContent)")
        self.assertEqual(icons, ["\U0001F3E0", "\u2699", "\u2728", "\u25B6", "\u2328", "\U0001F5B5", "\u2318",
                                 "\U0001F3A8", "\U0001F4DA"])

    def test_a_dialog_closes_by_a_click_on_its_overlay_only(self):
        app = self.app
        app.click(app.find_by_text(".account-area button", "Login"))
        overlay = "[data-dialog='LoginModal']"
        app.wait_for(overlay)
        look = app.execute(
            f"const o = getComputedStyle(document.querySelector(\"{overlay}\"));"
            f" const b = document.querySelector(\"{overlay} .modal\").getBoundingClientRect();"
            " return [o.position, o.zIndex, o.backgroundColor, Math.round(b.width), innerWidth]")
        self.assertEqual(look[:3], ["fixed", "1000", "rgba(0, 0, 0, 0.7)"])
        self.assertEqual(look[3], min(400, round(look[4] * 0.9)))

        app.click(app.find(f"{overlay} .modal-title"))
        app.actions([{"type": "key", "id": "keys", "actions": [
            {"type": "keyDown", "value": "\uE00C"}, {"type": "keyUp", "value": "\uE00C"}]}])
        # Both were handled before the frames drawn after them.
        app.next_frames()
        self.assertEqual(len(app.find_all(overlay)), 1, "a click inside the box or Escape closed the dialog")

        app.actions([{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": [
            {"type": "pointerMove", "x": 600, "y": 20, "origin": "viewport"},
            {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}])
        harness.wait_until(lambda: not app.find_all(overlay), what="the dialog to close")

    def test_detect_monitors_logs_a_json_answer(self):
        app = self.app
        monitors = [{"id": 0, "name": "DP-1", "width": 2560, "height": 1440, "refreshRate": 143.97}]
        app.fakes.set_answers("hyprctl", {"monitors": harness.answer(json.dumps(monitors)), "*": harness.NOT_RUNNING})
        open_section(app, "monitors")
        self.assertEqual(app.execute("return document.querySelector('.placeholder h2').textContent"),
                         "Monitor Configuration")
        before = len(app.calls("hyprctl"))
        app.click(app.find_by_text("button", "Detect Monitors"))
        self.assertEqual(wait_status(app, "Monitor info loaded - check console"),
                         ["Monitor info loaded - check console", "status-bar"])
        self.assertEqual(app.calls("hyprctl")[before:], [["monitors", "-j"]])

    def test_detect_monitors_reports_a_failing_hyprctl_whatever_the_flag_says(self):
        app = self.app
        open_section(app, "monitors")
        before = len(app.calls("hyprctl"))
        app.click(app.find_by_text("button", "Detect Monitors"))
        text = "Error: " + harness.NOT_RUNNING["stderr"]
        self.assertEqual(wait_status(app, text), [text, "status-bar error"])
        self.assertEqual(app.calls("hyprctl")[before:], [["monitors", "-j"]])


class ScreenshotTest(harness.AppTestCase):
    def test_frame_at_both_window_sizes(self):
        app = self.start_app(hyprctl=RUNNING, fakes=NO_APT_PACKAGE)
        wait_status(app, "Failed to load config: Failed to read config: No such file or directory (os error 2)")
        harness.wait_until(lambda: app.execute("const i = document.querySelector('.logo img');"
                                               " return i.complete && i.naturalWidth === 1024 && i.naturalHeight === 1536"),
                           what="the mascot image")
        for width, height in ((1200, 800), (900, 600)):
            app.set_window_rect(width=width, height=height)
            harness.wait_until(lambda: app.execute("return [innerWidth, innerHeight]") == [width, height],
                               what=f"a {width} x {height} window")
            for section in ("setup", "general", "decoration", "animations", "input", "monitors", "theme"):
                open_section(app, section)
                picture(app, f"shell-{width}x{height}-{section}")
            # Nothing but the content area scrolls.
            self.assertEqual(app.execute("return [document.scrollingElement.scrollTop,"
                                         " document.scrollingElement.scrollHeight <= innerHeight]"), [0, True])
            sidebar = app.execute("return document.querySelector('.sidebar').getBoundingClientRect().width")
            self.assertEqual(sidebar, 240)


if __name__ == "__main__":
    unittest.main()
