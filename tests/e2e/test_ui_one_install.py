"""One install at a time, whatever happens to the page: after a reload or
in a second Tarnvik of the same user, the page shows the install under way
with its buttons disabled, and the backend refuses a second start of any of
the three install commands until the first has ended; then a new one
starts. A killed web process's page comes back, but takes the driver's
session with it.

The first install is a package install whose fake `pkexec` waits until the
test releases it."""

import os
import signal
import unittest

import harness
import x11
from test_ui_close_during_install import WINDOW_NAME, program
from test_ui_setup import card, dialog, machine, panel, wait_dialog

REFUSED = {"ok": False, "value": "Another installation is running. Start a new one once it has ended."}
SECOND_STARTS = [("install_hyprland_package", {"packageManager": "pacman"}), ("install_hyprland_deps", {}),
                 ("build_hyprland_from_source", {})]
HELD = {"*": {"stdout": "", "stderr": "", "status": 0, "hold": True}}
ELSEWHERE = "Another Tarnvik is installing Hyprland..."


def install_button(app):
    return card(panel(app), "Quick Actions")["actions"]


class OneInstallTest(harness.AppTestCase):
    def start_first_install(self, pkexec=HELD, **kwargs):
        app = self.start_app(fakes=dict(machine("pacman"), pkexec=pkexec), **kwargs)
        panel(app)
        app.click(app.find(".setup-panel [data-action='install']"))
        harness.wait_until(lambda: app.calls("pkexec"), what="the first install's pkexec")
        return app

    def assert_shows_the_install_running(self, app, status):
        shown = wait_dialog(app, lambda d: d["turning"], "the dialog of the install under way")
        self.assertEqual([shown["view"], shown["status"], shown["closeButton"], shown["buttons"]],
                         ["progress", status, False, []])
        self.assertEqual(install_button(app), [["\U0001F4E6Install Hyprland", True]])

    def assert_second_starts_refused(self, app, first):
        for cmd, args in SECOND_STARTS:
            self.assertEqual(app.invoke(cmd, args), REFUSED, cmd)
        # The disabled button starts nothing either.
        app.execute("document.querySelector(\".setup-panel [data-action='install']\").click()")
        app.next_frames()
        self.assertEqual(len(first.calls("pkexec")), 1, "a second install ran")
        self.assertEqual(app.calls("bash"), [])

    def assert_ends_and_a_new_install_starts(self, app, first):
        first.fakes.release("pkexec")
        wait_dialog(app, lambda d: not d["turning"], "the install's end to reach the page")
        harness.wait_until(lambda: install_button(app) == [["\U0001F4E6Install Hyprland", False]],
                           what="the install button enabled again")
        self.assertEqual(app.invoke("install_hyprland_package", {"packageManager": "pacman"}),
                         {"ok": True, "value": None})

    def test_a_reloaded_page_shows_the_install_and_none_starts_beside_it(self):
        app = self.start_first_install()
        app.execute("location.reload()")
        app.wait_for_page()
        self.assert_shows_the_install_running(app, "Installing Hyprland via pacman...")
        self.assert_second_starts_refused(app, app)
        self.assert_ends_and_a_new_install_starts(app, app)
        self.assertEqual(len(app.calls("pkexec")), 2)

    def test_a_reloaded_page_shows_the_failure_of_the_install_it_waited_for(self):
        failing = {"*": {"stdout": "", "stderr": "error: target not found: hyprland\n", "status": 1, "hold": True}}
        app = self.start_first_install(pkexec=failing)
        app.execute("location.reload()")
        app.wait_for_page()
        self.assert_shows_the_install_running(app, "Installing Hyprland via pacman...")
        app.fakes.release("pkexec")
        failed = wait_dialog(app, lambda d: d["failure"], "the failure in the dialog")
        self.assertEqual([failed["failure"], failed["buttons"], failed["closeButton"]],
                         [{"lead": "Installation failed:", "lines": ["error: target not found: hyprland"]},
                          ["Close"], True])

    def test_a_killed_web_process_brings_the_page_back(self):
        app = self.start_first_install()
        web = [p for p in app.app_pids() if (program(p) or "").endswith("WebKitWebProcess")]
        self.assertTrue(web, "no web process found")
        detections = len(app.calls("which"))
        for pid in web:
            os.kill(pid, signal.SIGKILL)
        harness.wait_until(lambda: "the page's web process ended (crashed)" in app.log_text(),
                           what="the crash to reach the shell")
        # The automation session ends with the web process, so what the new
        # page does shows in what it asks the backend: its start-up detects
        # the machine again, and it starts no install.
        harness.wait_until(lambda: len(app.calls("which")) > detections, what="the page's start-up to run again")
        with x11.connect(app.xvfb.display) as conn:
            self.assertIn(WINDOW_NAME, [conn.name(w) for w in conn.mapped_top_level_windows()])
        self.assertEqual(len(app.calls("pkexec")), 1)

    def test_a_second_tarnvik_shows_the_first_ones_install_and_starts_none(self):
        first = self.start_first_install()
        # The same user: the same home and runtime directory.
        second = self.start_app(fakes=dict(machine("pacman"), pkexec={"*": harness.answer()}),
                                env={"HOME": str(first.home), "XDG_RUNTIME_DIR": str(first.runtime_dir)})
        self.assert_shows_the_install_running(second, ELSEWHERE)
        self.assert_second_starts_refused(second, first)
        self.assertEqual(second.calls("pkexec"), [])
        self.assert_ends_and_a_new_install_starts(second, first)
        self.assertEqual(second.calls("pkexec"), [["pacman", "-S", "--noconfirm", "hyprland"]])


if __name__ == "__main__":
    unittest.main()
