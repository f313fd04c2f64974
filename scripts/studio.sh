#!/usr/bin/env bash
# Installs what is missing, builds a Release studio and starts it.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
bash scripts/install-deps.sh
source scripts/build-env.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVEN_BUILD_TESTS=OFF -DTALVEN_BUILD_BENCH=OFF >/dev/null
echo "Building the studio (Release) in $top/build/release"
cmake --build build/release
if [[ ! -x build/release/src/studio/talven-studio ]]; then
  echo "The libraries built; this checkout has no studio application yet, so nothing starts."
  exit 0
fi
exec build/release/src/studio/talven-studio "$@"
