"""Fails when a source file includes a header of a layer it may not see.

The core (src/lib) sees nothing of ours; the installer and the shell see only
the core; the updater sees only the core and reports its status lines
through a callback that the composition root hands it; only the
composition root (src/app) sees everything."""
import re
import sys
from pathlib import Path

ALLOWED = {
    "lib": {"lib"},
    "installer": {"lib", "installer"},
    "shell": {"lib", "shell"},
    "main": {"lib", "main"},
    "update": {"lib", "update"},
    "app": {"lib", "installer", "shell", "main", "update", "app"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def violations(src: Path):
    for path in sorted(src.rglob("*")):
        if path.suffix not in {".cpp", ".hpp", ".in"} or not path.is_file():
            continue
        layer = path.relative_to(src).parts[0]
        allowed = ALLOWED.get(layer)
        if allowed is None:
            yield f"{path}: folder {layer!r} has no place in the layers"
            continue
        for header in INCLUDE.findall(path.read_text()):
            target = header.split("/")[0] if "/" in header else None
            if target is None:
                yield f"{path}: includes {header!r} without its folder"
            elif target not in allowed:
                yield f"{path}: {layer} may not include {header!r}"


if __name__ == "__main__":
    found = list(violations(Path(sys.argv[1])))
    print("\n".join(found) if found else "layers hold")
    sys.exit(1 if found else 0)
