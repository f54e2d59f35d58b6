#!/usr/bin/env bash
# Runs one test program under a private session bus with an unlocked keyring
# of its own, in a throw-away HOME, so no test reaches the user's keyring.
set -euo pipefail

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"

export HOME="$work/home"
export XDG_RUNTIME_DIR="$work/run"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_CACHE_HOME="$HOME/.cache"
export TARNVIK_TEST_KEYRING=1
unset DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL

# The keyring daemon leaves with the bus when the session ends.
dbus-run-session -- bash -c 'echo -n pw | gnome-keyring-daemon --unlock --replace >/dev/null && exec "$@"' \
    with_keyring "$@"
