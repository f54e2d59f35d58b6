"""The page with the keyboard alone, in the real window: every dialog holds
the keyboard while it is open and gives it back when it closes, every
control the keyboard reaches shows it, and the colour wells open their
chooser from the keyboard. Keys are real key presses through WebDriver."""

import unittest

import harness
import x11
from page import NO_APT_PACKAGE, open_section, quiet, wait_status
from fake_theme_server import FakeThemeServer

TAB, SHIFT, ENTER = "\uE004", "\uE008", "\uE007"

# One server for the module, on the address the test build's page knows.
server = FakeThemeServer.for_test_build()
setUpModule, tearDownModule = server.start, server.stop


def press(app, *keys):
    """Holds the keys in order, then lets them go in reverse order."""
    down = [{"type": "keyDown", "value": k} for k in keys]
    up = [{"type": "keyUp", "value": k} for k in reversed(keys)]
    app.actions([{"type": "key", "id": "keyboard", "actions": down + up}])
    app.release_actions()


# The focused element, named by a number it keeps, with where it lies.
FOCUSED = """
const a = document.activeElement;
if (!a || a === document.body) return null;
const ids = globalThis.__focusIds || (globalThis.__focusIds = new WeakMap());
if (!ids.has(a)) ids.set(a, globalThis.__focusCount = (globalThis.__focusCount || 0) + 1);
const d = a.closest('[data-dialog]');
return {id: ids.get(a), dialog: d ? d.dataset.dialog : null,
        text: (a.getAttribute('aria-label') || a.textContent || a.placeholder || a.tagName).trim().slice(0, 40)};
"""


def focused(app):
    return app.execute(FOCUSED)


def focus(app, element):
    """Puts the keyboard on an element, as Tab would; the keys that follow are real."""
    app.execute("arguments[0].focus()", element)
    return focused(app)


def tab_cycle(app, backwards=False, limit=40):
    """Presses Tab (or Shift+Tab) until the first element focused comes
    round again; the elements in the order they took focus."""
    keys = (SHIFT, TAB) if backwards else (TAB,)
    press(app, *keys)
    seen = [focused(app)]
    for _ in range(limit):
        press(app, *keys)
        now = focused(app)
        if now == seen[0]:
            return seen
        seen.append(now)
    raise AssertionError(f"Tab did not come round in {limit} presses: {seen}")


def activate_window(app):
    """Without a window manager nothing activates the window, and a page in
    an inactive window draws no focus look at all."""
    with x11.connect(app.xvfb.display) as conn:
        [window] = conn.mapped_top_level_windows()
        conn.give_focus(window)
    harness.wait_until(lambda: app.execute("return document.hasFocus()"), what="the window to have the keyboard")


def dialogs(app):
    return app.execute("return [...document.querySelectorAll('[data-dialog]')].map(d => d.dataset.dialog)")


