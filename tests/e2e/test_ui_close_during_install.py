"""Closing the window while an install runs: the window goes at once, the
install's child runs to its end with every line of its output read, and only
then does the process end, with status 0, leaving nothing of its own behind.

The children are slow, chatty bash fakes that stop at a gate the test opens
once the window is gone, then write more than a pipe holds. A child is started
with SIGPIPE at its default action, as real package managers run, so a write
after its reader went away ends it at once and it never logs its end."""

import os
import signal
import unittest
from pathlib import Path

import harness
import x11
from test_ui_setup import click_action, click_button, machine, needs_build_support, panel, wait_dialog

WINDOW_NAME = "Tarnvik - Hyprland Configuration"
LINES = 30
GATE_AT = 5
BURST = 3000  # lines of 100 bytes: several times what a pipe holds
TAIL = 20

CHATTY = r'''#!/bin/bash
# A slow, chatty install: a line every 100 ms on both outputs, a pause at a
# gate, a burst; each line that got out is logged.
log={log}
echo "pid $$" >> "$log"
{before}
filler=$(printf '%0100d' 0)
for i in $(seq 1 {lines}); do
    echo "line $i"
    echo "line $i on stderr" >&2
    echo "wrote $i" >> "$log"
    if [ "$i" = {gate_at} ]; then
        until [ -e {gate} ]; do sleep 0.05; done
        for j in $(seq 1 {burst}); do echo "$filler"; done
        echo "burst" >> "$log"
    fi
    sleep 0.1
done
{tail}
echo "end" >> "$log"
exit 0
'''

# Left running by the build script: it writes on after bash has ended.
TAIL_JOB = r'''(
    echo "pid $BASHPID" >> "$log"
    for k in $(seq 1 {tail}); do
        sleep 0.1
        echo "tail $k"
        echo "tail $k on stderr" >&2
        echo "tail wrote $k" >> "$log"
    done
    echo "tail end" >> "$log"
) &'''

# Runs the executable as the driver's browser and keeps its exit status.
WRAPPER = '''#!/bin/bash
"{exe}" "$@"
echo $? > "{status}.part" && mv "{status}.part" "{status}"
'''

QUICK_DEPS = {"apt-get": harness.answer(stdout="Setting up meson ...\n")}


class Chatty:
    """One chatty fake on the session's PATH and what it logged."""

    def __init__(self, session: harness.AppSession, name: str, tail: bool, before: str = ""):
        self.log = session.root / f"{name}-chatty.log"
        self.gate = session.root / f"{name}-gate"
        self.tail = tail
        session.fakes.add_script(name, CHATTY.format(
            log=self.log, gate=self.gate, lines=LINES, gate_at=GATE_AT, burst=BURST, before=before,
            tail=TAIL_JOB.format(tail=TAIL) if tail else ""))

    def entries(self) -> list[str]:
        return self.log.read_text().splitlines() if self.log.exists() else []

    def pids(self) -> set[int]:
        return {int(e.split()[1]) for e in self.entries() if e.startswith("pid ")}

    def finished(self) -> bool:
        done = self.entries()
        return "end" in done and (not self.tail or "tail end" in done)

    def expected(self) -> list[str]:
        wrote = [f"wrote {i}" for i in range(1, LINES + 1)]
        wrote.insert(GATE_AT, "burst")
        return wrote + ["end"]


def start_package_install(app):
    panel(app)
    click_action(app, "install")


def start_dependency_install(app):
    panel(app)
    click_action(app, "build")
    wait_dialog(app, lambda d: d["view"] == "options", "the options view")
    click_button(app, "Start Installation")


def start_source_build(app):
    start_dependency_install(app)
    wait_dialog(app, lambda d: d["buttons"] == ["Close", "Continue: Build Hyprland"], "the dependencies' end")
    click_button(app, "Continue: Build Hyprland")


def process_tree() -> dict[int, int]:
    """pid -> parent pid of every process."""
    parents = {}
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                stat = (entry / "stat").read_text()
            except OSError:
                continue
            parents[int(entry.name)] = int(stat.rsplit(")", 1)[1].split()[1])
    return parents


def descendants(roots: set[int]) -> set[int]:
    parents = process_tree()
    found = set(roots)
    grew = True
    while grew:
        more = {pid for pid, parent in parents.items() if parent in found} - found
        found |= more
        grew = bool(more)
    return found


