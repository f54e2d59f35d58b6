#!/usr/bin/env python3
"""Start-up benchmark (not a test): the application against a bare WebKitGTK
window showing a blank page, side by side in one run, rounds alternating.

    python3 bench/startup.py --build build/release [--before build/release-base] [--rounds 7]

What it takes from each run (CLOCK_MONOTONIC throughout):
- the application: exec -> the first program the backend starts, and exec ->
  the end of the page's start-up sequence, the moment the configuration file
  is opened (both seen through inotify, so nothing in the program is timed by
  itself); the bare window: exec -> the one message its page posts on load;
- the proportional set size (Pss in /proc/PID/smaps_rollup) of the program
  and each of its descendants (web, network and other helper processes),
  `--settle` seconds after those end points;
- with --frames-rounds: the longest time without a new frame on the screen
  while the Setup panel's spinner turns during start-up, with an `apt-cache`
  that takes `--apt-seconds` to answer, from the spinner's first frame (or
  from apt-cache's start, if that comes first) to apt-cache's answer. The
  spinner's region of the window is read from the X server.

The machine is a controlled one: fast shell-script fakes of `hyprctl`
(answering as a running Hyprland), `Hyprland`, `hyprland` and `apt-cache`
come first on PATH, with a `which` that hands over to the real one; the
configuration file is a real one. Each run gets its own Xvfb display, session
bus and temporary HOME. Build with -DCMAKE_BUILD_TYPE=Release and without
sanitizers for figures worth comparing; on a shared machine only the ratios
within one run count.
"""

from __future__ import annotations

import argparse
import ctypes
import os
import select
import statistics
import struct
import subprocess
import sys
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import frames  # noqa: E402  (frames read from the X server)
import harness  # noqa: E402  (Xvfb, session bus, process-group handling)
import x11  # noqa: E402

WINDOW_TITLE = "Tarnvik - Hyprland Configuration"
CONFIG = ROOT / "tests" / "fixtures" / "ui" / "68mschmitt+hypr.conf"
# Where the Setup panel's spinner turns in the 1200 x 800 window (found by its
# arc's colour in a trial run), with room for the whole circle.
SPINNER_REGION = (670, 207, 80, 80)

FAKE = "#!/bin/sh\n{body}\n"
FAKES = {
    "hyprctl": 'case "$1" in version) echo "Hyprland 0.45.0 built from branch main";; esac\nexit 0',
    "Hyprland": 'echo "Hyprland 0.45.0 built from branch main"',
    "hyprland": 'echo "Hyprland 0.45.0 built from branch main"',
    "which": 'exec /usr/bin/which "$@"',
}

IN_OPEN = 0x20
_libc = ctypes.CDLL(None, use_errno=True)


class OpenWatch:
    """The first moment each file of some directories was opened (exec
    counts as an open), read from inotify in a thread of its own."""

    def __init__(self, *dirs: Path):
        self.fd = _libc.inotify_init1(os.O_CLOEXEC | os.O_NONBLOCK)
        if self.fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        self.dirs = {}
        for d in dirs:
            wd = _libc.inotify_add_watch(self.fd, str(d).encode(), IN_OPEN)
            if wd < 0:
                raise OSError(ctypes.get_errno(), f"inotify_add_watch {d}")
            self.dirs[wd] = d
        self.first: dict[Path, int] = {}
        self.stopping = False
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        while not self.stopping:
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if not ready:
                continue
            now = time.monotonic_ns()
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                continue
            i = 0
            while i < len(data):
                wd, _mask, _cookie, length = struct.unpack_from("iIII", data, i)
                name = data[i + 16:i + 16 + length].rstrip(b"\0").decode()
                i += 16 + length
                self.first.setdefault(self.dirs[wd] / name, now)

    def at(self, path: Path) -> int | None:
        return self.first.get(path)

    def earliest(self, directory: Path) -> int | None:
        times = [t for p, t in self.first.items() if p.parent == directory]
        return min(times) if times else None

    def close(self):
        self.stopping = True
        self.thread.join()
        os.close(self.fd)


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


