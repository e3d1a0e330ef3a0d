#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, when missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  z80asm z80dasm
  libpng-dev
  clang-format
  ruby-mdl
)
# The desktop front end (Qt 6), when its sources are present: the platform
# plugins (xcb for a desktop or xvfb, offscreen for the tests) are only a
# recommendation of libqt6gui6, and the menus and dialogs need a Japanese font.
# lrelease (qt6-l10n-tools) and its CMake functions (qt6-tools-dev) compile the
# window's English texts.
if [ -d "$(dirname "$0")/../src/hosts/qt" ]; then
  packages+=(qt6-base-dev qt6-multimedia-dev libgl-dev qt6-qpa-plugins fonts-ipafont-gothic)
  # The sound test plays through Qt into a PulseAudio null sink it starts
  # itself and records the sink's monitor (parec).
  packages+=(pulseaudio pulseaudio-utils)
  packages+=(qt6-l10n-tools qt6-tools-dev)
fi
# Fuzzing and the sanitizer runtimes of clang (libFuzzer lives in the
# versioned runtime package; the unversioned one pulls in the default version).
if [ "${VEXO_WITH_CLANG:-0}" = 1 ]; then
  packages+=(clang)
  if apt-cache show libclang-rt-14-dev >/dev/null 2>&1 && ! dpkg -s libclang-rt-dev >/dev/null 2>&1; then
    packages+=(libclang-rt-14-dev)
  else
    packages+=(libclang-rt-dev)
  fi
fi

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
