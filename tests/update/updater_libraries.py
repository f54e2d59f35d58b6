"""Fails when starting the executable loads one of the libraries only the
updater uses: it opens them itself when an update runs, so that the window's
start does not pay for them (and for the libraries they bring in)."""
import subprocess
import sys

UPDATER_ONLY = ("libcurl", "libssl.so", "libcrypto.so", "libarchive", "libldap", "libssh2", "librtmp")


def main(executable: str) -> int:
    listed = subprocess.run(["ldd", executable], check=True, capture_output=True, text=True).stdout
    loaded = [line.split()[0] for line in listed.splitlines() if line.strip()]
    found = [name for name in loaded if name.startswith(UPDATER_ONLY)]
    for name in found:
        print(f"{executable} loads {name} at start", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
