#!/usr/bin/env bash
# The window's sound under load: plays a 999 Hz speaker tone (a program of
# our own) in the desktop window, records the window's sound output from a
# PulseAudio null sink's monitor, and reports the tone's frequency and the
# longest silence over the 4 s from half a second after the tone starts,
# run after run, with HOGS CPU-bound processes running beside it.
#   bench/sound-pacing.sh VEXOTRUN [RUNS] [HOGS]
# Needs pulseaudio and parec (pulseaudio-utils); the window runs on Qt's
# offscreen platform.
set -euo pipefail
bin=$(realpath "$1") runs=${2:-10} hogs=${3:-0}
dir=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT

# The tone: PC2 of the 8255 (the speaker) set and cleared through its
# control port, 2002 T-states each half: 999.0 Hz at 4 MHz.
python3 - "$dir/tone.mzt" <<'PY'
import sys
code = bytes([0x3E, 0x05, 0xD3, 0xE3, 0x06, 0x98, 0x10, 0xFE,   # ld a,5; out (e3),a; ld b,152; djnz $
              0x3E, 0x04, 0xD3, 0xE3, 0x06, 0x98, 0x10, 0xFE,   # ld a,4; out (e3),a; ld b,152; djnz $
              0x18, 0xEE])                                      # jr start
header = bytearray(128)
header[0] = 1
header[1:7] = b"TONE\r\r"
header[0x12:0x14] = len(code).to_bytes(2, "little")
header[0x14:0x16] = (0x1200).to_bytes(2, "little")
header[0x16:0x18] = (0x1200).to_bytes(2, "little")
open(sys.argv[1], "wb").write(bytes(header) + code)
PY

mkdir -p "$dir/pulse/config"
HOME="$dir/pulse" XDG_RUNTIME_DIR="$dir/pulse" XDG_CONFIG_HOME="$dir/pulse/config" PULSE_RUNTIME_PATH="$dir/pulse" \
PULSE_STATE_PATH="$dir/pulse" pulseaudio --daemonize=no --system=no -n --exit-idle-time=-1 --use-pid-file=no \
    --disable-shm=yes --log-target=stderr --log-level=error \
    -L "module-null-sink sink_name=bench rate=48000" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$dir/pulse/native" 2>"$dir/pulse.log" &
pids+=($!)
for _ in $(seq 100); do [ -S "$dir/pulse/native" ] && break; sleep 0.1; done
export PULSE_SERVER="unix:$dir/pulse/native"

for ((h = 0; h < hogs; h++)); do
    sh -c 'while :; do :; done' &
    pids+=($!)
done

for ((r = 1; r <= runs; r++)); do
    XDG_CONFIG_HOME="$dir/config" QT_QPA_PLATFORM=offscreen "$bin" "$dir/tone.mzt" >/dev/null 2>&1 &
    window=$!
    timeout 12 parec --raw --format=u8 --channels=1 --rate=48000 --latency-msec=20 \
        --device=bench.monitor >"$dir/run.raw" 2>/dev/null || true
    kill "$window" 2>/dev/null || true
    wait "$window" 2>/dev/null || true
    python3 - "$dir/run.raw" "$r" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
rate = 48000
start = next((i for i in range(1, len(data)) if data[i] != data[i - 1]), None)
if start is None or len(data) - start < rate * 4.5:
    print(f"run {sys.argv[2]}: the tone did not start within the recording")
    sys.exit(0)
data = data[start + rate // 2:start + rate // 2 + rate * 4]
lo, hi = min(data), max(data)
mid = (lo + hi) / 2
rises = sum(1 for a, b in zip(data, data[1:]) if a < mid <= b)
# Silence: the level stays put (a dry stream plays a constant level) for
# longer than a half period of the tone.
longest = run = 0
for a, b in zip(data, data[1:]):
    run = run + 1 if a == b else 0
    longest = max(longest, run)
seconds = len(data) / rate
print(f"run {sys.argv[2]}: {rises / seconds:.1f} Hz, longest steady level {longest * 1000 / rate:.1f} ms, "
      f"{seconds:.2f} s recorded")
PY
done
