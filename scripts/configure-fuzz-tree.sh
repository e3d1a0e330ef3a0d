#!/usr/bin/env bash
# Configures build-fuzz/: the whole tree with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and libFuzzer's coverage instrumentation in the
# core and the fuzz targets. The fuzz targets link libFuzzer; the tests link
# only the sanitizer runtimes (which also define the coverage callbacks). Used
# by run-sanitized-tests.sh and run-fuzz-smoke.sh, so the two share one build.
# Line tables only: reports still name file and line, and the objects and
# links are far smaller than with full debug information. -O1, as the
# sanitizers advise: reports stay exact and the tree builds faster.
# Each test executable runs as four processes of a quarter of its cases: an
# instrumented process takes about 0.1 s to start and stop, longer than most
# cases run.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVEXO_FUZZ=ON -DVEXO_BUILD_TESTS=ON -DVEXO_BUILD_BENCH=OFF -DVEXO_TEST_SHARDS=4 "$@"
