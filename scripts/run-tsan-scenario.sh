#!/usr/bin/env bash
# Builds the headless program and the scenario test with ThreadSanitizer in
# build-tsan/ (without the Qt window: the session runs headless) and runs an
# end-to-end session under it; any report fails.
#   1. vexotrun --headless: start-up, boot menu (typed keys), sound recorded
#      to a WAV file, snapshot saved at exit, timed shutdown;
#   2. vexotrun --headless with that snapshot as the start file;
#   2b. vexotrun --headless with a program, a tape in the deck, typed keys and
#      the debugger stopping it (start, steps, a breakpoint) from a script;
#   3. hosts_tests Scenario.*: the whole session through the UI queue in one process
#      (program load, tape with boost, RESET, IPL SW., mode switches,
#      snapshot save and load, close).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${BUILD_JOBS:-2}"
# clang at -O1 with line tables: reports keep file and line, and the build
# takes a third of gcc's at -O2 -g (the run loop's slices build at -O0).
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXO_TSAN=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DVEXO_BUILD_BENCH=OFF -DVEXO_BUILD_TESTS=ON -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON
cmake --build build-tsan -j"$jobs" --target vexotrun hosts_tests system_tests

out="build-tsan/scenario"
rm -rf "$out"
mkdir -p "$out"
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:report_signal_unsafe=0"
status=0
run() {
  local name="$1"; shift
  echo "== $name"
  if ! "$@" >"$out/$name.log" 2>&1 || grep -q "ThreadSanitizer" "$out/$name.log"; then
    status=1
    tail -n 80 "$out/$name.log"
    echo "tsan scenario: $name failed"
  fi
}
run cli-boot-menu build-tsan/bin/vexotrun --headless --run-for 8 --keys "C" \
  --record-wav "$out/sound.wav" --save-snapshot "$out/state.vexo" --text "$out/screen.txt"
if [ -s "$out/state.vexo" ]; then
  run cli-snapshot build-tsan/bin/vexotrun --headless --run-for 5 --mode 80b --clock 8 "$out/state.vexo"
else
  echo "tsan scenario: no snapshot written"; status=1
fi
printf 'step 20\nbreak 0000\ncontinue\ncontinue\n' >"$out/debug.txt"
run cli-keys-tape-debugger build-tsan/bin/vexotrun --headless --run-for 4 --tape samples/demo.wav \
  --keys "{WAIT 1}RUN\n" --debug-script "$out/debug.txt" --save-snapshot "$out/debugged.vexo" samples/demo.mzt
run session build-tsan/bin/hosts_tests --gtest_filter='Scenario.*' --gtest_brief=1
# Two machines on two threads share nothing.
run two-machines build-tsan/bin/system_tests --gtest_filter='TwoMachines.*' --gtest_brief=1
if [ "$status" -ne 0 ]; then exit 1; fi
echo "tsan scenario: no reports"
