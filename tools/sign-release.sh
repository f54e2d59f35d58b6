#!/usr/bin/env bash
# Signs a release archive for the self-update. Writes ARCHIVE.sig: the raw
# 64-byte Ed25519 signature of the archive's bytes, to be published beside
# the archive on the release host.
#
# Usage: tools/sign-release.sh ARCHIVE [PRIVATE_KEY_PEM]
# The key defaults to $TARNVIK_RELEASE_KEY, else
# ~/.config/tarnvik-release/release-signing-key.pem. It must stay outside the
# repository; only its public half (cmake/release-signing-key.pub.pem) is
# committed and built into the program.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 ARCHIVE [PRIVATE_KEY_PEM]" >&2
  exit 2
fi
archive=$1
key=${2:-${TARNVIK_RELEASE_KEY:-$HOME/.config/tarnvik-release/release-signing-key.pem}}

[ -f "$archive" ] || { echo "$0: no such archive: $archive" >&2; exit 1; }
[ -f "$key" ] || { echo "$0: no such private key: $key" >&2; exit 1; }

repo=$(cd "$(dirname "$0")/.." && pwd -P)
key_real=$(realpath -- "$key")
case "$key_real" in
  "$repo"/*) echo "$0: refusing a private key inside the repository: $key" >&2; exit 1 ;;
esac

if ! openssl pkey -in "$key" -noout -text 2>/dev/null | grep -q '^ED25519 Private-Key'; then
  echo "$0: not an Ed25519 private key: $key" >&2
  exit 1
fi

sig="$archive.sig"
tmp_sig=$(mktemp "$sig.XXXXXX")
pub=$(mktemp)
trap 'rm -f -- "$tmp_sig" "$pub"' EXIT

openssl pkeyutl -sign -rawin -inkey "$key" -in "$archive" -out "$tmp_sig"
size=$(stat -c %s -- "$tmp_sig")
[ "$size" -eq 64 ] || { echo "$0: unexpected signature size $size" >&2; exit 1; }

# Check the signature against the key's public half before publishing it.
openssl pkey -in "$key" -pubout -out "$pub"
openssl pkeyutl -verify -rawin -pubin -inkey "$pub" -in "$archive" -sigfile "$tmp_sig" >/dev/null

chmod 644 -- "$tmp_sig"
mv -f -- "$tmp_sig" "$sig"
echo "$sig"
