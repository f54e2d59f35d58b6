#!/usr/bin/env python3
"""Event-flood benchmark (not a test): a source build whose `bash` is a fake
printing N lines as fast as it can (`seq`), started from the page as a user
starts it ("Build Hyprland", "Start Installation", "Continue: Build
Hyprland"), against a bare WebKitGTK window handed the same lines in one
evaluation per main-loop turn, measured side by side in one run.

    python3 bench/event_flood.py --build build/bench [--rounds 5] [--lines 200000]
    taskset -c 0,1 python3 bench/event_flood.py --build build/bench

The build needs automation allowed (-DTARNVIK_AUTOMATION=ON): WebDriver drives
the page. Per run it prints:
- lines/s: N over the time from the fake `bash` starting to the last line
  reaching the page's event receiver (the page's clock, epoch);
- longest gap between frames drawn on the screen during the flood, from the
  click (the bare window: its start) to the last line reaching the page: a
  probe element changes colour on every animation frame and a separate
  process reads its pixel from the X server (tests/e2e/frames.py);
- page query: the longest round trip of a script run in the page, asked back
  to back, of those asked during the flood (WebDriver for the application;
  for the bare window its own evaluation, a floor);
- peak PSS above start-up: the proportional set size of the program and its
  web and network processes (not the programs it runs), sampled every 50 ms,
  over the figure a few seconds after the page had loaded;
- a control run of the application, the same flow with a build of one line,
  for what the flow costs without a flood (opening the dialog alone adds
  some MiB of the web process's drawing);
- for the application also the same gap and query over the whole run, up to
  "Done!" (the system detection after the build included), the PSS change
  from start-up to the click (the dialog open), and whether the end state
  held (the log box shows exactly the last 50 lines in order, the success
  text, "Done!").

--app and --blank pick the two executables when they come from different
builds (a "before" figure: --app from the old build, the bare window from
this one).
"""

from __future__ import annotations

import argparse
import os
import queue
import statistics
import subprocess
import sys
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
import frames  # noqa: E402
import harness  # noqa: E402
from x11 import connect  # noqa: E402

from startup import descendants, rollup  # noqa: E402

SETTLE = 3.0
RUN_TIMEOUT = 900.0

# A machine with apt and without Hyprland, whose page offers the source build.
# The fakes are shell scripts: the detection after the build runs them on the
# main loop, and a slow fake would show there as a freeze of its own.
FAKES = {
    "which": 'case "$1" in apt) echo /usr/bin/apt ;; *) exit 1 ;; esac',
    "apt-cache": 'echo "E: No packages found" >&2; exit 100',
    "Hyprland": 'echo "Hyprland: not found" >&2; exit 127',
    "hyprctl": 'echo "HYPRLAND_INSTANCE_SIGNATURE not set! (is hyprland running?)" >&2; exit 1',
    "pkexec": 'echo "Setting up build dependencies... done"',
}

# Found on PATH as `bash`, so its own interpreter must not be looked up there.
# It ends only once the benchmark has seen the last line on the page, so the
# detection that follows a build stays out of the flood's figures.
FAKE_BASH = """#!/bin/sh
date +%s%N > {started}
seq 1 {lines}
while [ ! -e {release} ]; do sleep 0.01; done
"""

# Notes when the last line reaches the page's event receiver, whatever shape
# its argument has (one line, or a batch of them).
INTERCEPT = """
const last = JSON.stringify(String(arguments[0]));
const receiver = globalThis.__tarnvikEvents;
if (!receiver) return false;
window.__flood = {last: null};
const deliver = receiver.deliver.bind(receiver);
receiver.deliver = (...args) => {
    const text = args[args.length - 1];
    const settled = deliver(...args);
    if (window.__flood.last === null && typeof text === 'string' && text.includes(last))
        window.__flood.last = performance.timeOrigin + performance.now();
    return settled;
};
return true;
"""

STATE = """
const box = document.querySelector("[data-dialog='InstallModal'] .modal");
return {
    last: window.__flood ? window.__flood.last : null,
    status: box && box.querySelector('.install-status') ? box.querySelector('.install-status').textContent : null,
    logs: box ? [...box.querySelectorAll('.log-line')].map((l) => l.textContent) : [],
    buttons: box ? [...box.querySelectorAll('.modal-actions button')].map((b) => b.textContent.trim()) : [],
};
"""


class PssSampler(threading.Thread):
    def __init__(self, root_pid: int):
        super().__init__(daemon=True)
        self.root_pid, self.peak_kib, self.stopped = root_pid, 0, threading.Event()

    def run(self):
        while not self.stopped.is_set():
            self.peak_kib = max(self.peak_kib, total_pss_kib(self.root_pid))
            self.stopped.wait(0.05)

    def stop(self) -> int:
        self.stopped.set()
        self.join()
        return max(self.peak_kib, total_pss_kib(self.root_pid))


def total_pss_kib(root_pid: int) -> int:
    """The program and its web processes, not the programs it runs."""
    total = 0
    for pid in descendants(root_pid):
        try:
            name = (Path("/proc") / str(pid) / "comm").read_text().strip()
        except OSError:
            continue
        if pid == root_pid or name.startswith("WebKit"):
            total += rollup(pid).get("Pss", 0)
    return total


