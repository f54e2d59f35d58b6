"""Inline commands run off the main loop: the window keeps drawing while a
command's program runs, commands sent together still run one at a time and
are answered in the order sent, and a save under way when the window closes
is finished before the process ends."""

import os
import unittest
from pathlib import Path

import frames
import harness
import x11
from page import wait_status

# A held main loop shows no frame for the whole 2 s the program takes; a free
# one draws some every second, also in a sanitizer build on a loaded machine
# (8 frames in the 2 s seen under the whole suite's load).
PROGRAM_SECONDS = 2
LONGEST_GAP_MS = 1200
FEWEST_FRAMES = 3

SEND_TWO = """
const [first, second, done] = arguments;
const answers = [];
const call = (args) => fetch('tarnvik://localhost/__ipc/hyprctl', {method: 'POST',
        headers: {'Content-Type': 'application/json'}, body: JSON.stringify({args})})
    .then(r => r.json()).then(a => answers.push([args[0], a]));
Promise.all([call(first), call(second)]).then(() => done(answers), e => done(String(e)));
"""


class DrawingTest(harness.AppTestCase):
    def test_the_window_draws_while_hyprctl_runs(self):
        app = self.start_app(hyprctl={
            "monitors": {"stdout": "[]", "stderr": "", "status": 0, "sleep": PROGRAM_SECONDS},
            "*": harness.NOT_RUNNING,
        })
        with frames.watch(app) as record:
            answer = app.invoke("get_monitors")
        self.assertEqual(answer, {"ok": True, "value": "[]"})

        started = [c["time"] / 1e9 for c in app.fakes.call_log("hyprctl") if c["args"][:1] == ["monitors"]]
        self.assertEqual(len(started), 1)
        ran_from, ran_to = started[0], started[0] + PROGRAM_SECONDS
        self.assertTrue(record.start < ran_from and ran_to < record.end, "the watch covers the program's run")
        drawn = [t for t in record.changes if ran_from <= t <= ran_to]
        self.assertLess(record.longest_gap_ms(), LONGEST_GAP_MS, f"{len(drawn)} frames while hyprctl ran")
        self.assertGreaterEqual(len(drawn), FEWEST_FRAMES)

    def test_two_commands_sent_together_run_in_turn_and_answer_in_order(self):
        # The first call's arguments take several reads of the request body;
        # the second's one. The first call's program takes a second.
        app = self.start_app(hyprctl={
            "first": {"stdout": "one\n", "stderr": "", "status": 0, "sleep": 1},
            "second": harness.answer("two\n"),
        })
        big = "x" * 100_000
        answers = app.execute_async(SEND_TWO, ["first", big], ["second"])
        self.assertEqual(answers, [["first", {"ok": True, "value": "one\n"}],
                                   ["second", {"ok": True, "value": "two\n"}]])

        log = [c for c in app.fakes.call_log("hyprctl") if c["args"][:1] in (["first"], ["second"])]
        self.assertEqual([c["args"][0] for c in log], ["first", "second"])
        self.assertTrue(log[0]["args"] == ["first", big] and log[1]["args"] == ["second"], "the arguments arrive whole")
        # One at a time: the second program starts only after the first has ended.
        self.assertGreaterEqual(log[1]["time"] - log[0]["time"], 1e9)


def blocked_opening_a_pipe(pids) -> bool:
    """Whether a thread of these processes waits in open() for the other end
    of a named pipe."""
    for pid in pids:
        for wchan in Path(f"/proc/{pid}/task").glob("*/wchan"):
            try:
                if wchan.read_text().strip() == "wait_for_partner":
                    return True
            except OSError:
                pass
    return False


class ClosingDuringASaveTest(harness.AppTestCase):
    def test_a_save_under_way_when_the_window_closes_is_finished(self):
        hypr = {}

        def files(session):
            hypr["dir"] = session.home / ".config" / "hypr"
            hypr["dir"].mkdir(parents=True)
            (hypr["dir"] / "hyprland.conf").write_text("old = 1\n")
            # The record of the program's last text is a pipe: the save waits
            # at its start to read it, until the test writes it, and at its
            # end to write it, until the test reads it.
            os.mkfifo(hypr["dir"] / ".hyprland.conf.tarnvik")

        app = self.start_app(before_start=files)
        wait_status(app, "Hyprland not running")
        app.execute("fetch('tarnvik://localhost/__ipc/write_config', {method: 'POST',"
                    " headers: {'Content-Type': 'application/json'}, body: JSON.stringify({content: 'new = 2\\n'})});")
        program = [pid for pid in app.app_pids() if Path(f"/proc/{pid}/comm").read_text().strip() == "tarnvik"]
        self.assertEqual(len(program), 1)
        harness.wait_until(lambda: blocked_opening_a_pipe(program), what="the save to wait for the record")

        with x11.connect(app.xvfb.display) as conn:
            window = next(w for w in conn.mapped_top_level_windows()
                          if conn.name(w) == "Tarnvik - Hyprland Configuration")
            conn.request_close(window)
            harness.wait_until(lambda: window not in conn.mapped_top_level_windows(), what="the window to close")
        with open(hypr["dir"] / ".hyprland.conf.tarnvik", "w") as record:
            record.write("not a record of this text\n")
        with open(hypr["dir"] / ".hyprland.conf.tarnvik") as record:
            self.assertEqual(record.read().split()[-1], str(len("new = 2\n")))  # the record of the new text
        self.assertEqual((hypr["dir"] / "hyprland.conf.backup").read_text(), "old = 1\n")
        harness.wait_until(lambda: not Path(f"/proc/{program[0]}").exists() or
                           Path(f"/proc/{program[0]}/stat").read_text().split()[2] == "Z",
                           what="the process to end")
        self.assertEqual((hypr["dir"] / "hyprland.conf").read_text(), "new = 2\n")


if __name__ == "__main__":
    unittest.main()
