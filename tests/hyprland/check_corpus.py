"""Judges the corpus (corpus.ts) with the real peers.

  check_corpus.py verify CORPUS_DIR   Hyprland --verify-config on each text,
                                      in the Hyprland root as its user
  check_corpus.py keys CORPUS_DIR     every key a bind line names resolves
                                      with libxkbcommon, as Hyprland looks it up

Each failure names the text, the line and the peer's own words.
"""

from __future__ import annotations

import concurrent.futures
import ctypes
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import hyprland_root

ANSI = re.compile(r"\x1b\[[0-9;]*m")
CONFIG_ERROR = re.compile(r"^Config error in file .* at line (\d+): (.*)$")


def texts(corpus: Path) -> list[Path]:
    found = sorted(corpus.glob("*.conf"))
    if not found:
        sys.exit(f"FAIL: no corpus texts in {corpus}")
    return found


def line_of(text: Path, number: int) -> str:
    lines = text.read_text(encoding="utf-8").split("\n")
    return lines[number - 1] if 0 < number <= len(lines) else f"<no line {number}>"


def verify(corpus: Path) -> int:
    root = hyprland_root.require()
    files = texts(corpus)
    uid, gid = hyprland_root.user_ids(root)
    # A directory of this run inside the root: the texts, and a runtime
    # directory of the user's own for the logs Hyprland writes.
    work = Path(tempfile.mkdtemp(prefix="tarnvik-corpus-", dir=root / "tmp"))
    try:
        os.chmod(work, 0o755)
        for f in files:
            shutil.copyfile(f, work / f.name)
            os.chmod(work / f.name, 0o644)
        runtime = work / "runtime"
        runtime.mkdir(mode=0o700)
        os.chown(runtime, uid, gid)
        inside = "/" + str(work.relative_to(root))

        def run(text: Path) -> tuple[Path, subprocess.CompletedProcess]:
            argv = hyprland_root.command(root, ["Hyprland", "--verify-config", "-c", f"{inside}/{text.name}"],
                                         runtime_dir=f"{inside}/runtime")
            return text, subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                        errors="replace", timeout=60)

        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            results = list(pool.map(run, files))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    failed = 0
    for text, proc in results:
        output = ANSI.sub("", proc.stdout + proc.stderr)
        errors = [m for m in map(CONFIG_ERROR.match, output.splitlines()) if m]
        if proc.returncode == 0 and not errors:
            continue
        failed += 1
        print(f"FAIL {text.name} (exit {proc.returncode})")
        for m in errors:
            number = int(m.group(1))
            print(f"  line {number}: {line_of(text, number).strip()}\n    {m.group(2)}")
        if not errors:
            print("  " + "\n  ".join(output.strip().splitlines()[-10:]))
    print(f"Hyprland --verify-config: {len(files) - failed} of {len(files)} texts verified, {failed} failed")
    return 1 if failed else 0


def bind_keys(text: Path):
    """(line number, line, key) of each bind line: the field after the modifiers."""
    for number, line in enumerate(text.read_text(encoding="utf-8").split("\n"), 1):
        name, sep, value = line.partition("=")
        if sep and name.strip() == "bind":
            fields = value.split(",")
            yield number, line, fields[1].strip() if len(fields) > 1 else ""


def keys(corpus: Path) -> int:
    xkb = ctypes.CDLL("libxkbcommon.so.0")
    xkb.xkb_keysym_from_name.restype = ctypes.c_uint32
    xkb.xkb_keysym_from_name.argtypes = [ctypes.c_char_p, ctypes.c_int]
    case_insensitive = 1  # XKB_KEYSYM_CASE_INSENSITIVE
    first_seen: dict[str, tuple[str, int, str]] = {}
    for text in texts(corpus):
        for number, line, key in bind_keys(text):
            first_seen.setdefault(key, (text.name, number, line))
    unresolved = [key for key in first_seen if xkb.xkb_keysym_from_name(key.encode(), case_insensitive) == 0]
    for key in unresolved:
        name, number, line = first_seen[key]
        print(f"FAIL {name} line {number}: {line.strip()}\n    key {key!r} resolves to no keysym")
    print(f"xkb_keysym_from_name: {len(first_seen) - len(unresolved)} of {len(first_seen)} bind keys resolve,"
          f" {len(unresolved)} do not")
    if not first_seen:
        print("FAIL: the corpus holds no bind line")
        return 1
    return 1 if unresolved else 0


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("verify", "keys"):
        sys.exit(__doc__)
    sys.exit({"verify": verify, "keys": keys}[sys.argv[1]](Path(sys.argv[2])))
