"""Long texts, small windows and the status line, in the real window:
texts wrap inside their boxes, every sidebar entry shows at the window's
minimum size, logged out and logged in, and a status message coming or
going moves nothing under it."""

import unittest

import harness
from page import NO_APT_PACKAGE, open_section, picture, quiet, wait_status
from fake_theme_server import FakeThemeServer

# One server for the module, on the address the test build's page knows.
server = FakeThemeServer.for_test_build()
setUpModule, tearDownModule = server.start, server.stop


def resize(app, width, height):
    app.set_window_rect(width=width, height=height)
    harness.wait_until(lambda: app.execute("return [innerWidth, innerHeight]") == [width, height],
                       what=f"a {width} x {height} window")


# Each element of the sidebar that is cut off: by the window, or by the
# navigation's own box (scrolled out of it).
CUT_IN_SIDEBAR = """
const nav = document.querySelector('.nav').getBoundingClientRect();
const out = [];
for (const e of document.querySelectorAll('.nav-item, .account-area button, .connection-status')) {
    const r = e.getBoundingClientRect();
    const inWindow = r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth;
    const inNav = !e.matches('.nav-item') || (r.top >= nav.top && r.bottom <= nav.bottom);
    if (!inWindow || !inNav) out.push([e.textContent.trim(), Math.round(r.top), Math.round(r.bottom)]);
}
return out;
"""

# Each text in the box that is wider than its own box or reaches past the box's edge.
CUT_IN = """
const box = arguments[0], edge = box.getBoundingClientRect();
const out = [];
if (box.scrollWidth > box.clientWidth) out.push(['the box scrolls sideways', box.scrollWidth, box.clientWidth]);
for (const e of box.querySelectorAll(arguments[1])) {
    const r = e.getBoundingClientRect();
    if (e.scrollWidth > e.clientWidth || r.right > edge.right + 0.5 || r.left < edge.left - 0.5)
        out.push([e.textContent.slice(0, 20), Math.round(r.right), Math.round(edge.right)]);
}
return out;
"""

LONG_WORD = "Supercalifragilisticexpialidocious" * 3
LONG_AUTHOR = "a_very_long_user_name_without_blanks_2024"
THEME = {"name": "Nocturne" + LONG_WORD, "description": LONG_WORD, "author": {"username": LONG_AUTHOR},
         "likes": 1, "installs": 2, "settings": {"general": {"gaps_in": 0, "gaps_out": 0}, "decoration": {}}}


class SmallWindowTest(harness.AppTestCase):
    def setUp(self):
        server.reset()

    def test_every_sidebar_entry_shows_at_the_smallest_windows(self):
        # A keyring answers the login's token store at once.
        app = self.start_app(fakes=NO_APT_PACKAGE, keyring=True)
        wait_status(app, "Hyprland not running")
        for logged_in in (False, True):
            if logged_in:
                app.click(app.find_by_text(".account-area button", "Login"))
                app.wait_for("[data-dialog=LoginModal]")
                app.send_keys(app.find("[data-dialog=LoginModal] input[type=email]"), "tester@example.test")
                app.send_keys(app.find("[data-dialog=LoginModal] input[type=password]"), "hunter22")
                app.click(app.find_by_text("[data-dialog=LoginModal] button", "Login"))
                harness.wait_until(lambda: app.find_all(".account-name") and not app.find_all("[data-dialog]"),
                                   what="the login")
            for width, height in ((900, 600), (1024, 640), (1200, 800)):
                with self.subTest(logged_in=logged_in, size=(width, height)):
                    resize(app, width, height)
                    self.assertEqual(app.execute(CUT_IN_SIDEBAR), [])
                    self.assertEqual(app.execute("return document.querySelectorAll('.nav-item').length"), 9)
                    if width == 900:
                        app.screenshot(f"sidebar-{width}x{height}" + ("-logged-in" if logged_in else ""))

    def test_long_names_and_words_wrap_in_the_card_and_the_detail_dialog(self):
        server.set_answer("GET", "/themes", body=[THEME])
        app = self.start_app(fakes=NO_APT_PACKAGE)
        wait_status(app, "Hyprland not running")
        resize(app, 900, 600)
        quiet(app)
        open_section(app, "library")
        card = app.wait_for(".theme-card")
        with self.subTest("card"):
            self.assertEqual(app.execute(CUT_IN, card, "h3, p"), [])
        picture(app, "long-texts-card-900x600")

        app.click(app.find(".theme-card h3"))
        box = app.wait_for("[data-dialog=ThemeDetailModal] .modal")
        with self.subTest("detail dialog"):
            self.assertEqual(app.execute(CUT_IN, box, ".modal-title, .detail-description, .detail-author, li"), [])
        text = app.execute("return arguments[0].innerText", box)
        self.assertIn(LONG_AUTHOR, text.replace("\n", ""))
        # A setting of 0 is shown as 0.
        self.assertIn("Gaps: 0px / 0px", text)
        picture(app, "long-texts-detail-900x600")


# Where an element lies in the window.
AT = "const r = arguments[0].getBoundingClientRect(); return [r.left, r.top, r.width, r.height]"


class StatusLineTest(harness.AppTestCase):
    def test_a_message_coming_and_going_moves_nothing_under_it(self):
        # A click whose point was taken while a message showed landed 46 px
        # off its target once the message went on its timer (2 in 100
        # WebDriver clicks on a keybind's edit button opened nothing).
        app = self.start_app(fakes=NO_APT_PACKAGE)
        wait_status(app, "Hyprland not running")
        quiet(app)
        open_section(app, "keybinds")
        edit = app.wait_for(".keybind-row[data-id='1'] button[title='Edit']")
        harness.wait_until(lambda: not app.execute("return document.getAnimations().length"), what="the fade-in")
        quiet(app)
        before = app.execute(AT, edit)
        app.click(app.find(".keybind-row[data-id='2'] button[title='Delete']"))
        wait_status(app, "Keybind deleted")
        self.assertTrue(app.find_all(".status-bar"))
        self.assertEqual(app.execute(AT, edit), before, "the message moved the list")
        quiet(app)
        self.assertEqual(app.execute(AT, edit), before, "the message going moved the list")


if __name__ == "__main__":
    unittest.main()
