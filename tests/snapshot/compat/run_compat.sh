#!/usr/bin/env bash
# Snapshot compatibility: one pinned headless run, checked against what the
# commit that made its fixture wrote and showed.
#   1. The same run writes a snapshot byte-identical to the fixture and ends
#      on the recorded frame.
#   2. The fixture, loaded as the start file, shows the recorded frame.
#   3. The older fixture NAME-1.1.vexo (a version 1.1 file an earlier build
#      wrote), when there is one, loads and shows the frame recorded with it.
#   4. The same state as a version 1.0 file (its header, no timer block)
#      loads and shows that frame too (without an older fixture: the
#      fixture's state and frame).
# Only the documented command line is used, so the checks hold however the
# program is organised inside.
#   run_compat.sh VEXOTRUN SOURCE_ROOT CONF OUT_DIR [BUILT_SAMPLES]
#
# CONF (NAME.conf; the fixture is NAME.vexo beside it), one name=value per
# line (# starts a comment line):
#   file=PATH         start file; relative to SOURCE_ROOT, @CASE@ is the folder
#                     of CONF, @BUILT@ the folder of the media the build makes
#   file-sha256=HEX   the start file's SHA-256 when the fixture was made: a
#                     changed start file is reported as such, not as a
#                     snapshot difference
#   run-for=SECONDS   emulated seconds to run
#   keys=SCRIPT       typed after start-up (a --keys script)
#   option=ARG        one more command-line argument (repeatable)
#   frame=HASH        the --frames-hash of the frame shown at the end
#   frame-1.1=HASH    the frame NAME-1.1.vexo shows (its own run's frame)
# The start file is named as /proc/self/fd/9/NAME with its folder open as
# descriptor 9: a snapshot keeps the start file's absolute path (the machine
# record's current file), and this path is the same in every checkout.
#
# VEXO_SNAPSHOT_REBASELINE=1 writes the fixture and the file-sha256= and
# frame= lines from this build instead. Do so only on purpose: the fixtures
# pin the bytes that earlier commits wrote.
set -u
vexotrun=$1 root=$2 conf=$3 out=$4 built=${5:-}
case_dir=$(cd "$(dirname "$conf")" && pwd)
name=$(basename "$conf" .conf)
fixture=$case_dir/$name.vexo
older=$case_dir/$name-1.1.vexo
rm -rf "$out" && mkdir -p "$out" || exit 1

file='' file_sha='' run_for='' keys='' frame='' frame11='' options=()
while IFS= read -r line || [ -n "$line" ]; do
    case $line in '#'* | '') continue ;; esac
    value=${line#*=}
    value=${value//@BUILT@/$built}
    value=${value//@CASE@/$case_dir}
    case ${line%%=*} in
        file) file=$value ;;
        file-sha256) file_sha=$value ;;
        run-for) run_for=$value ;;
        keys) keys=$value ;;
        option) options+=("$value") ;;
        frame) frame=$value ;;
        frame-1.1) frame11=$value ;;
        *) echo "$conf: unknown setting: $line"; exit 1 ;;
    esac
done < "$conf"
if [ -z "$file" ] || [ -z "$run_for" ]; then
    echo "$conf: file= and run-for= are needed"
    exit 1
