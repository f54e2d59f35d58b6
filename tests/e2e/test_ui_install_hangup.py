"""Tarnvik started from a terminal that then hangs up while an install runs:
the hang-up reaches Tarnvik (which closes its window and waits, as for
SIGHUP), but not the install's child, which writes its last line and ends
normally; then Tarnvik exits with status 0.

The terminal is a pseudo-terminal of a wrapper that the driver starts as
its browser. It runs Tarnvik under `bash -c` (Tarnvik in bash's process
group, hung up when bash dies of the hang-up) or types the command into an
interactive bash (Tarnvik a foreground job, which bash hangs up), and hangs up by
closing the terminal's master side when the test signals it. Orphans
come to the wrapper, so it learns Tarnvik's exit status either way."""

import os
import signal
import sys
import unittest

import harness
import x11
from test_ui_close_during_install import (GATE_AT, QUICK_DEPS, WINDOW_NAME, Chatty, program, start_dependency_install,
                                          start_package_install, start_source_build)
from test_ui_setup import machine, needs_build_support

TERMINAL = r'''#!{python}
# A terminal for Tarnvik: runs it on a pseudo-terminal, copies what it
# writes there to a file, closes the terminal on SIGUSR1 and records the
# exit status of every process it reaps. Its bash is the real one: a fake
# `bash` on PATH stands in for the build script's.
import ctypes, os, pty, select, shlex, signal, sys
out = {out!r}
ctypes.CDLL(None, use_errno=True).prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER
wake_r, wake_w = os.pipe()
os.set_blocking(wake_w, False)
signal.set_wakeup_fd(wake_w)
signal.signal(signal.SIGUSR1, lambda *_: None)
command = shlex.join([{exe!r}, *sys.argv[1:]])
pid, master = pty.fork()
if pid == 0:
    if {mode!r} == "bash -c":
        # A command after Tarnvik's keeps bash from handing it its own process:
        # bash leads the session, dies of the hang-up, and the kernel hangs up
        # its process group, which Tarnvik shares.
        os.execv("/bin/bash", ["bash", "-c", command + "; echo ended"])
    os.execv("/bin/bash", ["bash", "--norc", "--noprofile", "-i"])
with open(os.path.join(out, "wrapper.pid"), "w") as f:
    f.write(str(os.getpid()))
if {mode!r} == "interactive":
    os.write(master, (command + "\n").encode())
with open(os.path.join(out, "terminal.log"), "ab", buffering=0) as shown:
    readable = [master, wake_r]
    while True:
        ready, _, _ = select.select(readable, [], [])
        if wake_r in ready:
            break
        try:
            shown.write(os.read(master, 65536))
        except OSError:  # every slave side closed
            readable = [wake_r]
os.close(master)  # the hang-up
with open(os.path.join(out, "reaped"), "a") as reaped:
    while True:
        try:
            child, status = os.wait()
        except ChildProcessError:
            break
        reaped.write(f"{{child}} {{os.waitstatus_to_exitcode(status)}}\n")
        reaped.flush()
'''

# The dependency install reads its standard input once: the null device
# answers at once, a terminal would keep it waiting (or stop it in the
# background) before its first line.
READS_STDIN = 'read -r answer; got=$?; echo "stdin $(readlink /proc/$$/fd/0) read $got" >> "$log"'


class HangUpDuringInstallTest(harness.AppTestCase):
    def run_case(self, mode: str, machine_fakes, fake: str, start, tail: bool = False, before: str = ""):
        parts = {}

        def prepare(session):
            parts["out"] = session.root
            wrapper = session.fakes.bin_dir.parent / "terminal"
            wrapper.write_text(TERMINAL.format(python=sys.executable, out=str(session.root),
                                               exe=str(harness.executable()), mode=mode))
            wrapper.chmod(0o755)
            session.binary = wrapper
            parts["chatty"] = Chatty(session, fake, tail, before)

        app = self.start_app(fakes=machine_fakes, before_start=prepare)
        chatty, out = parts["chatty"], parts["out"]
        exe = str(harness.executable())
        pid = next(p for p in app.app_pids() if program(p) == exe)

        def exit_code():
            reaped = out / "reaped"
            for line in reaped.read_text().splitlines() if reaped.exists() else []:
                child, code = line.split()
                if int(child) == pid:
                    return code
            return None

        start(app)
        harness.wait_until(lambda: f"wrote {GATE_AT}" in chatty.entries(), timeout=60, what="the child's first lines")
        with x11.connect(app.xvfb.display) as conn:
            window = next(w for w in conn.mapped_top_level_windows() if conn.name(w) == WINDOW_NAME)
            os.kill(int((out / "wrapper.pid").read_text()), signal.SIGUSR1)
            harness.wait_until(lambda: window not in conn.mapped_top_level_windows(), timeout=20,
                               what="the hang-up to close the window")
        chatty.gate.touch()
        try:
            harness.wait_until(lambda: exit_code() is not None, timeout=90, what="Tarnvik to end")
        except AssertionError as e:
            raise AssertionError(f"{e}\nchild log: {chatty.entries()[-5:]}") from None
        self.assertTrue(chatty.finished(), f"the child did not end normally: {chatty.entries()[-5:]}")
        self.assertEqual([e for e in chatty.entries() if e.startswith(("wrote", "burst", "end"))], chatty.expected())
        self.assertEqual(exit_code(), "0")
        return chatty

    def test_package_install_under_bash_c(self):
        self.run_case("bash -c", machine("pacman"), "pkexec", start_package_install)

    @needs_build_support
    def test_dependency_install_under_an_interactive_bash_reads_no_terminal(self):
        chatty = self.run_case("interactive", machine("apt"), "pkexec", start_dependency_install, before=READS_STDIN)
        self.assertIn("stdin /dev/null read 1", chatty.entries())

    @needs_build_support
    def test_dependency_install_under_bash_c(self):
        self.run_case("bash -c", machine("apt"), "pkexec", start_dependency_install, before=READS_STDIN)

    @needs_build_support
    def test_source_build_under_an_interactive_bash_with_what_outlives_bash(self):
        self.run_case("interactive", dict(machine("apt"), pkexec=QUICK_DEPS), "bash", start_source_build, tail=True)


if __name__ == "__main__":
    unittest.main()