def rollup(pid: int) -> dict[str, int]:
    """Pss and its parts, in KiB."""
    out = {}
    try:
        for line in (Path("/proc") / str(pid) / "smaps_rollup").read_text().splitlines():
            key, _, rest = line.partition(":")
            if key in ("Pss", "Pss_Anon", "Pss_File", "Pss_Shmem"):
                out[key] = int(rest.split()[0])
    except OSError:
        pass
    return out


def mapped_libraries(pid: int) -> int:
    try:
        paths = {line.split()[-1] for line in (Path("/proc") / str(pid) / "maps").read_text().splitlines()
                 if ".so" in line.split()[-1]}
    except OSError:
        return 0
    return len(paths)


def top_mappings(pid: int, n: int) -> list[tuple[str, int]]:
    """The n largest mappings by Pss (KiB), summed by name."""
    sizes: dict[str, int] = {}
    name = "?"
    try:
        for line in (Path("/proc") / str(pid) / "smaps").read_text().splitlines():
            head = line.split()
            if head and "-" in head[0] and ":" not in head[0]:
                name = head[5] if len(head) > 5 else "[anon]"
            elif line.startswith("Pss:"):
                sizes[name] = sizes.get(name, 0) + int(head[1])
    except OSError:
        return []
    return sorted(sizes.items(), key=lambda kv: -kv[1])[:n]


def comm(pid: int) -> str:
    try:
        return (Path("/proc") / str(pid) / "comm").read_text().strip()
    except OSError:
        return "?"


def memory(root: int, detail: int) -> dict:
    per: dict[str, dict[str, int]] = {}
    shown = []
    for pid in descendants(root):
        name = "main" if pid == root else comm(pid)
        parts = rollup(pid)
        if not parts:
            continue
        into = per.setdefault(name, {})
        for k, v in parts.items():
            into[k] = into.get(k, 0) + v
        if detail:
            shown.append((name, top_mappings(pid, detail)))
    return {"per": per, "libraries": mapped_libraries(root), "top": shown}


# Windows come and go while the program starts; an X error about one that
# went is no reason to end the benchmark.
_ignore_x_errors = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda *_: 0)


def find_window(display: str, timeout: float = 120) -> int:
    frames._xlib().XSetErrorHandler(ctypes.cast(_ignore_x_errors, ctypes.c_void_p))
    with x11.connect(display) as conn:
        return harness.wait_until(
            lambda: next((w for w in conn.mapped_top_level_windows() if conn.name(w) == WINDOW_TITLE), None),
            timeout=timeout, interval=0.01, what="the window")


def longest_gap_ms(changes: list[float], since: float, until: float) -> float:
    points = [since] + [c for c in changes if since < c <= until] + [until]
    return max((b - a) * 1000 for a, b in zip(points, points[1:]))


def frame_gaps(changes: list[float], apt: float, until: float) -> dict:
    """The longest time without a frame: while apt-cache runs, and from the
    spinner's first frame to apt-cache's start (the page settling and the
    other detection probes), when the page was drawn by then."""
    first = changes[0] if changes else None
    out = {"gap_apt_ms": longest_gap_ms(changes, apt, until),
           "frames": sum(1 for c in changes if apt < c <= until)}
    out["gap_before_ms"] = longest_gap_ms(changes, first, apt) if first is not None and first < apt else None
    out["longest_gap_ms"] = max(out["gap_apt_ms"], out["gap_before_ms"] or 0)
    return out


def write_fakes(bin_dir: Path, apt_seconds: float) -> None:
    bodies = dict(FAKES, **{"apt-cache": (f"sleep {apt_seconds}\n" if apt_seconds else "") + "exit 0"})
    for name, body in bodies.items():
        path = bin_dir / name
        path.write_text(FAKE.format(body=body))
        path.chmod(0o755)