fi
case $file in /*) ;; *) file=$root/$file ;; esac
rebaseline=${VEXO_SNAPSHOT_REBASELINE:-0}

failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Where byte OFFSET of a version 1.1 or 1.2 file lies, as docs/snapshot-format.md
# lays it out: the block, the byte within it and, in the records, the field.
# Each table entry is START:SIZE:NAME.
place() {
    awk -v at="$1" \
        -v blocks="0:25:header|25:48:interval timer|73:2352:processor record|2425:4888:machine record|\
7313:28:I/O latches|7341:65536:main RAM|72877:4096:text video memory|76973:16384:graphics plane 1|\
93357:16384:graphics plane 2|109741:16384:graphics plane 3|126125:4096:information screen text|\
130221:16384:spare video buffer" \
        -v processor="0:2240:page and port tables (written as 0)|2240:8:registers A B C D E F H L|\
2248:8:alternate registers|2256:2:IX|2258:2:IY|2260:2:SP|2262:2:PC|2264:1:R|2265:1:I|2266:1:iff1|2267:1:iff2|\
2268:1:interrupt mode|2272:8:T-state total|2280:8:budget|2288:4:T-states per tick|2292:4:halted|\
2296:4:waiting for tick|2304:4:WZ, Q, EI delay (1.2)|2308:4:pending requests|2312:1:data bus byte|2316:4:stop request" \
        -v record="28:4:VRAM mapped|32:4:text VRAM selected|36:4:graphics bank|40:16:dirty marks|\
56:4:frame changed|60:4:refresh request|64:4:repaint request|68:4:IPL menu active|76:4:colour monitor|\
80:4:graphics out|84:4:text out|88:4:graphics front|92:4:text colour|96:4:background colour|100:4:IPL request|\
104:2:reset request|106:2:machine mode|108:3:planes shown|112:1:physical view|113:2:dialog flags|\
176:4:modal dialog open|184:4:clock (kHz)|188:4:processor held|192:1:PIO vector|193:1:PIO monitor bits|\
220:4:tape pitch|224:4:tape threshold|228:4:tape dialog open|232:4:tape boost|240:8:top clock count|\
248:4:400-line font|252:4096:font glyphs|4348:256:palettes|4604:4:paused|4608:4:information screen|\
4613:1:sound mode|4614:1:key options|4615:1:delay play|4616:4:overlay shown|4632:256:current file" '
    # The entry of TABLE that holds byte N: its index, with start, size and name in e[].
    function find(table, n, e,    parts, k, count) {
        count = split(table, parts, "|")
        for (k = 1; k <= count; ++k) {
            split(parts[k], e, ":")
            if (n >= e[1] + 0 && n < e[1] + e[2]) return k
        }
        return 0
    }
    BEGIN {
        b = find(blocks, at, e)
        if (!b) { print "past the end of a version 1.1 file (146605 bytes)"; exit }
        rel = at - e[1]
        text = sprintf("block %d (%s), byte %d of it", b - 1, e[3], rel)
        if (e[3] == "main RAM") text = text sprintf(" (address %04Xh)", rel)
        if (e[3] == "processor record" && find(processor, rel, f)) text = text ", " f[3]
        if (e[3] == "machine record" && find(record, rel, f)) text = text ", " f[3]
        print text
    }'
}

# How the fixture ($1) and the snapshot written ($2) differ: their sizes when
# they differ, the first differing byte placed, and the number of differing
# bytes in each block.
describe_difference() {
    local first size1 size2
    size1=$(stat -c %s "$1") size2=$(stat -c %s "$2")
    [ "$size1" -eq "$size2" ] || echo "  sizes: $size1 bytes, $size2 written"
    first=$(cmp "$1" "$2" 2>/dev/null | sed -n 's/.* byte \([0-9]*\),.*/\1/p')
    [ -n "$first" ] || return
    first=$((first - 1))
    printf '  first difference at offset %d (%Xh): %s\n' "$first" "$first" "$(place "$first")"
    cmp -l "$1" "$2" 2>/dev/null | awk '
        BEGIN { split("0 25 73 2425 7313 7341 72877 76973 93357 109741 126125 130221 146605", s, " ") }
        { at = $1 - 1; for (b = 1; b < 13; ++b) if (at >= s[b] && at < s[b + 1]) { ++count[b - 1]; break } }
        END { line = "  differing bytes by block:"; for (b = 0; b < 12; ++b) if (count[b]) line = line " " b ":" count[b]; print line }'
}

# The program's start-up (the host speed measurement on the processor thread,
# then the start file loaded by another thread) can race when the host is
# busy: the T-state total, or the program itself, may then start from a
# different point. Each check is therefore given a few attempts and passes
# only on an exact match; every attempt that missed is reported. A changed
# format misses on every attempt. An attempt that hangs is ended.
attempts=3
attemptSeconds=30

# Runs vexotrun headless with ARGS, the folder $dir open as descriptor 9;
# its output goes to $out/LABEL.out and .err. Sets `rc` and `shown`, the hash
# of the frame it printed.
run() {
    local label=$1
    shift
    printf '%q ' "$vexotrun" --headless --turbo "$@" --frames-hash
    printf '9< %q\n' "$dir"
    timeout -s KILL "$attemptSeconds" "$vexotrun" --headless --turbo "$@" --frames-hash \
        > "$out/$label.out" 2> "$out/$label.err" 9< "$dir"
    rc=$?
    shown=$(sed -n 's/^frames-hash \([0-9a-f]*\)$/\1/p' "$out/$label.out")
}

