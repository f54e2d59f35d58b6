"""The keybind editor in the real window: the defaults on first showing, the
add dialog with its key recorder, editing and deleting, and "Apply All"
rewriting a real configuration file through the backend."""

import re
import unittest
from pathlib import Path

import harness
import x11
import x11_keyboard
from page import NO_APT_PACKAGE, RUNNING, picture, quiet, status, wait_status

SOURCE = Path(__file__).resolve().parents[2]
# A configuration file from a real dotfiles repository: bind, bindm, bindel
# and bindl lines, comments about binds, variables.
REAL_CONFIG = (SOURCE / "tests" / "fixtures" / "ui" / "68mschmitt+hypr.conf").read_text()

# id, mods, key, dispatcher, params, description, category
DEFAULTS = [
    ("1", ["SUPER"], "Return", "exec", "kitty", "Open Terminal", "apps"),
    ("2", ["SUPER"], "Q", "killactive", "", "Close Window", "windows"),
    ("3", ["SUPER"], "M", "exit", "", "Exit Hyprland", "system"),
    ("4", ["SUPER"], "V", "togglefloating", "", "Toggle Floating", "windows"),
    ("5", ["SUPER"], "D", "exec", "wofi --show drun", "App Launcher", "apps"),
    ("6", ["SUPER"], "F", "fullscreen", "0", "Toggle Fullscreen", "windows"),
    ("7", ["SUPER"], "left", "movefocus", "l", "Focus Left", "windows"),
    ("8", ["SUPER"], "right", "movefocus", "r", "Focus Right", "windows"),
    ("9", ["SUPER"], "up", "movefocus", "u", "Focus Up", "windows"),
    ("10", ["SUPER"], "down", "movefocus", "d", "Focus Down", "windows"),
] + [(str(10 + n), ["SUPER"], str(n), "workspace", str(n), f"Workspace {n}", "workspaces") for n in range(1, 6)] + [
    (str(15 + n), ["SUPER", "SHIFT"], str(n), "movetoworkspace", str(n), f"Move to WS {n}", "workspaces")
    for n in range(1, 6)
]

# What a row shows: its id, the badges of its combination, the caption, the
# action line and the category badge.
ROWS = """return [...document.querySelectorAll('.keybind-row')].map(r => [
    r.dataset.id,
    [...r.querySelectorAll('.key-combo .badge')].map(b => b.textContent),
    r.querySelector('.keybind-description').textContent,
    r.querySelector('.keybind-action').textContent,
    r.querySelector('.category-badge').textContent])"""


CTRL, ALT = "\uE009", "\uE00A"


def open_keybinds(app):
    button = app.find("button.nav-item[data-section='keybinds']")
    app.execute("arguments[0].scrollIntoView({block: 'nearest'})", button)
    app.click(button)
    app.wait_for(".keybind-row")


def rows(app):
    return app.execute(ROWS)


def action_label(dispatcher):
    return {"exec": "Run Command", "killactive": "Close Window", "exit": "Exit Hyprland",
            "togglefloating": "Toggle Floating", "fullscreen": "Toggle Fullscreen", "movefocus": "Move Focus",
            "workspace": "Switch Workspace", "movetoworkspace": "Move to Workspace"}[dispatcher]


def shown(entry):
    """The row the page should draw for an entry of DEFAULTS' form."""
    ident, mods, key, dispatcher, params, description, category = entry
    return [ident, mods + [key], description, action_label(dispatcher) + (" " + params if params else ""), category]


def bind_line(entry):
    _, mods, key, dispatcher, params, _, _ = entry
    return f"bind = {' '.join(mods)}, {key}, {dispatcher}" + (f", {params}" if params else "")


def press(app, *keys):
    """Holds the keys in order, then lets them go in reverse order."""
    down = [{"type": "keyDown", "value": k} for k in keys]
    up = [{"type": "keyUp", "value": k} for k in reversed(keys)]
    app.actions([{"type": "key", "id": "keyboard", "actions": down + up}])
    app.release_actions()


