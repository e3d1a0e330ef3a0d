#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) in build-fuzz/ and runs
# each for a bounded time from its committed seeds. Any crash, leak, timeout
# or sanitizer report fails the step; the input that caused it is kept in
# build-fuzz/artifacts/.
#   FUZZ_SECONDS   time per target (default 30)
#   FUZZ_TARGETS   targets to run (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-30}"
targets="${FUZZ_TARGETS:-memory_image tape_file tape_wave direct_tape intel_hex d88_image raw_2d_image floppy_controller snapshot font board_config}"

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVEXO_FUZZ=ON -DVEXO_BUILD_TESTS=OFF -DVEXO_BUILD_BENCH=OFF
cmake --build build-fuzz -j2

work="build-fuzz/smoke"
rm -rf "$work"
mkdir -p "$work" build-fuzz/artifacts
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:allocator_may_return_null=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
failed=()
for t in $targets; do
  mkdir -p "$work/$t"
  echo "== fuzz_$t for ${seconds}s"
  if ! build-fuzz/bin/fuzz_"$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
       -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$t-" \
       "$work/$t" "fuzz/corpus/$t" >"$work/$t.log" 2>&1; then
    failed+=("$t")
    tail -n 60 "$work/$t.log"
  fi
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "$work/$t.log" | sed "s/^/  /" || true
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz smoke: failures in: ${failed[*]} (inputs in build-fuzz/artifacts/)"
  exit 1
fi
echo "fuzz smoke: all targets clean"