# What is wrong with the last run of LABEL (nothing when it met the
# expectations): its exit code, its frame and, with SNAPSHOT, the snapshot it
# wrote against the fixture.
problems() {
    local label=$1 snapshot=${2:-}
    if [ "$rc" -ne 0 ]; then
        echo "exit code $rc$([ "$rc" -eq 137 ] && echo " (ended after $attemptSeconds s)")"
        sed 's/^/  /' "$out/$label.err"
    fi
    [ "$shown" = "$frame" ] || echo "the frame shown hashes to ${shown:-nothing}, the recorded one to $frame"
    if [ -n "$snapshot" ] && ! cmp -s "$fixture" "$snapshot"; then
        echo "the snapshot written differs from the fixture; it is $snapshot"
        describe_difference "$fixture" "$snapshot"
    fi
}

# check WHAT LABEL SNAPSHOT ARGS...: runs with ARGS until an attempt meets
# the expectations (SNAPSHOT empty: only the exit code and the frame).
check() {
    local what=$1 label=$2 snapshot=$3 attempt report
    shift 3
    for ((attempt = 1; attempt <= attempts; ++attempt)); do
        [ -n "$snapshot" ] && rm -f "$snapshot"
        run "$label" "$@"
        report=$(problems "$label" "$snapshot")
        [ -z "$report" ] && return
        echo "$what, attempt $attempt of $attempts:"
        while IFS= read -r line; do echo "  $line"; done <<< "$report"
    done
    fail "$what: no attempt matched"
}

if [ ! -f "$file" ]; then
    echo "FAIL: no start file $file"
    exit 1
fi
sha=$(sha256sum "$file" | cut -d' ' -f1)
if [ "$rebaseline" != 1 ] && [ "$sha" != "$file_sha" ]; then
    echo "FAIL: the start file $file is not the one the fixture was made from"
    echo "  (SHA-256 $sha, the fixture's $file_sha): the run cannot be compared"
    exit 1
fi

# 1. The pinned run.
dir=$(dirname "$file")
args=(--run-for "$run_for" --save-snapshot "$out/run.vexo" "${options[@]}")
[ -n "$keys" ] && args+=(--keys "$keys")
args+=("/proc/self/fd/9/$(basename "$file")")
if [ "$rebaseline" = 1 ]; then
    # Two runs that agree make the fixture.
    run run "${args[@]}"
    if [ "$rc" -ne 0 ] || [ -z "$shown" ]; then
        echo "FAIL: the run ended with exit code $rc"
        exit 1
    fi
    cp "$out/run.vexo" "$fixture" || exit 1
    frame=$shown
    check "the run again" run "$out/run.vexo" "${args[@]}"
    [ "$failed" -eq 0 ] || exit 1
    sed -i -e "s/^file-sha256=.*/file-sha256=$sha/" -e "s/^frame=.*/frame=$frame/" "$conf"
    grep -q '^file-sha256=' "$conf" || echo "file-sha256=$sha" >> "$conf"
    grep -q '^frame=' "$conf" || echo "frame=$frame" >> "$conf"
    echo "rebaselined $fixture (frame $frame)"
elif [ ! -f "$fixture" ]; then
    echo "FAIL: no fixture $fixture (VEXO_SNAPSHOT_REBASELINE=1 makes it)"
    exit 1
else
    check "the run" run "$out/run.vexo" "${args[@]}"
fi

# 2. The fixture loaded: no time run, the frame its state shows.
dir=$case_dir
check "the fixture loaded" load "" --run-for 0 "$fixture"

# 3. The older fixture, version 1.1, shows the frame recorded with it.
source=$fixture
if [ -f "$older" ]; then
    if [ -z "$frame11" ]; then
        fail "$older needs a frame-1.1= line in $conf"
    else
        frame=$frame11
        check "the version 1.1 fixture loaded" load-1.1 "" --run-for 0 "$older"
        source=$older
    fi
fi

# 4. The same state in version 1.0: the header says 1.0 and the 48 bytes of
#    the timer block after it are left out; the timer takes its defaults.
v10=$out/$name-1.0.vexo
{
    printf 'Vexo-Trun State Save 1.0\0'
    tail -c +74 "$source"
} > "$v10"
if [ "$(stat -c %s "$v10")" -ne 146557 ]; then
    fail "the version 1.0 file made from $source has $(stat -c %s "$v10") bytes, not 146557"
else
    check "the fixture as version 1.0 loaded" load-1.0 "" --run-for 0 "$v10"
fi

[ "$failed" -eq 0 ] && echo "ok"
exit "$failed"
