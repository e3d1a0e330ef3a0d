#!/usr/bin/env bash
# Checks that every C and C++ source file matches .clang-format (with Debian's
# clang-format 14, as other versions lay out some constructs differently).
# Lists the files that differ; `clang-format -i FILE` rewrites one.
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=""
for f in clang-format-14 clang-format; do
  if command -v "$f" >/dev/null 2>&1; then formatter="$f"; break; fi
done
if [ -z "$formatter" ]; then
  echo "check-format: clang-format not found (scripts/install-deps.sh installs it)"
  exit 2
fi
echo "check-format: $("$formatter" --version)"

mapfile -d '' files < <(find src include tests tools bench fuzz samples \
  \( -type d -name 'build*' -prune \) -o \
  \( -type f \( -name '*.c' -o -name '*.h' -o -name '*.cpp' -o -name '*.hpp' -o -name '*.cc' -o -name '*.inc' \) -print0 \) \
  2>/dev/null | sort -z)
# One run over all files; each line that differs is reported as FILE:LINE:COL.
status=0
report=$("$formatter" --dry-run --Werror "${files[@]}" 2>&1) || status=$?
mapfile -t differ < <(printf '%s\n' "$report" |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ ${#differ[@]} -ne 0 ]; then
  printf '  %s\n' "${differ[@]}"
  echo "check-format: ${#differ[@]} of ${#files[@]} files differ from .clang-format"
  exit 1
fi
if [ "$status" -ne 0 ]; then
  printf '%s\n' "$report" | tail -n 20
  echo "check-format: $formatter failed"
  exit 1
fi
echo "check-format: ${#files[@]} files match .clang-format"
