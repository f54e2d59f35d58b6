"""The settings pages in the real window: live apply through a logging fake
hyprctl, "Save Config" with its backup, and "Export Config" landing in the
download folder."""

import unittest
from pathlib import Path

import harness
import page
from page import NO_APT_PACKAGE, RUNNING, status, wait_status

SOURCE = Path(__file__).resolve().parents[2]
DEFAULT_TEXT = (SOURCE / "tests" / "fixtures" / "ui" / "default_hyprland.conf").read_text()
PREVIOUS_FILE = "# written by hand\ngeneral {\n    gaps_in = 5\n}\nbind = SUPER, Q, killactive\n"
MISSING_FILE = "Failed to read config: No such file or directory (os error 2)"


def open_section(app, section):
    page.open_section(app, section)
    # Positions are measured after the panel's fade-in has ended.
    harness.wait_until(lambda: app.execute(
        "return document.querySelector('.header h2').textContent === arguments[0]"
        " && !document.getAnimations().some(a => a.animationName === 'fade-in')",
        app.execute(f"return document.querySelector(\"[data-section='{section}'] .nav-label\").textContent")),
        what=f"the {section} panel")


# The keywords of the sliders the barriers step.
SLIDER_NAMES = {"Border Size": "border_size", "Mouse Sensitivity": "sensitivity"}


def row(label):
    return f".setting-row[data-label='{label}']"


def row_value(app, label):
    return app.execute(f"return document.querySelector(\"{row(label)} .slider-value\").textContent")


def rows(app):
    return app.execute("return [...document.querySelectorAll('.setting-row')].map(r => r.dataset.label)")


def keywords(app, since=0):
    return [c for c in app.calls("hyprctl")[since:] if c and c[0] == "keyword"]


def with_line(text, old, new):
    """The default text with one line changed; the line must be there exactly once."""
    assert text.count(old + "\n") == 1, old
    return text.replace(old + "\n", new + "\n")


def config_dir(session):
    path = session.home / ".config" / "hypr"
    path.mkdir(parents=True, exist_ok=True)
    return path