def command_line(pid: int) -> str:
    try:
        return Path(f"/proc/{pid}/cmdline").read_bytes().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return f"{pid} (gone)"


def program(pid: int) -> str | None:
    try:
        return os.readlink(f"/proc/{pid}/exe")
    except OSError:
        return None


def running(pid: int) -> bool:
    try:
        return Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class CloseDuringInstallTest(harness.AppTestCase):
    def run_case(self, machine_fakes, fake: str, start, close: str, tail: bool = False, again: bool = False):
        status = {}

        def prepare(session):
            exe = harness.executable()
            status["path"] = session.root / "app-status"
            wrapper = session.fakes.bin_dir.parent / "tarnvik-wrapper"
            wrapper.write_text(WRAPPER.format(exe=exe, status=status["path"]))
            wrapper.chmod(0o755)
            session.binary = wrapper
            status["chatty"] = Chatty(session, fake, tail)

        app = self.start_app(fakes=machine_fakes, before_start=prepare)
        chatty, status_file = status["chatty"], status["path"]
        exe = str(harness.executable())
        pid = next(p for p in app.app_pids() if program(p) == exe)

        start(app)
        harness.wait_until(lambda: f"wrote {GATE_AT}" in chatty.entries(), timeout=60, what="the child's first lines")
        started = descendants({pid})  # the web processes and the child among them

        with x11.connect(app.xvfb.display) as conn:
            window = next(w for w in conn.mapped_top_level_windows() if conn.name(w) == WINDOW_NAME)
            if close == "window manager":
                conn.request_close(window)
            else:
                os.kill(pid, getattr(signal, close))
            harness.wait_until(lambda: window not in conn.mapped_top_level_windows(), timeout=20,
                               what="the window to go while the install waits at its gate")
        self.assertTrue(running(pid), "the process ended while its install ran")
        self.assertFalse(status_file.exists(), status_file.read_text() if status_file.exists() else "")
        if again:
            for sig in (signal.SIGTERM, signal.SIGHUP):
                os.kill(pid, sig)

        chatty.gate.touch()
        try:
            harness.wait_until(chatty.finished, timeout=90, what="the child to write all of its lines")
            harness.wait_until(status_file.exists, timeout=30, what="the process to end after the install")
        except AssertionError as e:
            tail = "\n".join(app.log_text().splitlines()[-20:])
            raise AssertionError(f"{e}\nchild log: {chatty.entries()[-5:]}\n--- application output ---\n{tail}") from None
        self.assertEqual(status_file.read_text().strip(), "0", app.log_text()[-3000:])
        entries = chatty.entries()
        self.assertEqual([e for e in entries if e.startswith(("wrote", "burst", "end"))], chatty.expected())
        if tail:
            self.assertEqual([e for e in entries if e.startswith("tail")],
                             [f"tail wrote {k}" for k in range(1, TAIL + 1)] + ["tail end"])

        # Nothing the program started outlives it: its web processes, its
        # child and what the child left running (which logged their pids)
        # end with it.
        started |= chatty.pids()

        def left_behind():
            return [p for p in descendants(started) if running(p)]

        try:
            harness.wait_until(lambda: not left_behind(), timeout=30, what="everything the program started to end")
        except AssertionError as e:
            raise AssertionError(f"{e}: {[command_line(p) for p in left_behind()]}") from None

    def test_package_install_closed_by_the_window_manager(self):
        self.run_case(machine("pacman"), "pkexec", start_package_install, "window manager")

    def test_package_install_closed_by_sighup(self):
        self.run_case(machine("pacman"), "pkexec", start_package_install, "SIGHUP")

    @needs_build_support
    def test_dependency_install_closed_by_sigterm_and_signalled_again(self):
        self.run_case(machine("apt"), "pkexec", start_dependency_install, "SIGTERM", again=True)

    @needs_build_support
    def test_source_build_closed_by_the_window_manager_reads_what_outlives_bash(self):
        self.run_case(dict(machine("apt"), pkexec=QUICK_DEPS), "bash", start_source_build, "window manager",
                      tail=True)

    @needs_build_support
    def test_source_build_closed_by_sigterm(self):
        self.run_case(dict(machine("apt"), pkexec=QUICK_DEPS), "bash", start_source_build, "SIGTERM", tail=True)


if __name__ == "__main__":
    unittest.main()
