#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) in build-fuzz/ and runs
# each for a bounded time from its committed seeds, three at a time. Any crash,
# leak, timeout or sanitizer report fails the step; the input that caused it
# is kept in build-fuzz/artifacts/.
#   FUZZ_SECONDS   time per target (default 15)
#   FUZZ_TARGETS   targets to run (default: all)
#   FUZZ_JOBS      targets run at the same time (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-15}"
targets="${FUZZ_TARGETS:-memory_image tape_file tape_wave direct_tape tape_recording intel_hex d88_image raw_2d_image floppy_controller snapshot font board_config}"
parallel="${FUZZ_JOBS:-3}"

scripts/configure-fuzz-tree.sh
build_targets=()
for t in $targets; do build_targets+=("fuzz_$t"); done
cmake --build build-fuzz -j2 --target "${build_targets[@]}"

work="build-fuzz/smoke"
rm -rf "$work"
mkdir -p "$work" build-fuzz/artifacts
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:allocator_may_return_null=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# One target; its exit status goes to $work/<target>.status.
fuzz_one() {
  local t="$1" status=0
  mkdir -p "$work/$t"
  build-fuzz/bin/fuzz_"$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
    -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$t-" \
    "$work/$t" "fuzz/corpus/$t" >"$work/$t.log" 2>&1 || status=$?
  echo "$status" >"$work/$t.status"
}

for t in $targets; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  echo "== fuzz_$t for ${seconds}s"
  fuzz_one "$t" &
done
wait

failed=()
for t in $targets; do
  if [ "$(cat "$work/$t.status" 2>/dev/null)" != 0 ]; then
    failed+=("$t")
    echo "== fuzz_$t failed:"
    tail -n 60 "$work/$t.log"
  fi
  echo "fuzz_$t:"
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "$work/$t.log" | sed "s/^/  /" || true
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz smoke: failures in: ${failed[*]} (inputs in build-fuzz/artifacts/)"
  exit 1
fi
echo "fuzz smoke: all targets clean"