def config_file(session):
    path = session.home / ".config" / "hypr"
    path.mkdir(parents=True, exist_ok=True)
    return path / "hyprland.conf"


def dialog(app):
    return app.execute("const d = document.querySelector('[data-dialog=KeybindModal]'); return d && d.innerText")


def combo_in_dialog(app):
    return app.execute("return [...document.querySelectorAll('[data-dialog=KeybindModal] .key-combo .badge')]"
                       ".map(b => b.textContent)")


def active_modifiers(app):
    return app.execute("return [...document.querySelectorAll('.modifier-toggle.active')].map(b => b.textContent)")


def centre(app, element):
    return app.execute("const r = arguments[0].getBoundingClientRect();"
                       " return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)]", element)


def drag(app, start, end):
    """Presses the mouse button at one point of the window and lets go at the other."""
    app.actions([{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": [
        {"type": "pointerMove", "x": start[0], "y": start[1], "origin": "viewport"},
        {"type": "pointerDown", "button": 0},
        {"type": "pointerMove", "x": end[0], "y": end[1], "origin": "viewport"},
        {"type": "pointerUp", "button": 0}]}])
    app.release_actions()


class EditingTest(harness.AppTestCase):
    """Hyprland is not running: the list is edited in memory, the file never changes."""

    def setUp(self):
        self.app = self.start_app(fakes=NO_APT_PACKAGE,
                                  before_start=lambda s: config_file(s).write_text(REAL_CONFIG))
        wait_status(self.app, "Hyprland not running")

    def test_first_showing_lists_the_defaults_and_apply_all_leaves_the_file(self):
        app = self.app
        open_keybinds(app)
        self.assertEqual(rows(app), [shown(e) for e in DEFAULTS])
        self.assertEqual(app.execute("return document.querySelector('.category-tab.active').textContent"),
                         "All Keybinds")
        # Badges show capitals; the entry keeps its own spelling.
        self.assertEqual(app.execute("return getComputedStyle(document.querySelector('.key-badge')).textTransform"),
                         "uppercase")
        picture(app, "keybinds-page")

        app.click(app.find_by_text("button", "Apply All"))
        self.assertEqual(wait_status(app, "Hyprland not running")[1], "status-bar error")
        self.assertEqual(config_file(app).read_text(), REAL_CONFIG)
        self.assertFalse(config_file(app).with_name("hyprland.conf.backup").exists())
        self.assertNotIn(["reload"], app.calls("hyprctl"))

    def test_recorded_combination_is_added_as_21_and_an_edit_keeps_id_and_place(self):
        app = self.app
        open_keybinds(app)
        app.click(app.find_by_text("button", "+ Add Keybind"))
        self.assertIn("Add Keybind", dialog(app))
        self.assertEqual(combo_in_dialog(app), ["SUPER"])
        app.click(app.find_by_text("button", "Record Key"))
        app.wait_for(".record-hint")
        # A modifier alone keeps the recorder armed.
        press(app, CTRL)
        self.assertTrue(app.find_all(".record-hint"), "a modifier key alone ended the recording")
        press(app, CTRL, ALT, "d")
        harness.wait_until(lambda: not app.find_all(".record-hint"), what="the recorder to disarm")
        self.assertEqual(combo_in_dialog(app), ["CTRL", "ALT", "D"])
        self.assertEqual(active_modifiers(app), ["CTRL", "ALT"])
        # The recorder has let go of the keyboard: typing reaches the field.
        params = app.find("[data-dialog=KeybindModal] input[placeholder='command (e.g., kitty, firefox)']")
        app.send_keys(params, "foot --server")
        self.assertEqual(app.property(params, "value"), "foot --server")
        app.click(app.find_by_text("[data-dialog=KeybindModal] button", "Add Keybind"))
        self.assertEqual(wait_status(app, "Keybind added")[1], "status-bar success")
        self.assertIsNone(dialog(app))
        added = ("21", ["CTRL", "ALT"], "D", "exec", "foot --server", "Run foot", "apps")
        self.assertEqual(rows(app), [shown(e) for e in DEFAULTS] + [shown(added)])

        # Edit the fifth entry: same id, same place, the new caption.
        quiet(app)
        app.click(app.find(".keybind-row[data-id='5'] button[title='Edit']"))
        self.assertIn("Edit Keybind", dialog(app))
        caption = app.find("[data-dialog=KeybindModal] input[placeholder='What does this keybind do?']")
        self.assertEqual(app.property(caption, "value"), "App Launcher")
        app.clear(caption)
        app.send_keys(caption, "Launcher")
        app.click(app.find(".modifier-toggle:nth-child(2)"))  # SHIFT
        app.click(app.find_by_text("[data-dialog=KeybindModal] button", "Save Changes"))
        self.assertEqual(wait_status(app, "Keybind updated")[1], "status-bar success")
        edited = ("5", ["SUPER", "SHIFT"], "D", "exec", "wofi --show drun", "Launcher", "apps")
        expected = [shown(e) for e in DEFAULTS] + [shown(added)]
        expected[4] = shown(edited)
        self.assertEqual(rows(app), expected)

    def test_only_a_press_and_release_both_on_the_overlay_close_the_dialog(self):
        app = self.app
        open_keybinds(app)
        app.click(app.find_by_text("button", "+ Add Keybind"))
        caption = app.find("[data-dialog=KeybindModal] input[placeholder='What does this keybind do?']")
        app.send_keys(caption, "Launch the terminal")
        overlay = (5, 5)
        # Selecting the field's text by dragging past the box's edge, and the
        # reverse: the click these make goes to the overlay, which holds both ends.
        shift = app.find_by_text("[data-dialog=KeybindModal] .modifier-toggle", "SHIFT")
        for start, end in ((centre(app, caption), overlay), (overlay, centre(app, caption))):
            drag(app, start, end)
            closed = f"a press at {start} released at {end} closed the dialog"
            self.assertIsNotNone(dialog(app), closed)
            # A later click's effect shows only after the drag's own.
            app.click(shift)
            harness.wait_until(lambda: "SHIFT" in active_modifiers(app), what="SHIFT to toggle on")
            self.assertIsNotNone(dialog(app), closed)
            self.assertEqual(app.property(caption, "value"), "Launch the terminal")
            app.click(shift)
            harness.wait_until(lambda: active_modifiers(app) == ["SUPER"], what="SHIFT to toggle off")

        drag(app, overlay, overlay)
        harness.wait_until(lambda: dialog(app) is None, what="the overlay to close the dialog")
        self.assertEqual(rows(app), [shown(e) for e in DEFAULTS])

    def test_a_deleted_entry_goes_and_a_new_one_takes_the_next_id(self):
        # That the last deletion refills the defaults, without drawing an
        # empty list, is pinned by the refill specs (refill.svelte.spec.ts).
        app = self.app
        open_keybinds(app)
        app.click(app.find(".keybind-row[data-id='20'] button[title='Delete']"))
        self.assertEqual(wait_status(app, "Keybind deleted")[1], "status-bar")
        self.assertEqual([r[0] for r in rows(app)], [e[0] for e in DEFAULTS[:19]])
        # A new entry takes one more than the largest id left.
        app.click(app.find_by_text("button", "+ Add Keybind"))
        app.click(app.find_by_text("button", "Record Key"))
        press(app, "\uE031")  # F1
        app.click(app.find_by_text("[data-dialog=KeybindModal] option", "Close Window"))
        app.click(app.find_by_text("[data-dialog=KeybindModal] button", "Add Keybind"))
        wait_status(app, "Keybind added")
        self.assertEqual(rows(app)[-1], ["20", ["SUPER", "F1"], "Close Window", "Close Window", "windows"])


