#!/usr/bin/env bash
# Builds the optimised tree in build/ and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
# Four at a time: many tests mostly wait (the program run for seconds of wall time).
ctest --test-dir build --output-on-failure -j4 --timeout 600
