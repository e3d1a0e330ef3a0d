#!/usr/bin/env bash
# Builds the processor with the portable switch dispatch of its run loop
# (standard C++, no computed goto) in build-switch/ and runs its tests and the
# instruction exerciser there. Only the processor library, its tests and the
# CP/M runner are built, so the stage stays short.
#
#   scripts/run-switch-dispatch-tests.sh [BUILD_DIR]   (default build-switch)
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build-switch}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXO_CPU_DISPATCH=switch -DVEXO_BUILD_BENCH=OFF
cmake --build "$dir" --target cpu_tests cpu_exerciser_tests cpm-run
ctest --test-dir "$dir" --output-on-failure -j2 --timeout 600 -R '^cpu(_exerciser)?\.'
