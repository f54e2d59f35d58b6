"""The Setup panel and the install dialog in the real window, with fake
`which`, `apt-cache`, `Hyprland`, `pkexec` and `bash` on PATH. The
distribution shown is this machine's own (/etc/os-release is read directly);
the cases for an apt machine need one whose source build is supported."""

import json
import sys
import unittest
from pathlib import Path

import harness
from page import STATUS, wait_status

FAIL = harness.answer(status=1)
NO_APT_PACKAGE = {"*": harness.answer(stderr="E: No packages found\n", status=100)}
NO_HYPRLAND = {"*": harness.answer(stderr="Hyprland: not found\n", status=127)}
BUILD_DISTROS = ("ubuntu", "debian", "pop", "linuxmint")


def os_release() -> dict[str, str]:
    """ID and NAME as the backend reads them: a later line wins, quotes go."""
    fields = {"ID": "unknown", "NAME": "Unknown"}
    try:
        text = Path("/etc/os-release").read_text(encoding="utf-8")
    except (OSError, UnicodeDecodeError):
        return fields
    for line in text.split("\n"):
        for key in ("ID", "NAME"):
            prefix = key + "="
            if line.startswith(prefix):
                value = line
                while value.startswith(prefix):
                    value = value[len(prefix):]
                fields[key] = value.strip('"')
    return fields


DISTRO = os_release()


def machine(package_manager: str | None) -> dict[str, dict]:
    """Fakes for a machine whose `which` finds only package_manager, without Hyprland."""
    which = {"*": FAIL}
    if package_manager is not None:
        which[package_manager] = harness.answer(f"/usr/bin/{package_manager}\n")
    return {"which": which, "apt-cache": NO_APT_PACKAGE, "Hyprland": NO_HYPRLAND}


# The panel as the user sees it: each card's title, rows, badges and actions.
PANEL = """
const panel = document.querySelector('.setup-panel');
if (!panel || !panel.querySelector('.setup-grid')) return null;
const text = (el) => el.textContent.replace(/\\s+/g, ' ').trim();
return {
    cards: [...panel.querySelectorAll('.setup-card')].map((card) => ({
        title: text(card.querySelector('h3')),
        icon: text(card.querySelector('.card-icon')),
        rows: [...card.querySelectorAll('.info-row')].map((row) => [...row.children].map(text)),
        badges: [...card.querySelectorAll('.badge')].map(text),
        hints: [...card.querySelectorAll('p')].map(text),
        actions: [...card.querySelectorAll('.action-btn')].map((a) => [text(a), a.disabled === true]),
    })),
    buildCard: ((build) => build && {
        heading: text(build.querySelector('h3')),
        text: text(build.querySelector('p')),
        steps: [...build.querySelectorAll('li')].map((li) => [...li.children].map(text)),
        button: [...build.querySelectorAll('button')].map((b) => [text(b), b.disabled]),
    })(panel.querySelector('.build-card')),
};
"""

# The install dialog: null while closed.
DIALOG = """
const box = document.querySelector("[data-dialog='InstallModal'] .modal");
if (!box) return null;
const text = (el) => el.textContent.replace(/\\s+/g, ' ').trim();
const status = box.querySelector('.install-status');
const ring = box.querySelector('.spinner-ring');
return {
    view: box.querySelector('.install-options') ? 'options'
        : box.querySelector('.install-progress') ? 'progress' : null,
    closeButton: box.querySelector('.close-btn') !== null,
    status: status ? status.textContent : null,
    turning: ring ? ring.classList.contains('turning') : null,
    logs: [...box.querySelectorAll('.log-line')].map((l) => l.textContent),
    failure: ((f) => f && {
        lead: f.querySelector('.failure-lead').textContent,
        lines: [...f.querySelectorAll('.failure-line')].map((l) => l.textContent),
    })(box.querySelector('.install-failure')),
    buttons: [...box.querySelectorAll('.modal-actions button')].map(text),
};
"""


def panel(app):
    return harness.wait_until(lambda: app.execute(PANEL), what="the Setup panel's cards")


def dialog(app):
    return app.execute(DIALOG)