class RealKeyboardTest(harness.AppTestCase):
    """Key presses made by the X server, as a real keyboard makes them: the
    Super key reaches the page as the key "Super" with no modifier flag, and
    the recorder writes the keysym names Hyprland looks up."""

    TITLE = "Tarnvik - Hyprland Configuration"

    def setUp(self):
        self.app = self.start_app(fakes=NO_APT_PACKAGE)
        wait_status(self.app, "Hyprland not running")
        open_keybinds(self.app)
        self.app.click(self.app.find_by_text("button", "+ Add Keybind"))
        connection = x11.connect(self.app.xvfb.display)
        self.x = connection.__enter__()
        self.addCleanup(connection.__exit__, None, None, None)
        window = harness.wait_until(lambda: next(
            (w for w in self.x.mapped_top_level_windows() if self.x.name(w) == self.TITLE), None), what="the window")
        x11_keyboard.focus(self.x, window)

    def record(self, *keysyms):
        """Arms the recorder and holds the keys down in order, as the user would."""
        app = self.app
        app.click(app.find_by_text("[data-dialog=KeybindModal] button", "Record Key"))
        app.wait_for(".record-hint")
        x11_keyboard.press(self.x, *keysyms)

    def recorded(self, combo):
        harness.wait_until(lambda: not self.app.find_all(".record-hint"), what=f"the recorder to take {combo}")
        return combo_in_dialog(self.app)

    def test_super_and_the_keysym_names_hyprland_looks_up(self):
        # Every combination over the last: each sets the modifiers it holds.
        for keysyms, combo in [
            (["Super_L", "q"], ["SUPER", "Q"]),
            (["Control_L", "Super_L", "q"], ["SUPER", "CTRL", "Q"]),
            (["Super_L", "comma"], ["SUPER", "comma"]),
            (["Shift_L", "1"], ["SHIFT", "1"]),
            (["Super_R", "Shift_L", "slash"], ["SUPER", "SHIFT", "slash"]),
            # The menu key is recorded, and opens no menu over the page.
            (["Menu"], ["SUPER", "SHIFT", "Menu"]),
            (["Prior"], ["SUPER", "SHIFT", "Prior"]),
            (["XF86AudioRaiseVolume"], ["SUPER", "SHIFT", "XF86AudioRaiseVolume"]),
        ]:
            self.record(*keysyms)
            self.assertEqual(self.recorded(combo), combo, f"pressed {keysyms}")

        # Super pressed and let go alone records nothing; the next key has no SUPER.
        self.app.click(self.app.find_by_text("[data-dialog=KeybindModal] .modifier-toggle", "SUPER"))
        self.app.click(self.app.find_by_text("[data-dialog=KeybindModal] .modifier-toggle", "SHIFT"))
        self.record("Super_L")
        x11_keyboard.press(self.x, "Alt_L", "period")
        self.assertEqual(self.recorded("ALT + period"), ["ALT", "period"])

        # A key without a keysym name for the page is refused and nothing is recorded.
        self.record("Hyper_L")
        refusal = self.app.wait_for("[data-dialog=KeybindModal] .record-refusal")
        self.assertEqual(self.app.property(refusal, "textContent"),
                         "This key has no name that Hyprland knows, so it cannot be bound. Press another key.")
        self.assertEqual(combo_in_dialog(self.app), ["ALT", "period"])
        self.assertTrue(self.app.find_all(".record-hint"), "a refused key ended the recording")
        x11_keyboard.press(self.x, "F5")
        self.assertEqual(self.recorded("F5"), ["ALT", "F5"])
        self.assertEqual(self.app.find_all("[data-dialog=KeybindModal] .record-refusal"), [])


