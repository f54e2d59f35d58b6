#!/usr/bin/env bash
# Makes, once, a Debian 13 root holding the real Hyprland (trixie-backports),
# so tests can run its own parser and hyprctl. Reused while its marker stands.
# The mirror is the one this machine's apt sources name.
set -euo pipefail

ROOT="${TARNVIK_HYPRLAND_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/tarnvik/hyprland-root}"
MARKER="$ROOT/.tarnvik-hyprland-ready"
# Hyprland refuses to run as root; the tests run it as this user.
RUN_USER="hypr"

if [ -f "$MARKER" ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  exec sudo env TARNVIK_HYPRLAND_ROOT="$ROOT" bash "$0" "$@"
fi

# One maker at a time; a second one waits and finds the root made.
mkdir -p "$(dirname "$ROOT")"
exec 9>"$ROOT.lock"
flock 9
if [ -f "$MARKER" ]; then
  exit 0
fi

# The first Debian archive URL of the host's apt sources (deb822 or one-line).
debian_mirror() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    case "$f" in
    *.sources)
      sed -n 's/^[[:space:]]*URIs:[[:space:]]*//p' "$f" | tr ' ' '\n'
      ;;
    *)
      sed -n 's/^[[:space:]]*deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]\+\).*/\2/p' "$f"
      ;;
    esac
  done | grep -E '^https?://[^[:space:]]+/debian/?$' | head -n 1 | sed 's:/*$::'
}

MIRROR="$(debian_mirror || true)"
if [ -z "$MIRROR" ]; then
  echo "hyprland-root: no Debian archive URL found in /etc/apt/sources.list{,.d}" >&2
  exit 1
fi

# Debian 12's archive keyring (2023.3+deb12u2) already holds trixie's keys;
# with --force-check-gpg a Release file no key there signed stops debootstrap.
KEYRING=/usr/share/keyrings/debian-archive-keyring.gpg

WORK="$ROOT.partial"

unmount_all() {
  # Innermost first, so nothing stays mounted inside the root on any exit.
  awk -v p="$WORK/" 'index($2, p) == 1 { print $2 }' /proc/self/mounts | sort -r |
    while IFS= read -r m; do umount -l "$m" || true; done
}
trap unmount_all EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

unmount_all
rm -rf --one-file-system "$WORK"
mkdir -p "$WORK"

echo "hyprland-root: making a Debian 13 root in $ROOT from $MIRROR (a few minutes, up to ~1 GB)"
debootstrap --variant=minbase --force-check-gpg --keyring="$KEYRING" trixie "$WORK" "$MIRROR"

cat >"$WORK/etc/apt/sources.list" <<EOF
deb $MIRROR trixie main
deb $MIRROR trixie-updates main
deb $MIRROR trixie-backports main
EOF

in_root() { chroot "$WORK" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }

mount -t proc proc "$WORK/proc"
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$WORK/dev/pts"
in_root apt-get update
in_root apt-get install -y --no-install-recommends -t trixie-backports hyprland
in_root apt-get clean
rm -rf "$WORK"/var/lib/apt/lists/*
unmount_all

in_root useradd --create-home --shell /bin/sh "$RUN_USER"
# Hyprland aborts without XDG_RUNTIME_DIR; a directory only that user owns.
in_root install -d -m 0700 -o "$RUN_USER" -g "$RUN_USER" "/home/$RUN_USER/runtime"

in_root dpkg-query -W -f='hyprland ${Version}\n' hyprland >"$WORK/.tarnvik-hyprland-ready"
rm -rf --one-file-system "$ROOT"
mv "$WORK" "$ROOT"
echo "hyprland-root: ready: $(cat "$MARKER")"