def wait_dialog(app, condition, what, timeout=20):
    return harness.wait_until(lambda: (d := dialog(app)) and condition(d) and d, timeout=timeout, what=what)


def card(snapshot, title):
    return next(c for c in snapshot["cards"] if c["title"] == title)


def click_action(app, action):
    app.click(app.find(f".setup-panel [data-action='{action}']"))


def click_button(app, label):
    app.click(app.find_by_text("[data-dialog='InstallModal'] button", label))


def click_overlay_corner(app):
    """A click on the overlay itself, outside the dialog's box."""
    app.actions([{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": [
        {"type": "pointerMove", "x": 5, "y": 5, "origin": "viewport"},
        {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}])


def needs_build_support(test):
    return unittest.skipUnless(DISTRO["ID"] in BUILD_DISTROS,
                               f"this machine's distribution ({DISTRO['ID']}) has no supported source build")(test)


class AptMachineWithoutHyprlandTest(harness.AppTestCase):
    @needs_build_support
    def test_cards_and_build_card_and_the_dialog_they_open(self):
        app = self.start_app(fakes=machine("apt"))
        shown = panel(app)
        self.assertEqual([c["title"] for c in shown["cards"]],
                         ["System Detected", "Hyprland Status", "Quick Actions", "Compatibility"])
        self.assertEqual(card(shown, "System Detected")["rows"][0], ["Distribution", DISTRO["NAME"]])
        self.assertEqual(card(shown, "System Detected")["rows"][2], ["Package Manager", "apt"])
        status = card(shown, "Hyprland Status")
        self.assertEqual([status["icon"], status["badges"], status["hints"]],
                         ["\u26a0\ufe0f", ["Not Installed"], ["Hyprland is required to use Tarnvik's full features."]])
        self.assertEqual(card(shown, "Quick Actions")["actions"], [["\U0001F528Build Hyprland", False]])
        self.assertEqual(card(shown, "Compatibility")["rows"],
                         [["Hyprland in repos", "No"], ["Build from source", "Supported"], ["Package manager", "apt"]])
        self.assertEqual(shown["buildCard"], {
            "heading": f"\U0001F4A1 Building Hyprland on {DISTRO['NAME']}",
            "text": f"Hyprland is not available in {DISTRO['NAME']}'s official repositories. "
                    "We can automatically build it from source, which takes about 10-15 minutes.",
            "steps": [["1", "Install build dependencies"], ["2", "Clone Hyprland source code"],
                      ["3", "Compile and install"]],
            "button": [["Start Installation Wizard", False]],
        })
        self.assertEqual(app.calls("apt-cache"), [["show", "hyprland"]])

        # "Build Hyprland" only opens the dialog, on its options.
        click_action(app, "build")
        opened = wait_dialog(app, lambda d: d["view"] == "options", "the options view")
        self.assertEqual([opened["closeButton"], opened["buttons"]], [True, ["Cancel", "Start Installation"]])
        width = app.execute("return [document.querySelector(\"[data-dialog='InstallModal'] .modal\")"
                            ".getBoundingClientRect().width, innerWidth]")
        self.assertEqual(round(width[0]), min(600, round(width[1] * 0.9)))
        click_overlay_corner(app)
        harness.wait_until(lambda: dialog(app) is None, what="the overlay to close the dialog")

        app.click(app.find_by_text(".build-card button", "Start Installation Wizard"))
        wait_dialog(app, lambda d: d["view"] == "options", "the options view again")
        click_button(app, "Cancel")
        harness.wait_until(lambda: dialog(app) is None, what="Cancel to close the dialog")
        self.assertEqual(app.calls("pkexec"), [])


class DependencyInstallTest(harness.AppTestCase):
    @needs_build_support
    def test_lines_show_then_continue_builds_and_a_failed_build_offers_retry(self):
        lines = [f"Setting up package-{i:02d} ..." for i in range(1, 61)]
        fakes = machine("apt")
        fakes["pkexec"] = {"apt-get": harness.answer(stdout="\n".join(lines) + "\n")}
        fakes["bash"] = {"*": harness.answer(stdout="=== Building Hyprland and dependencies from source ===\n",
                                             stderr="cmake: command not found\n", status=127)}
        app = self.start_app(fakes=fakes)
        panel(app)
        click_action(app, "build")
        wait_dialog(app, lambda d: d["view"] == "options", "the options view")
        click_button(app, "Start Installation")

        ended = wait_dialog(app, lambda d: d["buttons"], "the end buttons", timeout=30)
        self.assertEqual(ended["buttons"], ["Close", "Continue: Build Hyprland"])
        # Whichever of the installer's text and the page's own came last.
        self.assertIn(ended["status"],
                      ["Dependencies installed! Ready to build.", "Dependencies installed successfully!"])
        self.assertEqual(ended["logs"], lines[-50:], "the box keeps the last 50 lines, oldest first")
        self.assertEqual([ended["closeButton"], ended["turning"]], [True, False])
        calls = app.calls("pkexec")
        self.assertEqual(len(calls), 1)
        self.assertEqual(calls[0][:4], ["apt-get", "install", "-y", "meson"])
        self.assertEqual([len(calls[0]), calls[0][-1]], [62, "wayland-protocols"])
        line = app.execute(STATUS)
        self.assertTrue(line is None or "ependencies" not in line[0], f"a dependency install shows no message: {line}")

        click_button(app, "Continue: Build Hyprland")
        failed = wait_status(app, "Build failed: Build failed - check the logs for details", timeout=30)
        self.assertEqual(failed[1], "status-bar error")
        after = wait_dialog(app, lambda d: d["buttons"], "the build's end buttons")
        self.assertEqual(after["buttons"], ["Close", "Retry"])
        self.assertEqual(after["failure"], {"lead": "Build failed:", "lines": ["Build failed - check the logs for details"]})
        self.assertEqual(sorted(after["logs"]), sorted(["=== Building Hyprland and dependencies from source ===",
                                                         "[stderr] cmake: command not found"]))
        self.assertEqual(len(app.calls("bash")), 1)
        self.assertTrue(app.calls("bash")[0][0].endswith("/.cache/tarnvik-build/build-hyprland.sh"))

        # "Close" empties the box, so the next opening starts from the options.
        click_button(app, "Close")
        harness.wait_until(lambda: dialog(app) is None, what="Close to close the dialog")
        click_action(app, "build")
        self.assertEqual(wait_dialog(app, lambda d: d["view"], "the dialog")["view"], "options")


class RefusedInstallTest(harness.AppTestCase):
    @needs_build_support
    def test_a_refusal_before_any_output_shows_in_the_dialog(self):
        fakes = machine("apt")
        fakes["pkexec"] = {"*": {"stdout": "", "stderr": "Error executing command as another user: Not authorized\n",
                                 "status": 127, "hold": True}}
        app = self.start_app(fakes=fakes)
        panel(app)
        click_action(app, "build")
        wait_dialog(app, lambda d: d["view"] == "options", "the options view")
        click_button(app, "Start Installation")

        running = wait_dialog(app, lambda d: d["view"] == "progress", "the progress view")
        self.assertEqual([running["closeButton"], running["turning"], running["buttons"], running["logs"]],
                         [False, True, [], []])
        self.assertEqual(running["status"], "Installing build dependencies...")
        during = panel(app)
        self.assertTrue(card(during, "Quick Actions")["actions"][0][1], "Build Hyprland is disabled during a run")
        self.assertEqual(during["buildCard"]["button"], [["Start Installation Wizard", False]])
        click_overlay_corner(app)
        app.next_frames()
        self.assertIsNotNone(dialog(app), "the overlay closed the dialog during a run")

        app.fakes.release("pkexec")
        refused = wait_status(app, "Failed to install dependencies: Failed to install dependencies")
        self.assertEqual(refused[1], "status-bar error")
        failed = wait_dialog(app, lambda d: d["failure"], "the failure in the dialog")
        self.assertEqual([failed["view"], failed["closeButton"], failed["status"], failed["failure"], failed["buttons"]],
                         ["progress", True, None,
                          {"lead": "Failed to install dependencies:", "lines": ["Failed to install dependencies"]},
                          ["Close", "Retry"]])
        self.assertEqual(card(panel(app), "Quick Actions")["actions"], [["\U0001F528Build Hyprland", False]])
        self.assertEqual(len(app.calls("pkexec")), 1)

        # "Close" empties the dialog: the next opening starts from the options.
        click_button(app, "Close")
        harness.wait_until(lambda: dialog(app) is None, what="Close to close the dialog")
        click_action(app, "build")
        self.assertEqual(wait_dialog(app, lambda d: d["view"], "the dialog")["view"], "options")


# What apt-get printed without a network, in the shape of its 35 failed fetches.
FETCH_FAILURES = [f"E: Failed to fetch http://deb.debian.org/debian/pool/main/h/hyprland/package-{i:02d}_0.45.2-1_amd64"
                  f".deb  Temporary failure resolving 'deb.debian.org' [IP: 151.101.2.132 80]" for i in range(1, 36)]

# Whether the element is the one drawn at its own centre, inside its box and the window.
DRAWN_AT_ITS_CENTRE = """
const el = arguments[0];
el.scrollIntoView({block: 'nearest'});
const r = el.getBoundingClientRect();
const x = r.left + r.width / 2, y = r.top + r.height / 2;
if (x < 0 || y < 0 || x > innerWidth || y > innerHeight) return false;
const hit = document.elementFromPoint(x, y);
return hit === el || el.contains(hit);
"""


class FailedPackageInstallTest(harness.AppTestCase):
    def test_a_long_failure_reads_as_failed_and_every_line_is_reachable(self):
        fakes = machine("pacman")
        fakes["pkexec"] = {"*": harness.answer(stdout="Reading package lists...\n",
                                               stderr="\n".join(FETCH_FAILURES) + "\n", status=100)}
        app = self.start_app(fakes=fakes)
        app.set_window_rect(width=900, height=600)
        panel(app)
        click_action(app, "install")

        refused = wait_status(app, "Installation failed: " + "\n".join(FETCH_FAILURES) + "\n")
        self.assertEqual(refused[1], "status-bar error")
        failed = wait_dialog(app, lambda d: d["failure"], "the failure in the dialog")
        self.assertEqual([failed["view"], failed["status"], failed["turning"], failed["logs"]],
                         ["progress", None, None, []], "nothing reads as a run still going")
        self.assertEqual(failed["failure"], {"lead": "Installation failed:", "lines": FETCH_FAILURES})
        self.assertEqual([failed["closeButton"], failed["buttons"]], [True, ["Close"]])
        look = app.execute("const f = document.querySelector('.install-failure');"
                           "return [getComputedStyle(f).color, f.getAttribute('role')]")
        self.assertEqual(look, ["rgb(247, 118, 142)", "alert"])

        box = app.find(".failure-lines")
        self.assertTrue(app.execute("const b = arguments[0]; return b.scrollHeight > b.clientHeight"
                                    " && getComputedStyle(b).overflowY === 'auto'", box), "the lines scroll in their box")
        for row in app.find_all(".failure-line"):
            self.assertTrue(app.execute(DRAWN_AT_ITS_CENTRE, row), f"line not reachable: {app.text(row)[:40]}")
        for way in (".close-btn", ".modal-actions button"):
            self.assertTrue(app.execute(DRAWN_AT_ITS_CENTRE, app.find(f"[data-dialog='InstallModal'] {way}")), way)

        click_button(app, "Close")
        harness.wait_until(lambda: dialog(app) is None, what="Close to close the dialog")
        self.assertEqual(app.calls("pkexec"), [["pacman", "-S", "--noconfirm", "hyprland"]])


# Installs "Hyprland" by making the fake's version query succeed, once the
# test has seen the dialog show the run and lets it go on.
PKEXEC_INSTALLS_HYPRLAND = r'''#!{python}
import json, os, sys, time
with open({log!r}, "a", encoding="utf-8") as log:
    log.write(json.dumps({{"args": sys.argv[1:], "time": time.monotonic_ns()}}) + "\n")
if sys.argv[1:2] == ["pacman"]:
    deadline = time.monotonic() + 120
    while not os.path.exists({gate!r}) and time.monotonic() < deadline:
        time.sleep(0.02)
    with open({table!r}, "w", encoding="utf-8") as f:
        version = {{"stdout": "Hyprland 0.45.2 built from branch main\n", "stderr": "", "status": 0}}
        json.dump({{"--version": version}}, f)
'''


class PackageInstallTest(harness.AppTestCase):
    def test_pacman_machine_installs_from_its_packages_and_detects_again(self):
        def pkexec(session):
            session.fakes.add_script("pkexec", PKEXEC_INSTALLS_HYPRLAND.format(
                python=sys.executable, log=str(session.fakes.log_dir / "pkexec.log"),
                table=str(session.fakes.bin_dir / ".Hyprland.json"),
                gate=str(session.fakes.bin_dir / ".pkexec.go")))

        app = self.start_app(fakes=machine("pacman"), before_start=pkexec)
        shown = panel(app)
        self.assertEqual(card(shown, "Compatibility")["rows"],
                         [["Hyprland in repos", "Yes"], ["Build from source", "Manual"], ["Package manager", "pacman"]])
        self.assertEqual(card(shown, "Quick Actions")["actions"], [["\U0001F4E6Install Hyprland", False]])
        self.assertIsNone(shown["buildCard"])

        click_action(app, "install")
        running = wait_dialog(app, lambda d: d["status"] == "Installing Hyprland via pacman...", "the package run")
        self.assertEqual([running["view"], running["closeButton"], running["turning"], running["logs"]],
                         ["progress", False, True, []])
        self.assertTrue(card(panel(app), "Quick Actions")["actions"][0][1], "Install Hyprland stays disabled")

        app.fakes.release("pkexec")
        done = wait_status(app, "Hyprland installed successfully!", timeout=30)
        self.assertEqual(done[1], "status-bar success")
        status = card(panel(app), "Hyprland Status")
        self.assertEqual([status["icon"], status["badges"], status["rows"]],
                         ["\u2705", ["Installed"],
                          [["Version", "Hyprland 0.45.2 built from branch main"], ["Status", "Not Running"]]])
        actions = card(panel(app), "Quick Actions")
        self.assertEqual([actions["actions"], actions["hints"]],
                         [[["\U0001F504Refresh Status", False]], ["Start Hyprland to begin configuring."]])

        ended = dialog(app)
        self.assertEqual([ended["view"], ended["status"], ended["closeButton"], ended["turning"], ended["buttons"]],
                         ["progress", "Hyprland installed successfully!", True, False, []])
        app.click(app.find("[data-dialog='InstallModal'] .close-btn"))
        harness.wait_until(lambda: dialog(app) is None, what="the close button to close the dialog")

        self.assertEqual(app.calls("pkexec"), [["pacman", "-S", "--noconfirm", "hyprland"]])
        self.assertEqual(app.calls("which"), [["pacman"], ["pacman"]])
        self.assertEqual(app.calls("Hyprland"), [["--version"], ["--version"]])
        self.assertEqual(app.calls("apt-cache"), [], "pacman needs no repository check")


class ManualInstallTest(harness.AppTestCase):
    def test_unknown_package_manager_offers_the_guide_in_the_browser(self):
        app = self.start_app(fakes=machine(None))
        shown = panel(app)
        actions = card(shown, "Quick Actions")
        self.assertEqual(actions["hints"], [f"Manual installation required for {DISTRO['NAME']}."])
        self.assertEqual(actions["actions"], [["\U0001F4D6View Guide", False]])
        self.assertEqual(card(shown, "Compatibility")["rows"][0], ["Hyprland in repos", "No"])
        self.assertEqual(app.calls("apt-cache"), [])

        page = app.url()
        href = app.execute("return document.querySelector(\".setup-panel [data-action='guide']\").href")
        self.assertTrue(href.startswith("https://") and href.endswith("/Getting-Started/Installation/"), href)
        click_action(app, "guide")
        harness.wait_until(lambda: app.calls("browser") == [[href]], what="the browser to open the guide")
        self.assertEqual(app.url(), page)
        panel(app)


if __name__ == "__main__":
    unittest.main()
