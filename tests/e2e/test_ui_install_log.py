"""The install dialog's log box in the real window while a source build
writes its output: a build that writes as fast as it can must not freeze the
window, and a line that comes alone must leave the other rows as they are.
The fake `bash` is a shell script, so it must not find itself on PATH."""

import time
import unittest

import frames
import harness
from test_ui_setup import click_action, click_button, machine, needs_build_support, panel, wait_dialog

FLOOD_LINES = 100_000
# Far above what a window whose main loop and page keep up shows on a loaded
# machine in the sanitizer build, far below what one evaluation per line gave:
# the window did not draw nor answer for tens of seconds.
LONGEST_GAP_MS = 3000
LONGEST_QUERY_MS = 3000

LOG = """
const box = document.querySelector("[data-dialog='InstallModal'] .modal");
if (!box) return null;
return {
    logs: [...box.querySelectorAll('.log-line')].map((l) => l.textContent),
    status: box.querySelector('.install-status') ? box.querySelector('.install-status').textContent : null,
    buttons: [...box.querySelectorAll('.modal-actions button')].map((b) => b.textContent.trim()),
};
"""


def start_build_dialog(test, build_script, **fields):
    """The dialog after a dependency install, its "Continue: Build Hyprland" at hand, and the file the
    build script's {gate} names: the script waits for it, the test writes it."""
    fakes = machine("apt")
    fakes["pkexec"] = {"*": harness.answer(stdout="Setting up build dependencies... done\n")}
    gate = {}

    def add_script(session):
        gate["file"] = session.root / "gate"
        session.fakes.add_script("bash", build_script.format(gate=gate["file"], **fields))

    app = test.start_app(fakes=fakes, before_start=add_script)
    panel(app)
    click_action(app, "build")
    wait_dialog(app, lambda d: d["view"] == "options", "the options view")
    click_button(app, "Start Installation")
    wait_dialog(app, lambda d: "Continue: Build Hyprland" in d["buttons"], "the dependency install's end", timeout=60)
    return app, gate["file"]


# Writes as fast as it can, then ends once the test has seen the last line:
# what follows the build (the detection again) is not what this measures.
FLOOD = """#!/bin/sh
seq 1 {lines}
while [ ! -e {gate} ]; do sleep 0.01; done
"""


class ChattyBuildTest(harness.AppTestCase):
    @needs_build_support
    def test_the_window_draws_and_answers_while_a_build_floods_it(self):
        app, build_may_end = start_build_dialog(self, FLOOD, lines=FLOOD_LINES)
        last = str(FLOOD_LINES)
        queries = []  # (asked at, seconds to the answer)
        with frames.watch(app) as record:
            click_button(app, "Continue: Build Hyprland")
            clicked = time.monotonic()
            deadline = clicked + 600
            flood_seen_end = None
            while True:
                asked = time.monotonic()
                state = app.execute(LOG)
                queries.append((asked, time.monotonic() - asked))
                if flood_seen_end is None and state and state["logs"][-1:] == [last]:
                    flood_seen_end = time.monotonic()
                    build_may_end.write_text("")
                if state and state["buttons"]:
                    break
                self.assertLess(time.monotonic(), deadline, f"the build did not end: {state}")
                time.sleep(0.02)
        self.assertIsNotNone(flood_seen_end, "the last line never showed")

        self.assertEqual(state["logs"], [str(i) for i in range(FLOOD_LINES - 49, FLOOD_LINES + 1)])
        self.assertEqual([state["status"], state["buttons"]], ["Hyprland built and installed successfully!", ["Done!"]])
        # From the click to the last line on the screen.
        points = [clicked, *(t for t in record.changes if clicked < t < flood_seen_end), flood_seen_end]
        gaps = [(b - a) * 1000 for a, b in zip(points, points[1:])]
        self.assertGreater(len(points), 2, "no frame reached the screen during the flood")
        self.assertLessEqual(max(gaps), LONGEST_GAP_MS, f"the window drew nothing for {max(gaps):.0f} ms")
        during = [s * 1000 for at, s in queries if at <= flood_seen_end]
        self.assertLessEqual(max(during), LONGEST_QUERY_MS, f"a page query took {max(during):.0f} ms")


# Writes 60 lines, and one more once the test has looked at the rows.
ONE_MORE_LINE = """#!/bin/sh
seq 1 60
while [ ! -e {gate} ]; do sleep 0.02; done
echo 61
"""

MARK_ROWS = """
for (const row of document.querySelectorAll("[data-dialog='InstallModal'] .log-line")) row.__shownAs = row.textContent;
return true;
"""

# Where the log box is scrolled: [scrollTop, the scrollTop of its end].
SCROLL = """
const box = document.querySelector("[data-dialog='InstallModal'] .log-box");
return [box.scrollTop, box.scrollHeight - box.clientHeight];
"""

ROWS = """
return [...document.querySelectorAll("[data-dialog='InstallModal'] .log-line")].map((row) =>
    [row.textContent, row.__shownAs === undefined ? null : row.__shownAs, row.classList.contains('latest')]);
"""


class LogRowsTest(harness.AppTestCase):
    @needs_build_support
    def test_a_new_line_leaves_the_other_rows_as_they_are(self):
        app, go = start_build_dialog(self, ONE_MORE_LINE)
        click_button(app, "Continue: Build Hyprland")
        wait_dialog(app, lambda d: d["logs"][-1:] == ["60"], "the first 60 lines")
        self.assertEqual(app.execute(LOG)["logs"], [str(i) for i in range(11, 61)])
        # The box follows the newest line, until the reader scrolls up in it.
        top, end = app.execute(SCROLL)
        self.assertGreater(end, 0, "the box does not scroll")
        self.assertGreaterEqual(top, end - 2, "the box does not show its newest line")
        app.execute("document.querySelector(\"[data-dialog='InstallModal'] .log-box\").scrollTop = 0")
        app.next_frames()
        app.execute(MARK_ROWS)
        go.write_text("")
        wait_dialog(app, lambda d: d["logs"][-1:] == ["61"], "the 61st line")
        app.next_frames()
        self.assertEqual(app.execute(SCROLL)[0], 0, "a line moved the reader who had scrolled up")
        rows = app.execute(ROWS)
        # The rows of 12 to 60 are the same elements, showing what they showed;
        # only the new one is new, and it alone is drawn as the latest.
        self.assertEqual(rows, [[str(i), str(i), False] for i in range(12, 61)] + [["61", None, True]])
        wait_dialog(app, lambda d: d["buttons"] == ["Done!"], "the build's end", timeout=60)

        # Opened again after "Done!", the dialog offers a new run.
        detections = len(app.calls("which"))
        click_button(app, "Done!")
        harness.wait_until(lambda: app.execute(LOG) is None, what="Done! to close the dialog")
        harness.wait_until(lambda: len(app.calls("which")) > detections, what="Done! to detect the system again")
        panel(app)
        click_action(app, "build")
        again = wait_dialog(app, lambda d: d["buttons"], "the dialog opened again")
        self.assertEqual(again["buttons"], ["Cancel", "Start Installation"])


if __name__ == "__main__":
    unittest.main()
