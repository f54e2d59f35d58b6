#!/usr/bin/env python3
"""Start-up benchmark (not a test): cold start to the page's first script run
and total memory after start-up, of the application against a bare WebKitGTK
window showing a blank page, measured side by side in one run.

    python3 bench/startup.py --build build/release [--rounds 7]

First script run: for the application, the first command the page's start-up
script sends that makes the backend start a program (a logging fake `hyprctl`
or `Hyprland` records the moment); for the bare window, the one request its
page's script makes (the program prints the moment). Both clocks are
CLOCK_MONOTONIC. Memory: the proportional set size (Pss in
/proc/PID/smaps_rollup) of the program and all its descendants (web,
network and other helper processes), a few seconds after the first script ran.

Each run gets its own Xvfb display and a temporary HOME; runs alternate
between the two programs. Build with -DCMAKE_BUILD_TYPE=Release and without
sanitizers for figures worth comparing.
"""

from __future__ import annotations

import argparse
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
import harness  # noqa: E402  (Xvfb, fake programs, process-group handling)


def descendants(root: int) -> list[int]:
    children: dict[int, list[int]] = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(ppid, []).append(int(entry.name))
    out, todo = [], [root]
    while todo:
        pid = todo.pop()
        out.append(pid)
        todo.extend(children.get(pid, []))
    return out


def pss_kib(pid: int) -> int:
    try:
        for line in (Path("/proc") / str(pid) / "smaps_rollup").read_text().splitlines():
            if line.startswith("Pss:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def process_names(pids: list[int]) -> list[str]:
    names = []
    for pid in pids:
        try:
            names.append((Path("/proc") / str(pid) / "comm").read_text().strip())
        except OSError:
            pass
    return names


def measure(kind: str, program: Path, settle: float) -> dict:
    session = harness.AppSession(f"bench-{kind}", private_bus=True)
    try:
        for fake in ("Hyprland", "hyprland"):
            session.fakes.add(fake, {"*": harness.answer("Hyprland 0.45.0\n")})
        session.xvfb.start()
        session.bus = harness.PrivateBus(session.root, session.environment(), keyring=False)
        session.bus.start()
        env = session.environment()
        env.pop("ASAN_OPTIONS", None)
        t0 = time.monotonic_ns()
        proc = subprocess.Popen([str(program)], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, start_new_session=True, text=True)
        try:
            if kind == "blank":
                line = proc.stdout.readline()
                if not line.startswith("first-script "):
                    raise RuntimeError(f"the blank window said {line!r}")
                first = int(line.split()[1])
            else:
                def first_call():
                    times = [e["time"] for name in ("hyprctl", "Hyprland", "hyprland")
                             for e in session.fakes.call_log(name)]
                    return min(times) if times else None
                first = harness.wait_until(first_call, timeout=120, interval=0.005, what="the page's first command")
            time.sleep(settle)
            pids = descendants(proc.pid)
            memory = sum(pss_kib(p) for p in pids)
            return {"start_ms": (first - t0) / 1e6, "pss_mib": memory / 1024, "processes": process_names(pids)}
        finally:
            harness.stop_process_group(proc, grace=3.0)
    finally:
        session.stop()


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", type=Path, default=Path("build/release"), help="build directory")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--settle", type=float, default=3.0, help="seconds after the first script before memory")
    args = parser.parse_args()
    app = args.build / "src" / "app" / "tarnvik"
    blank = args.build / "bench" / "bench_blank_window"
    for p in (app, blank):
        if not os.access(p, os.X_OK):
            print(f"missing {p}: build the release build first", file=sys.stderr)
            return 2

    results: dict[str, list[dict]] = {"app": [], "blank": []}
    for r in range(args.rounds):
        order = ("app", "blank") if r % 2 == 0 else ("blank", "app")
        for kind in order:
            m = measure(kind, app if kind == "app" else blank, args.settle)
            results[kind].append(m)
            print(f"round {r + 1} {kind:5} first script {m['start_ms']:8.1f} ms   PSS {m['pss_mib']:7.1f} MiB   "
                  f"({', '.join(m['processes'])})", flush=True)

    def median(kind, key):
        return statistics.median(m[key] for m in results[kind])

    print()
    print(f"{'':24}{'application':>14}{'blank window':>14}{'ratio':>8}")
    for key, label, unit in (("start_ms", "first script run", "ms"), ("pss_mib", "PSS after start-up", "MiB")):
        a, b = median("app", key), median("blank", key)
        print(f"{label + ' (' + unit + ')':24}{a:14.1f}{b:14.1f}{a / b:8.2f}")
    print(f"(medians of {args.rounds} rounds each)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
