#!/usr/bin/env bash
# Builds with clang, AddressSanitizer and UndefinedBehaviorSanitizer in
# build-fuzz/ (the tree of the fuzz targets too) and runs the tests, four at a
# time as many of them mostly wait.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/configure-fuzz-tree.sh
cmake --build build-fuzz
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-fuzz --output-on-failure -j4 --timeout 900