class ApplyAllTest(harness.AppTestCase):
    """Hyprland runs (as the fake tells): Apply All reads, rewrites and reloads."""

    # Lines that meet the real file's bind lines, and whether Apply All keeps them.
    EXTRA = [
        ("\tbind = SUPER, T, exec, foot", False),
        ("    bind = SUPER, Y, exec, foot", False),
        ("bind = SUPER, U, exec, foot\r", False),
        ("bind=SUPER, I, exec, foot", True),
        ("bind  = SUPER, O, exec, foot", True),
        ("binde = SUPER, P, resizeactive, 10 0", True),
        ("# bind = SUPER, A, exec, foot", True),
        ("general { # a line with a carriage return\r", True),
        ("}", True),
    ]

    def start(self, text, hyprctl=RUNNING):
        app = self.start_app(hyprctl=hyprctl, fakes=NO_APT_PACKAGE,
                             before_start=lambda s: config_file(s).write_bytes(text.encode()))
        wait_status(app, "Configuration loaded")
        open_keybinds(app)
        return app

    def test_bind_lines_of_a_real_file_are_replaced_and_hyprland_reloaded(self):
        old = REAL_CONFIG + "\n".join(line for line, _ in self.EXTRA) + "\n"
        app = self.start(old)
        before = len(app.calls("hyprctl"))
        quiet(app)
        app.click(app.find_by_text("button", "Apply All"))
        self.assertEqual(wait_status(app, "Keybinds applied!")[1], "status-bar success")

        written = config_file(app).read_bytes().decode()
        self.assertEqual(config_file(app).with_name("hyprland.conf.backup").read_bytes(), old.encode())
        kept_real = [line for line in REAL_CONFIG.split("\n") if not re.match(r"\s*bind =", line)]
        self.assertLess(len(kept_real), len(REAL_CONFIG.split("\n")), "the fixture has no bind lines")
        kept = kept_real[:-1] + [line for line, keep in self.EXTRA if keep] + [""]
        block = "# Keybinds\n" + "\n".join(bind_line(e) for e in DEFAULTS)
        self.assertEqual(written, "\n".join(kept) + "\n\n" + block)
        self.assertEqual(app.calls("hyprctl")[before:], [["reload"]])

        # A second Apply All swaps the bind lines and keeps the one heading.
        quiet(app)
        app.click(app.find(".keybind-row[data-id='2'] button[title='Delete']"))
        wait_status(app, "Keybind deleted")
        quiet(app)
        app.click(app.find_by_text("button", "Apply All"))
        wait_status(app, "Keybinds applied!")
        second = "\n".join(kept) + "\n\n# Keybinds\n" + "\n".join(
            bind_line(e) for e in DEFAULTS if e[0] != "2")
        self.assertEqual(config_file(app).read_bytes().decode(), second)
        self.assertEqual(config_file(app).with_name("hyprland.conf.backup").read_bytes().decode(), written)
        self.assertEqual(app.calls("hyprctl")[before:], [["reload"], ["reload"]])
        # The backup now holds the first Apply All's text; the file as the
        # user wrote it is kept beside it, once.
        kept = sorted(config_file(app).parent.glob("hyprland.conf.backup-*"))
        self.assertEqual([k.read_bytes() for k in kept], [old.encode()])

    def test_a_failed_reload_keeps_the_new_file_and_says_why(self):
        refusing = dict(RUNNING, reload=harness.answer(stderr="error: couldn't connect to the socket", status=1))
        app = self.start("general {\n}", hyprctl=refusing)
        quiet(app)
        app.click(app.find_by_text("button", "Apply All"))
        self.assertEqual(wait_status(app, "Failed to apply keybinds: error: couldn't connect to the socket")[1],
                         "status-bar error")
        # No line end at the file's end: one empty line before the heading.
        self.assertEqual(config_file(app).read_text(),
                         "general {\n}\n\n# Keybinds\n" + "\n".join(bind_line(e) for e in DEFAULTS))

    def test_a_missing_file_stops_before_anything_is_written(self):
        app = self.start_app(hyprctl=RUNNING, fakes=NO_APT_PACKAGE)
        harness.wait_until(lambda: (s := status(app)) and s[0].startswith("Failed to load config"),
                           what="the failed load")
        open_keybinds(app)
        before = len(app.calls("hyprctl"))
        quiet(app)
        app.click(app.find_by_text("button", "Apply All"))
        wait_status(app, "Failed to apply keybinds: Failed to read config: No such file or directory (os error 2)")
        self.assertFalse(config_file(app).exists())
        self.assertEqual(app.calls("hyprctl")[before:], [])


if __name__ == "__main__":
    unittest.main()
