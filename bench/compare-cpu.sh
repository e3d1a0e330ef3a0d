#!/usr/bin/env bash
# Compares two builds' processor speed in one run: alternating rounds of
# cpu-bench on the zexdoc exerciser (flat and paged), then the medians of
# each build's round medians and their ratio (new / old).
#   bench/compare-cpu.sh OLD_CPU_BENCH NEW_CPU_BENCH [ROUNDS]
set -euo pipefail
old=$1 new=$2 rounds=${3:-5}
program="$(dirname "$0")/../../shared/testdata/z80/zexdoc.com"
declare -A results
for ((r = 1; r <= rounds; r++)); do
    for which in old new; do
        bin=${!which}
        out=$("$bin" --runs 3 --case both "$program")
        for case in flat paged; do
            mhz=$(sed -n "s/^$case median: \([0-9]*\) emulated MHz.*/\1/p" <<<"$out")
            results[$which.$case]+="$mhz "
        done
    done
done
median() { tr ' ' '\n' | grep . | sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
for case in flat paged; do
    o=$(median <<<"${results[old.$case]}") n=$(median <<<"${results[new.$case]}")
    echo "$case: old $o MHz, new $n MHz, new/old $(awk -v a="$n" -v b="$o" 'BEGIN {printf "%.3f", a / b}') (rounds: old ${results[old.$case]}/ new ${results[new.$case]})"
done
