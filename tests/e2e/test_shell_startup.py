"""Start-up and end: no display means status 101 with a message; closing the
window, or a SIGTERM or SIGHUP, ends the process with status 0."""

import signal
import subprocess
import unittest

import harness
import x11


class StartupTest(harness.AppTestCase):
    def test_without_a_display_it_ends_with_101_and_a_message(self):
        session = harness.AppSession("no-display", private_bus=False)
        self.addCleanup(session.stop)
        env = session.environment()
        for name in ("DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        result = harness.run_program([str(harness.executable())], env, timeout=120)
        self.assertEqual(result.returncode, 101, result.stderr)
        self.assertIn(b"running the application failed", result.stderr)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(session.calls("hyprctl"), [], "nothing runs before the shell starts")

    def test_closing_the_window_ends_the_process_with_0(self):
        # With no install running, a SIGTERM or SIGHUP closes the window as the
        # window manager's close does.
        for close in ("window manager", "SIGTERM", "SIGHUP"):
            with self.subTest(close=close):
                session = harness.AppSession(f"close-window-{close}")
                self.addCleanup(session.stop)
                session.xvfb.start()
                session.bus = harness.PrivateBus(session.root, session.environment(), keyring=False)
                session.bus.start()
                app = subprocess.Popen([str(harness.executable())], env=session.environment(),
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                       start_new_session=True)
                self.addCleanup(harness.stop_process_group, app)
                with x11.connect(session.xvfb.display) as conn:
                    window = harness.wait_until(
                        lambda: next((w for w in conn.mapped_top_level_windows()
                                      if conn.name(w) == "Tarnvik - Hyprland Configuration"), None),
                        timeout=60, what="the window")
                    # Let the page start, so the close comes while everything runs.
                    harness.wait_until(lambda: session.calls("hyprctl"), timeout=60, what="the page's first command")
                    if close == "window manager":
                        conn.request_close(window)
                    else:
                        app.send_signal(getattr(signal, close))
                status = app.wait(timeout=30)
                self.assertEqual(status, 0, app.stderr.read().decode(errors="replace"))

if __name__ == "__main__":
    unittest.main()