def longest_gap_ms(record: frames.FrameRecord, start: float, end: float) -> float:
    """The longest time without a drawn frame between start and end (monotonic)."""
    points = [start, *(t for t in record.changes if start < t < end), end]
    return max((b - a) * 1000 for a, b in zip(points, points[1:]))


def app_pid(session: harness.AppSession) -> int:
    for pid in descendants(session.driver.pid):
        try:
            if (Path("/proc") / str(pid) / "comm").read_text().strip() == "tarnvik":
                return pid
        except OSError:
            pass
    raise RuntimeError("the application's process was not found")


def click(app, label: str, timeout: float = 60) -> None:
    app.click(app.find_by_text("button", label, timeout=timeout))


def measure_app(program: Path, lines: int) -> dict:
    os.environ["TARNVIK_EXE"] = str(program)
    session = harness.AppSession("bench-event-flood")
    for name, body in FAKES.items():
        session.fakes.add_script(name, f"#!/bin/sh\n{body}\n")
    started, release = session.root / "bash-started", session.root / "bash-may-end"
    session.fakes.add_script("bash", FAKE_BASH.format(started=started, lines=lines, release=release))
    try:
        session.start()
        app = session
        harness.wait_until(lambda: app.execute("return !!document.querySelector('.setup-panel .setup-grid')"),
                           what="the Setup panel")
        time.sleep(SETTLE)
        pid = app_pid(app)
        base_kib = total_pss_kib(pid)
        app.click(app.find(".setup-panel [data-action='build']"))
        click(app, "Start Installation")
        app.find_by_text("[data-dialog='InstallModal'] button", "Continue: Build Hyprland", timeout=60)
        if not app.execute(INTERCEPT, lines):
            raise RuntimeError("the page has no event receiver")
        before_click_kib = total_pss_kib(pid)
        pss = PssSampler(pid)
        pss.start()
        queries: list[tuple[float, float]] = []  # (answered at, round trip ms)
        epoch = time.time() - time.monotonic()
        with frames.watch(app) as record:
            clicked = time.monotonic()
            click(app, "Continue: Build Hyprland")
            deadline = clicked + RUN_TIMEOUT
            while True:
                t0 = time.monotonic()
                try:
                    state = app.execute(STATE)
                except harness.WebDriverError:
                    state = None  # a script time-out: the page did not answer
                queries.append((time.monotonic(), (time.monotonic() - t0) * 1000))
                if state and state["last"] is not None and not release.exists():
                    flood_end = time.monotonic()
                    release.write_text("")
                if state and state["last"] is not None and "Done!" in state["buttons"]:
                    break
                if time.monotonic() > deadline:
                    raise RuntimeError(f"the run did not end within {RUN_TIMEOUT} s: {state}")
                time.sleep(0.02)
            ended = time.monotonic()
        peak_kib = pss.stop()
        start_ns = int(started.read_text().strip())
        last_line = state["last"] / 1000 - epoch  # monotonic
        # The flood: from the click to the last line on the page, as the page
        # noted it, or as a query saw it if that came first.
        flood_end = min(last_line, flood_end)
        expected = [str(i) for i in range(max(1, lines - 49), lines + 1)]
        end_state = (state["logs"] == expected and state["status"] == "Hyprland built and installed successfully!"
                     and state["buttons"] == ["Done!"])
        flood_queries = [ms for at, ms in queries if at - ms / 1000 <= flood_end]
        return {
            "lines_per_s": lines / ((state["last"] - start_ns / 1e6) / 1000),
            "gap_ms": longest_gap_ms(record, clicked, flood_end),
            "query_ms": max(flood_queries, default=0.0),
            "run_gap_ms": longest_gap_ms(record, clicked, ended),
            "run_query_ms": max(ms for _, ms in queries),
            "frames": record.frames(),
            "pss_above_mib": (peak_kib - base_kib) / 1024,
            "base_mib": base_kib / 1024,
            "before_click_mib": before_click_kib / 1024,
            "end_state": end_state,
        }
    finally:
        session.stop()


class BlankWindow:
    """The bare window in flood mode, talked to over its standard streams."""

    def __init__(self, program: Path, lines: int, env: dict[str, str]):
        self.proc = subprocess.Popen([str(program), "--flood", str(lines)], env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True,
                                     text=True, bufsize=1)
        self.lines: queue.Queue[str] = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.strip())
        self.lines.put("")

    def send(self, command: str) -> None:
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()

    def expect(self, word: str, timeout: float = RUN_TIMEOUT) -> str:
        line = self.lines.get(timeout=timeout)
        if not line.startswith(word):
            raise RuntimeError(f"the bare window said {line!r}, not {word!r}")
        return line[len(word):].strip()


