#!/usr/bin/env bash
# Installs what is missing, builds a Release studio and starts it. Arguments
# are documents to open (.tlv projects, audio files).
#   bash scripts/studio.sh [file …]
# Without a display it says so in one line and ends with status 1. Without an
# audio server the studio plays into a silent null device and says so once.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
no_display() {
  echo "talven Studio needs a graphical display: $1" >&2
  exit 1
}
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} && -z ${QT_QPA_PLATFORM:-} ]]; then
  no_display "neither DISPLAY nor WAYLAND_DISPLAY is set."
fi
bash scripts/install-deps.sh
source scripts/build-env.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVEN_BUILD_TESTS=OFF -DTALVEN_BUILD_BENCH=OFF >/dev/null
echo "Building the studio (Release) in $top/build/release"
cmake --build build/release --target talven-studio
# An X display that does not answer would make Qt abort with a page of diagnostics.
if [[ -z ${WAYLAND_DISPLAY:-} && -z ${QT_QPA_PLATFORM:-} ]] && ! xdpyinfo >/dev/null 2>&1; then
  no_display "the X display ${DISPLAY} does not answer."
fi
exec build/release/src/studio/talven-studio "$@"