def close_by_overlay(app):
    """Closes whatever dialogs a failed check left open, top first."""
    for _ in range(3):
        if not dialogs(app):
            return
        app.actions([{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": [
            {"type": "pointerMove", "x": 3, "y": 3, "origin": "viewport"},
            {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}])
        app.release_actions()
        app.next_frames()


class DialogFocusTestCase(harness.AppTestCase):
    def assert_holds_focus(self, app, name, opener):
        """Enter on the opener opens the dialog with focus inside it; Tab and
        Shift+Tab go round inside it, the same elements in reverse; nothing
        behind it takes focus. Returns the elements Tab visits."""
        before = focus(app, opener)
        press(app, ENTER)
        app.wait_for(f"[data-dialog={name}]")
        app.next_frames()
        self.assertEqual((focused(app) or {}).get("dialog"), name, f"Enter on {before['text']!r} left focus behind {name}")
        forward = tab_cycle(app)
        self.assertEqual({f["dialog"] for f in forward}, {name}, f"Tab left {name}: {forward}")
        self.assertGreater(len(forward), 1, forward)
        backward = tab_cycle(app, backwards=True)
        self.assertEqual(sorted(f["id"] for f in backward), sorted(f["id"] for f in forward))
        ids = [f["id"] for f in forward]
        start = ids.index(backward[0]["id"])
        self.assertEqual([f["id"] for f in backward], (ids[start::-1] + ids[:start:-1]), "Shift+Tab is not Tab reversed")
        # Nothing behind the overlay takes focus, even when asked directly.
        taken = app.execute("const b = [...document.querySelectorAll('.header button, .nav-item, .content button')];"
                            " return b.filter(e => { e.focus(); return document.activeElement === e; }).map(e => e.textContent)")
        self.assertEqual(taken, [], f"behind {name}")
        return forward

    def close_with(self, app, name, button_text, opener_state):
        """Enter on one of the dialog's buttons closes it; focus is back where it was."""
        focus(app, app.find_by_text(f"[data-dialog={name}] button", button_text))
        press(app, ENTER)
        harness.wait_until(lambda: name not in dialogs(app), what=f"{name} to close")
        app.next_frames()
        self.assertEqual(focused(app), opener_state, f"focus did not come back after {name}")


class DialogFocusTest(DialogFocusTestCase):
    @classmethod
    def setUpClass(cls):
        cls.app = cls.start_shared_app(fakes=NO_APT_PACKAGE)
        wait_status(cls.app, "Hyprland not running")
        quiet(cls.app)

    def tearDown(self):
        close_by_overlay(self.app)

    def test_keybind_dialog_opened_by_enter_on_edit_keeps_the_list_out_of_reach(self):
        app = self.app
        open_section(app, "keybinds")
        app.wait_for(".keybind-row")
        rows = app.execute("return document.querySelectorAll('.keybind-row').length")
        edit = app.find(".keybind-row[data-id='5'] button[title='Edit']")
        opener = focus(app, edit)
        cycle = self.assert_holds_focus(app, "KeybindModal", edit)
        self.assertNotIn("\u2715", [f["text"] for f in cycle])
        # Enter on "Record Key" arms the recorder, whose button turns into
        # its Cancel: the keyboard stays in the dialog, and the next Tab is
        # the key recorded, not a move.
        focus(app, app.find_by_text("[data-dialog=KeybindModal] button", "Record Key"))
        press(app, ENTER)
        app.wait_for(".record-hint")
        self.assertEqual(focused(app)["dialog"], "KeybindModal")
        armed = focused(app)
        press(app, TAB)
        harness.wait_until(lambda: not app.find_all(".record-hint"), what="the recorder to take the Tab")
        self.assertEqual(app.execute("return document.querySelector('[data-dialog=KeybindModal] .key-badge').textContent"),
                         "Tab")
        self.assertEqual(focused(app)["id"], armed["id"])
        self.assertEqual({f["dialog"] for f in tab_cycle(app)}, {"KeybindModal"})
        self.close_with(app, "KeybindModal", "Cancel", opener)
        self.assertEqual(app.execute("return document.querySelectorAll('.keybind-row').length"), rows)

        add = app.find_by_text("button", "+ Add Keybind")
        opener = focus(app, add)
        self.assert_holds_focus(app, "KeybindModal", add)
        self.close_with(app, "KeybindModal", "Cancel", opener)

    def test_login_and_register_keep_save_config_out_of_reach(self):
        app = self.app
        conf = app.home / ".config" / "hypr" / "hyprland.conf"
        for dialog, button in (("LoginModal", "Login"), ("RegisterModal", "Register")):
            with self.subTest(dialog):
                opener_element = app.find_by_text(".account-area button", button)
                opener = focus(app, opener_element)
                cycle = self.assert_holds_focus(app, dialog, opener_element)
                self.assertNotIn("Save Config", [f["text"] for f in cycle])
                self.close_with(app, dialog, "Cancel", opener)
        # A pointer on "Save Config" meets the overlay, which closes the dialog and saves nothing.
        save = app.execute("const r = [...document.querySelectorAll('.header button')][0].getBoundingClientRect();"
                           " return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)]")
        focus(app, app.find_by_text(".account-area button", "Login"))
        press(app, ENTER)
        app.wait_for("[data-dialog=LoginModal]")
        app.actions([{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": [
            {"type": "pointerMove", "x": save[0], "y": save[1], "origin": "viewport"},
            {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}])
        app.release_actions()
        harness.wait_until(lambda: not dialogs(app), what="the overlay to close the dialog")
        # Answered after any write the click could have sent before it.
        self.assertFalse(app.invoke("read_config")["ok"])
        self.assertFalse(conf.exists(), "a click through the overlay saved the configuration")

    def test_publish_hands_over_to_login_and_focus_comes_back_to_publish(self):
        app = self.app
        open_section(app, "theme")
        publish = app.find_by_text("button", "Publish to Library")
        opener = focus(app, publish)
        self.assert_holds_focus(app, "PublishThemeModal", publish)
        # Its "Login" closes it and opens the login dialog in one step.
        focus(app, app.find_by_text("[data-dialog=PublishThemeModal] button", "Login"))
        press(app, ENTER)
        harness.wait_until(lambda: dialogs(app) == ["LoginModal"], what="the login dialog alone")
        app.next_frames()
        self.assertEqual(focused(app)["dialog"], "LoginModal")
        self.close_with(app, "LoginModal", "Cancel", opener)

    def test_install_dialog_on_its_options(self):
        app = self.app
        open_section(app, "setup")
        build = app.execute("return [...document.querySelectorAll('.content button')]"
                            ".find(b => b.textContent.includes('Build Hyprland'))")
        opener = focus(app, build)
        self.assertIn("Build Hyprland", opener["text"])
        self.assert_holds_focus(app, "InstallModal", build)
        self.close_with(app, "InstallModal", "Cancel", opener)


class ThemeDialogFocusTest(DialogFocusTestCase):
    def test_detail_and_its_confirmation_above_it_each_hold_the_keyboard(self):
        server.reset()
        server.set_answer("GET", "/themes", body=[
            {"name": "Nord Night", "description": "Cool blues", "author": {"username": "ana"},
             "settings": {"general": {"gaps_in": 0, "gaps_out": 0}}, "config": "general {\n}\n"}])
        app = self.start_app(fakes=NO_APT_PACKAGE)
        wait_status(app, "Hyprland not running")
        quiet(app)
        open_section(app, "library")
        card = app.wait_for(".theme-card")
        opener = focus(app, card)
        self.assert_holds_focus(app, "ThemeDetailModal", card)

        install = app.find_by_text("[data-dialog=ThemeDetailModal] button", "Install Theme")
        install_state = focus(app, install)
        # The confirmation lies above the detail dialog, which is out of reach now.
        cycle = self.assert_holds_focus(app, "ConfirmThemeInstallModal", install)
        self.assertEqual(sorted(f["text"] for f in cycle), ["Cancel", "Install"])
        self.close_with(app, "ConfirmThemeInstallModal", "Cancel", install_state)
        self.assertEqual(dialogs(app), ["ThemeDetailModal"])
        self.assertEqual({f["dialog"] for f in tab_cycle(app)}, {"ThemeDetailModal"})
        self.close_with(app, "ThemeDetailModal", "Cancel", opener)


# What a control looks like: the parts of its style a focus look may change.
LOOK = """const s = getComputedStyle(arguments[0]);
return [s.outlineStyle, s.outlineWidth, s.outlineColor, s.boxShadow, s.borderColor].join(' | ')"""
SHOWS_FOCUS = """const s = getComputedStyle(arguments[0]);
return (s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) >= 2) || s.boxShadow !== 'none'"""


class FocusRingTest(harness.AppTestCase):
    @classmethod
    def setUpClass(cls):
        cls.app = cls.start_shared_app(fakes=NO_APT_PACKAGE)
        wait_status(cls.app, "Hyprland not running")
        quiet(cls.app)
        activate_window(cls.app)

    def test_every_control_tab_reaches_shows_it_on_every_page(self):
        app = self.app
        for section in ("setup", "general", "decoration", "animations", "input", "monitors", "keybinds", "theme"):
            with self.subTest(section):
                open_section(app, section)
                start = focus(app, app.find(f"button.nav-item[data-section='{section}']"))
                reached, previous = [], None
                for _ in range(90):
                    press(app, TAB)
                    now, state = app.execute("return document.activeElement"), focused(app)
                    if previous is not None:
                        reached[-1]["without"] = app.execute(LOOK, previous)
                    if state == start:
                        break
                    reached.append({"text": state["text"], "with": app.execute(LOOK, now),
                                    "shows": app.execute(SHOWS_FOCUS, now)})
                    previous = now
                else:
                    self.fail(f"Tab did not come round on {section}")
                plain = [r["text"] for r in reached if not r["shows"] or r["with"] == r["without"]]
                self.assertEqual(plain, [], f"these look the same focused or not on {section}")


class ColourWellTest(harness.AppTestCase):
    def test_the_three_colour_wells_are_reached_both_ways_and_open_the_chooser(self):
        app = self.start_app(fakes=NO_APT_PACKAGE)
        wait_status(app, "Hyprland not running")
        quiet(app)
        wells = []
        for section, before, labels in (
                ("general", "Border Size", ["Active Border Color", "Inactive Border Color"]),
                ("decoration", "Shadow Range", ["Shadow Color"])):
            open_section(app, section)
            focus(app, app.find(f".setting-row[data-label='{before}'] input"))
            for label in labels:
                press(app, TAB)
                self.assertEqual(focused(app)["text"], label, f"Tab after {before}")
            # And back with Shift+Tab, to the slider before them.
            for label in labels[-2::-1]:
                press(app, SHIFT, TAB)
                self.assertEqual(focused(app)["text"], label)
            press(app, SHIFT, TAB)
            self.assertEqual(app.execute("return document.activeElement.closest('.setting-row').dataset.label"), before)
            wells.append((section, labels[-1]))

        # Enter on a well opens the platform's colour chooser, a window of its own.
        with x11.connect(app.xvfb.display) as conn:
            main = conn.mapped_top_level_windows()
            for section, label in wells:
                open_section(app, section)
                focus(app, app.find(f".setting-row[data-label='{label}'] button"))
                press(app, ENTER)
                chooser = harness.wait_until(lambda: [w for w in conn.mapped_top_level_windows() if w not in main],
                                             what=f"the chooser of {label}")
                self.assertEqual(len(chooser), 1)
                conn.request_close(chooser[0])
                harness.wait_until(lambda: conn.mapped_top_level_windows() == main, what="the chooser to close")


if __name__ == "__main__":
    unittest.main()