def measure(kind: str, program: Path, settle: float, *, frames_mode: bool = False, apt_seconds: float = 0.0,
            detail: int = 0) -> dict:
    session = harness.AppSession(f"bench-{kind}", private_bus=True)
    watch = None
    try:
        write_fakes(session.fakes.bin_dir, apt_seconds if frames_mode else 0.0)
        hypr = session.home / ".config" / "hypr"
        hypr.mkdir(parents=True)
        (hypr / "hyprland.conf").write_text(CONFIG.read_text())
        session.xvfb.start()
        session.bus = harness.PrivateBus(session.root, session.environment(), keyring=False)
        session.bus.start()
        env = session.environment()
        env.pop("ASAN_OPTIONS", None)
        watch = OpenWatch(session.fakes.bin_dir, hypr)
        t0 = time.monotonic_ns()
        proc = subprocess.Popen([str(program)], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, start_new_session=True, text=True)
        try:
            out: dict = {}
            if kind == "bare":
                line = proc.stdout.readline()
                if not line.startswith("first-script "):
                    raise RuntimeError(f"the bare window said {line!r}")
                out["end_ms"] = (int(line.split()[1]) - t0) / 1e6
            else:
                sampler = None
                if frames_mode:
                    window = find_window(session.xvfb.display)
                    sampler = frames.Sampler(session.xvfb.display, window, *SPINNER_REGION)
                end = harness.wait_until(lambda: watch.at(hypr / "hyprland.conf"), timeout=120, interval=0.005,
                                         what="the configuration file to be opened")
                first = watch.earliest(session.fakes.bin_dir)
                out["first_program_ms"] = (first - t0) / 1e6
                out["end_ms"] = (end - t0) / 1e6
                if sampler:
                    apt = watch.at(session.fakes.bin_dir / "apt-cache") / 1e9
                    # The spinner turns until detection ends with apt-cache's answer.
                    until = apt + apt_seconds
                    time.sleep(max(0.0, until - time.monotonic()) + 0.2)
                    record = sampler.stop()
                    out.update(frame_gaps(record.changes, apt, until))
            if not frames_mode:
                time.sleep(settle)
                out["memory"] = memory(proc.pid, detail)
            return out
        finally:
            harness.stop_process_group(proc, grace=3.0)
    finally:
        if watch:
            watch.close()
        session.stop()


