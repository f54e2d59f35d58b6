#!/usr/bin/env bash
# Sets up the machine, builds the test build (sanitizers, automation allowed)
# and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --tests
BUILD_DIR="${TARNVIK_TEST_BUILD_DIR:-build/test}"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Debug -DTARNVIK_SANITIZE=ON -DTARNVIK_AUTOMATION=ON -DTARNVIK_THEME_SERVER=http://127.0.0.1:47631/api
cmake --build "$BUILD_DIR" -j"$(nproc)"
cd "$BUILD_DIR"
exec ctest --output-on-failure -j"$(nproc)" "$@"
