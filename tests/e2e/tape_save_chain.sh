#!/usr/bin/env bash
# Saving to tape end to end: a program of ours saves a file onto a blank
# tape ({BLANKTAPE}) and the run keeps the tape (--tape-out x.wav); a second
# run puts x.wav into the deck ({TAPE}) and the tape loader sample reads the
# file back through the port; --decode-tape x.wav gives the saved file.
#   tape_save_chain.sh VEXOTRUN BUILT_SAMPLES OUT_DIR
set -u
vexotrun=$1 built=$2 out=$3
rm -rf "$out" && mkdir -p "$out" || exit 1
fail() { echo "FAIL: $*"; exit 1; }

"$vexotrun" --headless --turbo --run-for 25 --keys '{BLANKTAPE}' --tape-out "$out/x.wav" \
    --expect-text 'SAVED' "$built/saver.mzt" || fail "the save run exited with $?"
[ -s "$out/x.wav" ] || fail "no recording written"

"$vexotrun" --headless --turbo --run-for 15 --keys "{TAPE $out/x.wav}" --text "$out/load.txt" \
    --expect-text 'LOADED SAVED' --expect-text 'THIS FILE WAS SAVED BY THE MACHINE' \
    "$built/loader.mzt" || { cat "$out/load.txt"; fail "the load run exited with $?"; }

"$vexotrun" --decode-tape "$out/x.wav" --out "$out/decoded" || fail "--decode-tape exited with $?"
saved="$out/decoded/01-SAVED.mzt"
[ -f "$saved" ] || fail "no 01-SAVED.mzt decoded"
[ "$(stat -c %s "$saved")" -eq $((128 + 34)) ] || fail "01-SAVED.mzt has the wrong size"
grep -q 'THIS FILE WAS SAVED BY THE MACHINE' "$saved" || fail "01-SAVED.mzt lacks the saved text"

# The same file as a tape file: --tape-out x.mzt holds exactly the decoded file.
"$vexotrun" --headless --turbo --run-for 25 --keys '{BLANKTAPE}' --tape-out "$out/x.mzt" \
    "$built/saver.mzt" || fail "the .mzt save run exited with $?"
cmp "$out/x.mzt" "$saved" || fail "x.mzt differs from the decoded file"
echo ok
