#!/usr/bin/env bash
# Runs one end-to-end case: starts the emulator headless as a user would, on
# emulated time and unthrottled (--turbo), and compares what it left with the
# case's reference files. Every case is deterministic: the same bytes on every
# run, whatever the host's load.
#   run_case.sh VEXOTRUN SOURCE_ROOT CASE_DIR OUT_DIR [BUILT_SAMPLES]
#
# CASE_DIR/case.conf, one name=value per line (# starts a comment line):
#   file=PATH        start file; relative to SOURCE_ROOT, @CASE@ is CASE_DIR,
#                    @BUILT@ the folder of the media the build makes (samples/tapeloader)
#   run-for=SECONDS  emulated seconds to run
#   keys=SCRIPT      typed after start-up (a --keys script; @BUILT@ as above)
#   option=ARG       one more command-line argument (repeatable; @BUILT@ as above)
#   expect-text=TEXT must be on the text screen at the end (repeatable)
#   exit=CODE        the exit code the run must end with (default 0)
#   colour=yes       colour display
#   screenshot=yes   compare the screen with CASE_DIR/screen.png
#   text=no          no text.txt reference (the screen names the start file's
#                    absolute path); expect-text checks the screen instead
#   sound=yes        record the sound and require something audible
#   paced=yes        run again paced (without --turbo, at the wall clock's pace):
#                    its text screen must equal the turbo run's
# References: text.txt (the text dump), stderr.txt (the messages, with CASE_DIR
# written as @CASE@), screen.png.
# VEXO_E2E_REBASELINE=1 writes the results over the references instead.
set -u
vexotrun=$1 root=$2 case_dir=$3 out=$4 built=${5:-}
rm -rf "$out" && mkdir -p "$out" || exit 1

file= run_for=2 keys= colour=no screenshot=no sound=no text=yes paced=no exit_code=0 expects=() options=()
while IFS= read -r line || [ -n "$line" ]; do
    case $line in '#'* | '') continue ;; esac
    value=${line#*=}
    value=${value//@BUILT@/$built}
    case ${line%%=*} in
        file) file=${value//@CASE@/$case_dir} ;;
        run-for) run_for=$value ;;
        keys) keys=$value ;;
        expect-text) expects+=(--expect-text "$value") ;;
        exit) exit_code=$value ;;
        colour) colour=$value ;;
        screenshot) screenshot=$value ;;
        text) text=$value ;;
        sound) sound=$value ;;
        option) options+=("${value//@CASE@/$case_dir}") ;;
        paced) paced=$value ;;
        *) echo "case.conf: unknown setting: $line"; exit 1 ;;
    esac
done < "$case_dir/case.conf"

args=(--headless --turbo --run-for "$run_for" --text "$out/text.txt" "${expects[@]}" "${options[@]}")
[ -n "$keys" ] && args+=(--keys "$keys")
[ "$colour" = yes ] && args+=(--colour)
[ "$screenshot" = yes ] && args+=(--screenshot "$out/screen.png")
[ "$sound" = yes ] && args+=(--record-wav "$out/sound.wav")
if [ -n "$file" ]; then
    case $file in /*) ;; *) file=$root/$file ;; esac
    args+=("$file")
fi

echo "vexotrun ${args[*]}"
"$vexotrun" "${args[@]}" > "$out/stdout.txt" 2> "$out/stderr.raw"
rc=$?
sed "s|$case_dir|@CASE@|g" "$out/stderr.raw" > "$out/stderr.txt"

failed=0
fail() { echo "FAIL: $*"; failed=1; }
[ "$rc" -eq "$exit_code" ] || fail "exit code $rc (expected $exit_code)"

references=(stderr.txt)
[ "$text" = yes ] && references+=(text.txt)
[ "$screenshot" = yes ] && references+=(screen.png)
for ref in "${references[@]}"; do
    if [ "${VEXO_E2E_REBASELINE:-0}" = 1 ]; then
        cp "$out/$ref" "$case_dir/$ref" && echo "rebaselined $case_dir/$ref"
    elif [ ! -f "$case_dir/$ref" ]; then
        fail "no reference $case_dir/$ref (VEXO_E2E_REBASELINE=1 makes it)"
    elif ! cmp -s "$case_dir/$ref" "$out/$ref"; then
        fail "$ref differs from the reference; the result is $out/$ref"
        case $ref in *.txt) diff "$case_dir/$ref" "$out/$ref" | head -20 ;; esac
    fi
done

if [ "$sound" = yes ]; then
    # 8-bit samples behind the 44-byte header; 0x80 is silence.
    audible=$(tail -c +45 "$out/sound.wav" 2>/dev/null | tr -d '\200' | wc -c)
    [ "$audible" -gt 1000 ] || fail "the recorded sound is silent ($audible loud samples)"
fi

if [ "$paced" = yes ]; then
    paced_args=()
    for a in "${args[@]}"; do
        case $a in --turbo) ;; "$out/text.txt") paced_args+=("$out/paced-text.txt") ;; *) paced_args+=("$a") ;; esac
    done
    echo "vexotrun ${paced_args[*]}"
    "$vexotrun" "${paced_args[@]}" > "$out/paced-stdout.txt" 2> "$out/paced-stderr.txt"
    rc=$?
    [ "$rc" -eq "$exit_code" ] || fail "paced: exit code $rc (expected $exit_code)"
    cmp -s "$out/text.txt" "$out/paced-text.txt" || fail "paced: the text screen differs from the turbo run's"
fi

[ "$failed" -eq 0 ] && echo "ok"
exit "$failed"
