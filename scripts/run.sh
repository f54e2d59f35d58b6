#!/usr/bin/env bash
# Sets up the machine, builds the release build and starts the application.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DTARNVIK_BUILD_TESTS=OFF
cmake --build build/release -j"$(nproc)"
exec build/release/src/app/tarnvik "$@"
