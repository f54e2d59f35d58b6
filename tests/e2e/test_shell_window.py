"""The window "main": title, inner size, minimum and no maximum, icon, as
WebDriver and the X server see them."""

import unittest

import harness
import x11

TITLE = "Tarnvik - Hyprland Configuration"


class WindowTest(harness.AppTestCase):
    @classmethod
    def setUpClass(cls):
        # One run serves every check here; none of them changes files.
        cls.app = cls.start_shared_app()

    def the_window(self, conn: x11.Connection) -> int:
        windows = harness.wait_until(conn.mapped_top_level_windows, what="a mapped window")
        self.assertEqual(len(windows), 1, "the application shows exactly one window")
        return windows[0]

    def test_title_is_the_windows_not_the_pages(self):
        self.assertEqual(self.app.title(), "desktop")
        with x11.connect(self.app.xvfb.display) as conn:
            self.assertEqual(conn.name(self.the_window(conn)), TITLE)

    def test_opens_with_an_inner_size_of_1200_by_800(self):
        self.assertEqual(self.app.execute("return [window.innerWidth, window.innerHeight]"), [1200, 800])
        with x11.connect(self.app.xvfb.display) as conn:
            self.assertEqual(conn.size(self.the_window(conn)), (1200, 800))

    def test_minimum_is_900_by_600_and_there_is_no_maximum(self):
        with x11.connect(self.app.xvfb.display) as conn:
            hints = conn.size_hints(self.the_window(conn))
        self.assertEqual(hints.min_size, (900, 600))
        self.assertIsNone(hints.max_size)
        try:
            self.app.set_window_rect(width=500, height=300)
            rect = harness.wait_until(lambda: self.app.window_rect(), what="the window rect")
            inner = self.app.execute("return [window.innerWidth, window.innerHeight]")
            self.assertGreaterEqual(rect["width"], 900)
            self.assertGreaterEqual(rect["height"], 600)
            self.assertEqual(inner, [900, 600])

            self.app.set_window_rect(width=2000, height=1400)
            harness.wait_until(lambda: self.app.execute("return window.innerWidth") == 2000, what="a wider window")
            self.assertEqual(self.app.execute("return [window.innerWidth, window.innerHeight]"), [2000, 1400])
        finally:
            self.app.set_window_rect(width=1200, height=800)

    def test_icon_is_the_32_pixel_figure_with_transparent_corners(self):
        with x11.connect(self.app.xvfb.display) as conn:
            icons = conn.icons(self.the_window(conn))
        self.assertIn(32, [w for w, h, _ in icons if w == h])
        w, h, pixels = next(i for i in icons if i[0] == 32 and i[1] == 32)
        alpha = [p >> 24 for p in pixels]
        for x, y in ((0, 0), (31, 0), (0, 31), (31, 31)):
            self.assertEqual(alpha[y * 32 + x], 0, f"corner {x},{y}")
        for x, y in ((15, 15), (16, 16)):
            self.assertEqual(alpha[y * 32 + x], 255, f"centre {x},{y}")

    def test_zoom_keys_change_nothing(self):
        control = "\ue009"
        for key in ("+", "=", "-", "0"):
            self.app.actions([{"type": "key", "id": "keyboard", "actions": [
                {"type": "keyDown", "value": control}, {"type": "keyDown", "value": key},
                {"type": "keyUp", "value": key}, {"type": "keyUp", "value": control}]}])
        self.app.release_actions()
        self.assertEqual(self.app.execute("return [window.innerWidth, window.devicePixelRatio]"), [1200, 1])

    def test_no_new_windows(self):
        opened = self.app.execute("return window.open('tarnvik://localhost/index.html') === null")
        self.assertTrue(opened, "window.open gives no window")
        self.assertEqual(len(self.app.command("GET", "/window/handles")), 1)
        with x11.connect(self.app.xvfb.display) as conn:
            self.assertEqual(len(conn.mapped_top_level_windows()), 1)


if __name__ == "__main__":
    unittest.main()
