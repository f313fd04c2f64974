#!/usr/bin/env bash
# Renders the windows and views into PNG files under build/screens/, one file
# per window or state, named after it. The 3D views draw with OpenGL on a
# private X server (Xvfb with Mesa's llvmpipe).
#   scripts/screens.sh
# Each shot_* function builds what it needs and writes its files into $out;
# a new window adds its function to `shots`.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"

bash scripts/install-deps.sh
source scripts/build-env.sh
build="build/test"
out="$top/build/screens"
mkdir -p "$out"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# The 3D renderer's fixture stage: scene3d-fixture.png.
shot_scene3d() {
  cmake --build "$build" --target test_scene3d
  TALVEN_SCREENS_DIR="$out" xvfb-run -a env QT_QPA_PLATFORM=xcb \
    "$build/tests/scene3d/test_scene3d" --gtest_filter='SceneViewGL.FixtureStageAsDrawn' >/dev/null
}

# The switches of a track row: track-row-controls.png.
shot_track_rows() {
  cmake --build "$build" --target test_project
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/project/test_project" --gtest_filter='TrackRowControls.ScreenOfTheRows' >/dev/null
}

shots=(shot_scene3d shot_track_rows)
for shot in "${shots[@]}"; do "$shot"; done
echo "screens in $out:"
ls "$out"