def mib(kib: float) -> float:
    return kib / 1024


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", type=Path, default=Path("build/release"), help="build directory")
    parser.add_argument("--before", type=Path, help="a second build of the application to compare (its bare "
                                                    "window is not used)")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--frames-rounds", type=int, default=3)
    parser.add_argument("--apt-seconds", type=float, default=1.5, help="apt-cache's answer time in frame rounds")
    parser.add_argument("--settle", type=float, default=3.0, help="seconds after the end point before memory")
    parser.add_argument("--detail", type=int, default=0, help="show the N largest mappings of each process, last round")
    args = parser.parse_args()

    programs = {"after": args.build / "src" / "app" / "tarnvik", "bare": args.build / "bench" / "bench_blank_window"}
    if args.before:
        programs["before"] = args.before / "src" / "app" / "tarnvik"
    for p in programs.values():
        if not os.access(p, os.X_OK):
            print(f"missing {p}: build the release build first", file=sys.stderr)
            return 2
    kinds = list(programs)
    apps = [k for k in kinds if k != "bare"]

    results: dict[str, list[dict]] = {k: [] for k in kinds}
    for r in range(args.rounds):
        order = kinds[r % len(kinds):] + kinds[:r % len(kinds)]
        for kind in order:
            m = measure(kind, programs[kind], args.settle, detail=args.detail if r == args.rounds - 1 else 0)
            results[kind].append(m)
            per = m["memory"]["per"]
            total = sum(v.get("Pss", 0) for v in per.values())
            parts = ", ".join(f"{n} {mib(v.get('Pss', 0)):.1f}" for n, v in per.items())
            first = f"first program {m['first_program_ms']:7.1f} ms  " if "first_program_ms" in m else ""
            print(f"round {r + 1} {kind:6} {first}end {m['end_ms']:7.1f} ms  PSS {mib(total):6.1f} MiB ({parts}); "
                  f"{m['memory']['libraries']} libraries", flush=True)
            for name, top in m["memory"]["top"]:
                print(f"    {name}: " + ", ".join(f"{Path(p).name} {mib(k):.1f}" for p, k in top))

    frames_results: dict[str, list[dict]] = {k: [] for k in apps}
    for r in range(args.frames_rounds):
        for kind in (apps if r % 2 == 0 else apps[::-1]):
            m = measure(kind, programs[kind], args.settle, frames_mode=True, apt_seconds=args.apt_seconds)
            frames_results[kind].append(m)
            before = f"{m['gap_before_ms']:7.1f} ms" if m["gap_before_ms"] is not None else "  no frame"
            print(f"frames {r + 1} {kind:6} longest gap while apt-cache runs {m['gap_apt_ms']:7.1f} ms "
                  f"({m['frames']} frames), before it {before} (end {m['end_ms']:.0f} ms)", flush=True)

    def med(kind, fn):
        return statistics.median(fn(m) for m in results[kind])

    def total(m, name=None, part="Pss"):
        per = m["memory"]["per"]
        if name:
            return mib(per.get(name, {}).get(part, 0))
        return mib(sum(v.get(part, 0) for v in per.values()))

    def row(label, fn, anchor_fn=None):
        """Medians per program; against the bare window, the ratio of the
        medians and, taken within each round first (the machine's speed
        drifts between rounds more than within one), the median ratio."""
        cells = "".join(f"{med(k, fn):12.1f}" if fn_applies(k, fn) else f"{'':>12}" for k in kinds)
        if anchor_fn:
            anchor = med("bare", anchor_fn)
            for k in apps:
                per_round = statistics.median(fn(a) / anchor_fn(b) for a, b in zip(results[k], results["bare"]))
                cells += f"{med(k, fn) / anchor:10.2f} {per_round:4.2f}"
        print(f"{label:46}{cells}")

    def fn_applies(kind, fn):
        try:
            fn(results[kind][0])
            return True
        except KeyError:
            return False

    def end(m):
        return m["end_ms"]

    print()
    print(f"{'figure':46}" + "".join(f"{k:>12}" for k in kinds)
          + "".join(f"{'vs bare ' + k:>15}" for k in apps))
    row("exec -> first program (ms)", lambda m: m["first_program_ms"], end)
    row("exec -> end of start-up / first message (ms)", end, end)
    row("PSS of everything (MiB)", total, total)
    names = sorted({n for k in kinds for m in results[k] for n in m["memory"]["per"]})
    for name in names:
        same = (lambda m, n=name: total(m, n)) if name in ("main", "WebKitWebProces", "WebKitNetworkPr") else None
        row(f"  {name} (MiB)", lambda m, n=name: total(m, n), same)
        for part in ("Pss_Anon", "Pss_File", "Pss_Shmem"):
            row(f"    {part} (MiB)", lambda m, n=name, p=part: total(m, n, p))
    row("libraries mapped by the main process", lambda m: m["memory"]["libraries"])
    if args.frames_rounds:
        for key, label in (("gap_apt_ms", "while apt-cache runs"), ("gap_before_ms", "first frame -> apt-cache")):
            cells, worst = "", []
            for k in kinds:
                got = [m[key] for m in frames_results.get(k, []) if m[key] is not None]
                cells += f"{statistics.median(got):12.1f}" if got else f"{'':>12}"
                if got:
                    worst.append(f"{k} {max(got):.0f}")
            print(f"{'longest frame gap ' + label + ' (ms)':46}{cells}  (worst: {', '.join(worst)})")
    print(f"(medians of {args.rounds} rounds each, {args.frames_rounds} frame rounds; "
          "vs bare: ratio of the medians, then the median of the ratios within each round)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
