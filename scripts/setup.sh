#!/usr/bin/env bash
# Installs every system and npm package the project needs. Safe to run again.
# With --tests it also makes the Hyprland root the tests judge the page's texts in.
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  build-essential cmake pkg-config git ca-certificates
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev
  nlohmann-json3-dev libbrotli-dev libcurl4-openssl-dev libssl-dev
  libarchive-dev libsecret-1-dev libasio-dev
  libgtest-dev libgmock-dev
  xvfb xauth webkit2gtk-driver dbus dbus-x11 gnome-keyring
  python3 openssl curl procps
  fonts-dejavu-core
  fonts-noto-color-emoji
  fonts-symbola
  debootstrap libxkbcommon-dev
)

missing=()
# Node may come from another source than Debian; only ask apt when it is absent.
command -v node >/dev/null 2>&1 || PACKAGES+=(nodejs)
command -v npm >/dev/null 2>&1 || PACKAGES+=(npm)
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The page's build tools (Vite 6, Vitest 3, svelte-check 4) run on Node.js 18
# or later, so Debian 12's own nodejs is enough.
if ! node -e 'process.exit(Number(process.versions.node.split(".")[0]) >= 18 ? 0 : 1)'; then
  echo "setup: Node.js $(node --version) is too old; the page build needs 18 or later" >&2
  exit 1
fi

if [ -f ui/package-lock.json ]; then
  (cd ui && npm ci --no-audit --no-fund)
fi

# The real Hyprland for the tests of its parser and hyprctl, in a root of its
# own. Only the tests need it; where it cannot be made (no Debian mirror in the
# apt sources, as on Ubuntu) those tests skip, except under CI where they must run.
if [ "${1:-}" = "--tests" ]; then
  if ! bash scripts/hyprland-root.sh; then
    if [ "${CI:-}" = "true" ]; then exit 1; fi
    echo "setup: no Hyprland root could be made; the tests labelled hyprland will be skipped" >&2
  fi
fi
