"""The real hyprctl, from the Hyprland root, with no compositor running: what
the user reads after "Reload Hyprland" and "Detect Monitors". It writes its
errors to standard output, so this is where a page showing only standard
error would show a lead-in and nothing after it."""

import shlex
import sys
from pathlib import Path

import harness
from page import NO_APT_PACKAGE, open_section, quiet, wait_status

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "hyprland"))
import hyprland_root  # noqa: E402

ROOT = hyprland_root.require()


def install_real_hyprctl(session):
    """hyprctl on the session's PATH runs the root's own, as the root's user,
    handing on only the instance signature of the session's environment."""
    log = session.root / "logs" / "real-hyprctl.log"
    session.fakes.add_script("hyprctl", f"""#!/bin/sh
printf '%s\\n' "$*" >> {shlex.quote(str(log))}
sig=${{HYPRLAND_INSTANCE_SIGNATURE:+HYPRLAND_INSTANCE_SIGNATURE=$HYPRLAND_INSTANCE_SIGNATURE}}
exec {shlex.join(hyprland_root.command(ROOT, []))} $sig hyprctl "$@"
""")


def calls(session):
    log = session.root / "logs" / "real-hyprctl.log"
    return log.read_text().splitlines() if log.exists() else []


class RealHyprctlErrorsTest(harness.AppTestCase):
    def real_answer(self, app, *args):
        """What the real hyprctl prints for these arguments in the app's environment."""
        ran = harness.run_program([str(app.fakes.bin_dir / "hyprctl"), *args], env=app.environment())
        # The behaviour this test stands on: an error on standard output only.
        self.assertNotEqual(ran.returncode, 0, ran)
        self.assertEqual(ran.stderr, b"", ran)
        self.assertNotEqual(ran.stdout.strip(), b"", ran)
        return ran.stdout.decode()

    def test_reload_and_detect_monitors_show_the_real_error(self):
        # Unset, then set to an instance that does not exist: hyprctl's two
        # failures before it reaches a compositor.
        for signature in ("", "tarnvik-e2e-none"):
            with self.subTest(HYPRLAND_INSTANCE_SIGNATURE=signature):
                app = self.start_app(fakes=NO_APT_PACKAGE, before_start=install_real_hyprctl,
                                     env={"HYPRLAND_INSTANCE_SIGNATURE": signature})
                wait_status(app, "Hyprland not running")
                quiet(app)

                reload_text = "Failed to reload: " + self.real_answer(app, "reload")
                monitors_text = "Error: " + self.real_answer(app, "monitors", "-j")
                before = len(calls(app))
                app.click(app.find_by_text("button", "Reload Hyprland"))
                self.assertEqual(wait_status(app, reload_text), [reload_text, "status-bar error"])
                open_section(app, "monitors")
                app.click(app.find_by_text("button", "Detect Monitors"))
                self.assertEqual(wait_status(app, monitors_text), [monitors_text, "status-bar error"])
                self.assertEqual(calls(app)[before:], ["reload", "monitors -j"])
                app.stop()