def pointer(actions):
    return [{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": actions}]


class LiveApplyTest(harness.AppTestCase):
    """One running Hyprland (as far as the fake tells) serves these checks."""

    @classmethod
    def setUpClass(cls):
        cls.app = cls.start_shared_app(hyprctl=RUNNING, fakes=NO_APT_PACKAGE,
                                       before_start=lambda s: (config_dir(s) / "hyprland.conf").write_text(PREVIOUS_FILE))
        wait_status(cls.app, "Configuration loaded")

    def setUp(self):
        self.app.fakes.set_answers("hyprctl", RUNNING)
        self.before = len(self.app.calls("hyprctl"))

    def sent(self):
        return keywords(self.app, self.before)

    def barrier(self, section, label):
        """One keyboard step up on a slider of the shown section, waited for
        until its keyword has been sent (kept in barrier_keyword)."""
        app = self.app
        before = len(self.sent())
        app.execute(f"document.querySelector(\"{row(label)} input[type=range]\").focus()")
        app.actions([{"type": "key", "id": "keys", "actions": [
            {"type": "keyDown", "value": "\uE013"}, {"type": "keyUp", "value": "\uE013"}]}])
        keyword = f"{section}:{SLIDER_NAMES[label]}"
        harness.wait_until(lambda: len(self.sent()) > before and self.sent()[-1][1] == keyword,
                           what=f"the keyword of {label}")
        self.barrier_keyword = self.sent()[-1]

    def slider_x(self, label, value):
        """The viewport x of a slider's thumb centre at value (16 px thumb)."""
        rect = self.app.execute(
            f"const i = document.querySelector(\"{row(label)} input[type=range]\");"
            " const r = i.getBoundingClientRect();"
            " return [r.left, r.top + r.height / 2, r.width, Number(i.min), Number(i.max)]")
        left, middle, width, low, high = rect
        return round(left + 8 + (value - low) / (high - low) * (width - 16)), round(middle)

    def test_dragging_inner_gaps_to_12_sends_one_keyword_on_release(self):
        app = self.app
        open_section(app, "general")
        # The drag goes by viewport points: the line must not go mid-drag.
        page.quiet(app)
        x0, y = self.slider_x("Inner Gaps", 5)
        x9, _ = self.slider_x("Inner Gaps", 9)
        x12, _ = self.slider_x("Inner Gaps", 12)
        app.actions(pointer([
            {"type": "pointerMove", "x": x0, "y": y, "origin": "viewport"},
            {"type": "pointerDown", "button": 0},
            {"type": "pointerMove", "x": x9, "y": y, "origin": "viewport", "duration": 100},
        ]))
        # While the button is held the value follows, and nothing is sent.
        harness.wait_until(lambda: row_value(app, "Inner Gaps") == "9px", what="9px while dragging")
        self.assertEqual(self.sent(), [])
        app.actions(pointer([
            {"type": "pointerMove", "x": x12, "y": y, "origin": "viewport", "duration": 100},
            {"type": "pointerUp", "button": 0},
        ]))
        self.assertEqual(wait_status(app, "Applied: general:gaps_in = 12")[1], "status-bar success")
        self.assertEqual(row_value(app, "Inner Gaps"), "12px")
        # One known apply after it: once it is sent, a second send of the drag
        # would have been sent before it.
        self.barrier("general", "Border Size")
        self.assertEqual(self.sent(), [["keyword", "general:gaps_in", "12"], self.barrier_keyword])

    def test_each_keyboard_step_applies(self):
        app = self.app
        open_section(app, "decoration")
        app.execute(f"document.querySelector(\"{row('Corner Radius')} input\").focus()")
        app.actions([{"type": "key", "id": "keys", "actions": [
            {"type": "keyDown", "value": "\uE014"}, {"type": "keyUp", "value": "\uE014"},
            {"type": "keyDown", "value": "\uE014"}, {"type": "keyUp", "value": "\uE014"}]}])
        harness.wait_until(lambda: len(self.sent()) == 2, what="two applies")
        self.assertEqual(self.sent(), [["keyword", "decoration:rounding", "11"], ["keyword", "decoration:rounding", "12"]])
        self.assertEqual(row_value(app, "Corner Radius"), "12px")

    def test_a_chosen_colour_is_sent_as_colour_text(self):
        app = self.app
        open_section(app, "general")
        # The platform's colour chooser is a native dialog; the page sees its
        # answer as input events while choosing and a change on commit.
        app.execute(
            f"const i = document.querySelector(\"{row('Active Border Color')} input[type=color]\");"
            " for (const c of ['#00ff00', '#ff0000']) { i.value = c; i.dispatchEvent(new Event('input', {bubbles: true})); }"
            " i.dispatchEvent(new Event('change', {bubbles: true}));")
        wait_status(app, "Applied: general:col.active_border = rgba(255,0,0,1.0)")
        self.assertEqual(self.sent(), [["keyword", "general:col.active_border", "rgba(255,0,0,1.0)"]])

    def choose(self, label, shown):
        app = self.app
        for option in app.find_all(f"{row(label)} option"):
            if app.text(option).strip() == shown or app.property(option, "textContent") == shown:
                app.click(option)
                return
        self.fail(f"{label} has no entry {shown!r}")

    def test_choice_lists_send_on_change_only(self):
        app = self.app
        open_section(app, "input")
        self.choose("Follow Mouse Mode", "Full (Loose Grouping)")
        wait_status(app, "Applied: input:follow_mouse = 3")
        self.choose("Keyboard Layout", "GB")
        wait_status(app, "Applied: input:kb_layout = gb")
        self.choose("Keyboard Layout", "GB")
        self.barrier("input", "Mouse Sensitivity")
        self.assertEqual(self.sent(), [["keyword", "input:follow_mouse", "3"], ["keyword", "input:kb_layout", "gb"],
                                       self.barrier_keyword])
        shown = app.execute(
            f"const s = document.querySelector(\"{row('Keyboard Layout')} select\");"
            " return s.options[s.selectedIndex].textContent")
        self.assertEqual(shown, "GB")

    def test_blur_off_hides_its_two_rows_and_keeps_their_values(self):
        app = self.app
        open_section(app, "decoration")
        self.assertIn("Blur Size", rows(app))
        app.click(app.find(f"{row('Enable Blur')} .toggle"))
        wait_status(app, "Applied: decoration:blur:enabled = false")
        self.assertNotIn("Blur Size", rows(app))
        self.assertNotIn("Blur Passes", rows(app))
        self.assertIn("Shadow Range", rows(app))
        # A switch answers the mouse only.
        self.assertNotEqual(app.execute("return document.activeElement.className"), "toggle")
        self.assertEqual(app.execute(f"return document.querySelector(\"{row('Enable Blur')} .toggle\").tabIndex"), -1)

        app.click(app.find(f"{row('Enable Blur')} .toggle"))
        wait_status(app, "Applied: decoration:blur:enabled = true")
        self.assertEqual([row_value(app, "Blur Size"), row_value(app, "Blur Passes")], ["8", "2"])
        self.assertEqual(self.sent(), [["keyword", "decoration:blur:enabled", "false"],
                                       ["keyword", "decoration:blur:enabled", "true"]])

    def test_a_refused_apply_shows_hyprctls_error_and_keeps_the_value(self):
        app = self.app
        app.fakes.set_answers("hyprctl", {"keyword": harness.answer(stderr="config option <general:layout> does not exist.",
                                                                    status=1), "*": harness.answer("ok")})
        open_section(app, "general")
        self.choose("Window Layout", "master")
        wait_status(app, "Failed to apply setting: config option <general:layout> does not exist.")
        open_section(app, "input")
        open_section(app, "general")
        shown = app.execute(
            f"const s = document.querySelector(\"{row('Window Layout')} select\"); return s.options[s.selectedIndex].textContent")
        self.assertEqual(shown, "master")


class SaveWithHyprlandStoppedTest(harness.AppTestCase):
    def test_nothing_is_sent_and_save_writes_the_new_value_keeping_a_backup(self):
        app = self.start_app(fakes=NO_APT_PACKAGE,
                             before_start=lambda s: (config_dir(s) / "hyprland.conf").write_text(PREVIOUS_FILE))
        wait_status(app, "Hyprland not running")
        open_section(app, "decoration")
        app.click(app.find(f"{row('Enable Shadows')} .toggle"))
        harness.wait_until(lambda: "Shadow Range" not in rows(app), what="the shadow rows to hide")
        self.assertEqual(status(app), ["Hyprland not running", "status-bar error"])
        self.assertEqual(keywords(app), [])

        app.click(app.find_by_text("button", "Save Config"))
        self.assertEqual(wait_status(app, "Configuration saved!")[1], "status-bar success")
        conf = app.home / ".config" / "hypr" / "hyprland.conf"
        # The file holds the model only: the start-up read nothing, and the
        # bind line of the old file is gone; the backup keeps the old file.
        expected = DEFAULT_TEXT.replace("    shadow {\n        enabled = true\n", "    shadow {\n        enabled = false\n")
        self.assertNotEqual(expected, DEFAULT_TEXT)
        self.assertEqual(conf.read_text(), expected)
        self.assertEqual(conf.with_name("hyprland.conf.backup").read_text(), PREVIOUS_FILE)
        self.assertEqual(keywords(app), [])


class SaveWithHyprlandRunningTest(harness.AppTestCase):
    def test_save_writes_the_generated_text_with_the_files_values_and_the_changes(self):
        previous = "general {\n    gaps_in = 3\n    gaps_out = 20\n}\nbind = SUPER, Q, killactive\n"
        app = self.start_app(hyprctl=RUNNING, fakes=NO_APT_PACKAGE,
                             before_start=lambda s: (config_dir(s) / "hyprland.conf").write_text(previous))
        wait_status(app, "Configuration loaded")
        open_section(app, "input")
        app.execute(f"document.querySelector(\"{row('Mouse Sensitivity')} input\").focus()")
        for _ in range(3):
            app.actions([{"type": "key", "id": "keys", "actions": [
                {"type": "keyDown", "value": "\uE012"}, {"type": "keyUp", "value": "\uE012"}]}])
        wait_status(app, "Applied: input:sensitivity = -0.3")
        self.assertEqual(row_value(app, "Mouse Sensitivity"), "-0.3")

        app.click(app.find_by_text("button", "Save Config"))
        wait_status(app, "Configuration saved!")
        conf = app.home / ".config" / "hypr" / "hyprland.conf"
        expected = with_line(with_line(with_line(DEFAULT_TEXT, "    gaps_in = 5", "    gaps_in = 3"),
                                       "    gaps_out = 10", "    gaps_out = 20"),
                             "    sensitivity = 0", "    sensitivity = -0.3")
        self.assertEqual(conf.read_text(), expected)
        self.assertEqual(conf.with_name("hyprland.conf.backup").read_text(), previous)
        self.assertEqual(keywords(app), [["keyword", "input:sensitivity", s] for s in ("-0.1", "-0.2", "-0.3")])


class ExportTest(harness.AppTestCase):
    def export(self, app):
        open_section(app, "theme")
        app.click(app.find_by_text("button", "Export Config"))

    def test_export_reads_the_file_as_on_disk_then_and_lands_in_the_download_folder_never_overwriting(self):
        app = self.start_app(fakes=NO_APT_PACKAGE)
        wait_status(app, "Hyprland not running")
        self.export(app)
        self.assertEqual(wait_status(app, "Export failed: " + MISSING_FILE)[1], "status-bar error")

        # The file appears after start-up: the export reads it from disk at
        # the click; a change that was not saved is not in it.
        on_disk = "# my own file\ngeneral {\n    gaps_in = 9\n}\nbind = SUPER, Return, exec, kitty\n"
        (config_dir(app) / "hyprland.conf").write_text(on_disk)
        open_section(app, "decoration")
        app.click(app.find(f"{row('Enable Blur')} .toggle"))

        self.export(app)
        self.assertEqual(wait_status(app, "Config exported!")[1], "status-bar success")
        first = app.download_dir / "hyprland.conf"
        harness.wait_until(lambda: first.exists() and first.read_text() == on_disk, what="the exported file")
        # The failed export wrote nothing: this is the folder's only file.
        self.assertEqual(list(app.download_dir.iterdir()), [first])

        self.export(app)
        # The web view makes the download's file before it writes the bytes,
        # so a second name alone is not yet the finished download.
        texts = lambda: sorted(f.read_text() for f in app.download_dir.iterdir())
        harness.wait_until(lambda: texts() == [on_disk, on_disk], what="a second download of the same text")
        self.assertEqual(sorted(f.name for f in app.download_dir.iterdir()), ["hyprland (1).conf", "hyprland.conf"])
        self.assertEqual(first.read_text(), on_disk)


if __name__ == "__main__":
    unittest.main()