def measure_blank(program: Path, lines: int) -> dict:
    session = harness.AppSession("bench-event-flood-blank")
    try:
        session.xvfb.start()
        env = session.environment()
        window = BlankWindow(program, lines, env)
        try:
            window.expect("ready", timeout=120)
            with connect(session.xvfb.display) as x:
                found = harness.wait_until(lambda: next(
                    ((w, *at) for w in x.mapped_top_level_windows()
                     if (at := frames.find_colour(session.xvfb.display, w, frames.CALIBRATION_RGB))), None),
                    what="the bare window's probe")
            time.sleep(SETTLE)
            base_kib = total_pss_kib(window.proc.pid)
            sampler = frames.Sampler(session.xvfb.display, *found)
            pss = PssSampler(window.proc.pid)
            pss.start()
            try:
                # Animating for a moment first, as the application's probe does
                # before its click.
                window.send("probe")
                time.sleep(0.5)
                started_at = time.monotonic()
                window.send("start")
                start_ns = int(window.expect("start"))
                epoch = time.time() - time.monotonic()
                longest_query, k, done_ms = 0.0, 0, None
                while done_ms is None:
                    k += 1
                    t0 = time.monotonic()
                    window.send(f"query {k}")
                    while True:
                        line = window.lines.get(timeout=RUN_TIMEOUT)
                        if line.startswith("done "):
                            done_ms = float(line.split()[1])
                        elif line == f"answer {k}":
                            break
                        elif not line:
                            raise RuntimeError("the bare window ended")
                    longest_query = max(longest_query, (time.monotonic() - t0) * 1000)
                    time.sleep(0.02)
            finally:
                record = sampler.stop()
                peak_kib = pss.stop()
            done_at = done_ms / 1000 - epoch
            return {
                "lines_per_s": lines / ((done_ms - start_ns / 1e6) / 1000),
                "gap_ms": longest_gap_ms(record, started_at, done_at),
                "query_ms": longest_query,
                "frames": record.frames(),
                "pss_above_mib": (peak_kib - base_kib) / 1024,
                "base_mib": base_kib / 1024,
                "end_state": None,
            }
        finally:
            harness.stop_process_group(window.proc, grace=3.0)
    finally:
        session.stop()


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", type=Path, default=Path("build/bench"), help="build directory")
    parser.add_argument("--app", type=Path, help="the application (default: in --build)")
    parser.add_argument("--blank", type=Path, help="the bare window (default: in --build)")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--lines", type=int, default=200000)
    args = parser.parse_args()
    app = args.app or args.build / "src" / "app" / "tarnvik"
    blank = args.blank or args.build / "bench" / "bench_blank_window"
    for p in (app, blank):
        if not os.access(p, os.X_OK):
            print(f"missing {p}: build with -DCMAKE_BUILD_TYPE=Release -DTARNVIK_AUTOMATION=ON first",
                  file=sys.stderr)
            return 2
    try:
        cpus = sorted(os.sched_getaffinity(0))
    except AttributeError:
        cpus = []
    print(f"{args.lines} lines, {args.rounds} rounds, CPUs {cpus}", flush=True)

    results: dict[str, list[dict]] = {"app": [], "blank": [], "control": []}
    for r in range(args.rounds):
        for kind in (("app", "blank", "control") if r % 2 == 0 else ("control", "blank", "app")):
            if kind == "blank":
                m = measure_blank(blank, args.lines)
            else:
                m = measure_app(app, args.lines if kind == "app" else 1)
            results[kind].append(m)
            extra = "" if m["end_state"] is None else (
                f"   whole run: gap {m['run_gap_ms']:.1f} ms, query {m['run_query_ms']:.1f} ms, "
                f"PSS {m['before_click_mib'] - m['base_mib']:+.1f} MiB before the click, "
                f"end state {'ok' if m['end_state'] else 'WRONG'}")
            print(f"round {r + 1} {kind:7} {m['lines_per_s']:9.0f} lines/s   longest frame gap {m['gap_ms']:8.1f} ms   "
                  f"page query {m['query_ms']:8.1f} ms   PSS +{m['pss_above_mib']:5.1f} MiB over {m['base_mib']:.1f}"
                  f"{extra}", flush=True)

    def median(kind, key):
        return statistics.median(m[key] for m in results[kind])

    print()
    print(f"{'':34}{'application':>14}{'bare window':>14}{'ratio':>8}{'1-line run':>14}")
    for key, label in (("lines_per_s", "lines/s"), ("gap_ms", "longest frame gap (ms)"),
                       ("query_ms", "longest page query (ms)"), ("pss_above_mib", "peak PSS above start-up (MiB)")):
        a, b = median("app", key), median("blank", key)
        c = "" if key == "lines_per_s" else f"{median('control', key):14.1f}"
        print(f"{label:34}{a:14.1f}{b:14.1f}{(a / b if b else float('nan')):8.2f}{c}")
    for key, label in (("run_gap_ms", "  whole run, frame gap (ms)"), ("run_query_ms", "  whole run, page query (ms)")):
        print(f"{label:34}{median('app', key):14.1f}{'':22}{median('control', key):14.1f}")
    held = sum(1 for m in results["app"] if m["end_state"])
    print(f"(medians of {args.rounds} rounds each; end state held in {held} of {args.rounds} application runs)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
