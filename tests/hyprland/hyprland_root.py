"""The Debian root holding the real Hyprland (made by scripts/hyprland-root.sh)
and how its programs run: as its unprivileged user, since Hyprland refuses
root, with nothing of the caller's environment."""

from __future__ import annotations

import os
import sys
from pathlib import Path

USER = "hypr"
# CTest's SKIP_RETURN_CODE for the tests that need the root.
SKIP = 77


def location() -> Path:
    if os.environ.get("TARNVIK_HYPRLAND_ROOT"):
        return Path(os.environ["TARNVIK_HYPRLAND_ROOT"])
    cache = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.environ.get("HOME", "/root"), ".cache")
    return Path(cache) / "tarnvik" / "hyprland-root"


def require() -> Path:
    """The root, or the end of the test: a failure under CI, a skip elsewhere."""
    root = location()
    if not (root / ".tarnvik-hyprland-ready").is_file():
        problem = f"no Hyprland root at {root}: run scripts/setup.sh (or scripts/hyprland-root.sh)"
    elif os.geteuid() != 0:
        problem = "running programs in the Hyprland root takes chroot, so root"
    else:
        return root
    if os.environ.get("CI") == "true":
        sys.exit(f"FAIL: {problem}")
    print(f"SKIP: {problem}", flush=True)
    sys.exit(SKIP)


def user_ids(root: Path) -> tuple[int, int]:
    for line in (root / "etc" / "passwd").read_text().splitlines():
        fields = line.split(":")
        if fields[0] == USER:
            return int(fields[2]), int(fields[3])
    raise RuntimeError(f"no user {USER} in {root}/etc/passwd")


def command(root: Path, argv: list[str], runtime_dir: str = f"/home/{USER}/runtime",
            env: dict[str, str] | None = None) -> list[str]:
    """argv run inside the root as its user; paths in argv are the root's."""
    uid, gid = user_ids(root)
    variables = {"PATH": "/usr/bin:/bin", "HOME": f"/home/{USER}", "XDG_RUNTIME_DIR": runtime_dir,
                 "LANG": "C.UTF-8", **(env or {})}
    return ["chroot", f"--userspec={uid}:{gid}", str(root), "/usr/bin/env", "-i",
            *(f"{k}={v}" for k, v in variables.items()), *argv]
