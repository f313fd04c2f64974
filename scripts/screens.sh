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
# The pictures show scratch folders' names, so every run names them alike
# (tests/support/test_main.cpp, studio_screens below): one run at a time here.
exec {screens_lock}>/tmp/talven-screens.lock
flock "$screens_lock"
# Every sox the shots run is repeatable: the same noise, so the same waveforms
# and measured values, every run.
export SOX_OPTS="-R"

bash scripts/install-deps.sh
source scripts/build-env.sh
build="build/test"
out="$top/build/screens"
mkdir -p "$out"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# The 3D renderer's fixture stage: scene3d-fixture.png.
shot_scene3d() {
  cmake --build "$build" --target test_scene3d
  TALVEN_SCREENS_DIR="$out" bash "$top/scripts/with-xvfb.sh" env QT_QPA_PLATFORM=xcb \
    "$build/tests/scene3d/test_scene3d" --gtest_filter='SceneViewGL.FixtureStageAsDrawn' >/dev/null
}

# The main window's object scene and the space monitor with the 9.1.6 rig:
# main-3d-scene.png, rig-scene-916.png.
shot_scenes() {
  cmake --build "$build" --target test_scene3d
  TALVEN_SCREENS_DIR="$out" bash "$top/scripts/with-xvfb.sh" env QT_QPA_PLATFORM=xcb \
    "$build/tests/scene3d/test_scene3d" --gtest_filter='ScenesGL.*' >/dev/null
}

# The main scene's editable view with the motion preview of a phase pattern
# and of a simulated one: create-3d-ghost-loop.png, create-3d-live-trail.png.
shot_preview() {
  cmake --build "$build" --target test_scene3d
  TALVEN_SCREENS_DIR="$out" bash "$top/scripts/with-xvfb.sh" env QT_QPA_PLATFORM=xcb \
    "$build/tests/scene3d/test_scene3d" --gtest_filter='EditableViewGL.MotionPreviewFrames' >/dev/null
}

# The switches of a track row: track-row-controls.png.
shot_track_rows() {
  cmake --build "$build" --target test_project
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/project/test_project" --gtest_filter='TrackRowControls.ScreenOfTheRows' >/dev/null
}

# The track inspector: inspector-object.png (every section open, the meter
# moving), inspector-bed.png (a bed label another bed holds, on a rig without
# it) and inspector-collapsed.png, each with its -de twin.
shot_inspector() {
  cmake --build "$build" --target test_inspector
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/inspector/test_inspector" --gtest_filter='InspectorScreens.Pictures' >/dev/null
}

# The studio's windows: main.png (and every main-window state talven-screens
# knows: about.png, menu-<menu>.png, shortcuts-search.png, update-new.png,
# track-sheet.png and track-sheet-filtered.png with their -de twins,
# timeline-empty.png, timeline-loop.png, timeline-expanded.png (lanes, markers,
# loop, SMPTE ruler), timeline-marker-sheet.png, timeline-colour-sheet.png,
# timeline-clips.png, timeline-clip-dialog.png and timeline-clip-menu.png
# with theirs, the project questions
# alert-open-confirm.png, alert-new-dirty.png, alert-folder-ask.png and
# alert-stemsplit.png with their -de twins, the create workspace's side pane
# main-create-sidepane.png (a search, a selected row, a bed no speaker plays)
# and main-create-rig16.png (the meters of a 16-speaker rig) with their -de
# twins, the create workspace's 3D panel over its dark area (the offscreen
# platform draws no OpenGL view): main-create-start.png (the start page with
# its four buttons) and main-create-tracks.png (caption, control column and
# an error chip) with their -de twins, the play tab's toolbar
# main-play-toolbar.png, the main window after a live switch of the settings'
# language to German main-lang-switched-de.png, …)
# and one PNG per window id, on a scratch home with a fixture project
# imported from two generated WAV files.
shot_studio() {
  studio_screens offscreen
}

# The create tab's real 3D view on a private X server, with the motion preview
# the inspector starts: main-create-3d-ghost-loop.png (a phase pattern's loop)
# and main-create-3d-live-trail.png (a simulated pattern's growing trail).
shot_create_3d() {
  studio_screens xcb main-create-3d-ghost-loop main-create-3d-live-trail
}

# talven-screens on the platform given (offscreen, or xcb under Xvfb) for the
# names given (none: every state and window).
studio_screens() {
  local platform=$1 home
  shift
  cmake --build "$build" --target talven-screens
  home=/tmp/talven-screens-home
  rm -rf "$home"
  mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
  # The screens never ask the maker's site for updates.
  # The terms are accepted: the gate would wait for a click.
  mkdir -p "$home/data/TALVEN" && echo '{"update_check": false, "terms": "1.0"}' >"$home/data/TALVEN/preferences.json"
  sox -n -r 48000 -c 1 -b 24 "$home/tone.wav" synth 4 sine 440 gain -12
  sox -n -r 48000 -c 1 -b 24 "$home/noise.wav" synth 4 pinknoise gain -18
  local server=()
  [[ $platform == xcb ]] && server=(bash "$top/scripts/with-xvfb.sh" --screen 1280x900x24)
  HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache \
    XDG_RUNTIME_DIR=$home/runtime TMPDIR=$home QT_QPA_PLATFORM=$platform JACK_DEFAULT_SERVER="${jack_server:-talven-no-server}" \
    "${server[@]}" "$build/src/studio/talven-screens" --out "$out" --import "$home/tone.wav" \
    --import "$home/noise.wav" "$@" 2>/dev/null
  rm -rf "$home"
}

# The output's warning in the main window and the floating transport, as one
# picture: warning-no-audio.png (no audio server, from shot_studio) and
# warning-rig.png (the 16-speaker rig on a stereo JACK server of its own, on the
# dummy driver, stopped with SIGTERM at the end), each with its -de twin.
shot_warning_rig() {
  local jack_server="talven-screens-stereo-$$" jack_pid
  jackd --no-realtime -n "$jack_server" -d dummy -r 48000 -p 512 -C 0 -P 2 >/dev/null 2>&1 &
  jack_pid=$!
  for _ in $(seq 300); do
    jack_lsp -s "$jack_server" >/dev/null 2>&1 && break
    sleep 0.1
  done
  jack_server=$jack_server studio_screens offscreen warning-rig warning-rig-de || true
  kill -TERM "$jack_pid" 2>/dev/null
  wait "$jack_pid" 2>/dev/null || true
}

# The welcome page (in every built-in theme, with an angle shown, in German)
# and the colour grid: welcome*.png, colour-grid.png.
shot_app() {
  cmake --build "$build" --target test_app
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/app/test_app" --gtest_filter='AppScreens.*' >/dev/null
}

# The shared controls in their states: controls.png.
shot_controls() {
  cmake --build "$build" --target test_app
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/app/test_app" --gtest_filter='SharedControls.ScreenOfEveryControl' >/dev/null
}

# The floating transport (playing, and muted) and the video sync window (empty,
# and with a generated movie), in English and German: transport*.png, video-sync-*.png.
shot_transport() {
  cmake --build "$build" --target test_transport
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/transport/test_transport" --gtest_filter='TransportScreens.*' >/dev/null
}

# The speaker filter editor ("rigFX"), in English and German: rig-fx.png (the
# LFE preset on the sub), rig-fx-empty-rig.png, rig-fx-de.png, rig-fx-empty-rig-de.png.
shot_rigfx() {
  cmake --build "$build" --target test_mixing
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/mixing/test_mixing" --gtest_filter='RigFXScreens.*' >/dev/null
}

# The speaker-rig sheet over the 9.1.6 rig at rest, with a single test and with
# a failed circle's error, in English and German (its preview draws with
# OpenGL): rig-sheet.png, rig-sheet-single-test.png, rig-sheet-error.png, -de.
shot_rig_sheet() {
  cmake --build "$build" --target test_mixing
  TALVEN_SCREENS_DIR="$out" bash "$top/scripts/with-xvfb.sh" env QT_QPA_PLATFORM=xcb \
    "$build/tests/mixing/test_mixing" --gtest_filter='RigSheetScreensGL.*' >/dev/null
}

# The project profile sheet, one file per tab in English and German and the
# physics tab without a world: profile-<tab>[-de].png, profile-physics-noworld[-de].png.
shot_profile() {
  cmake --build "$build" --target test_profile
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/profile/test_profile" --gtest_filter='ScreensFixture.*' >/dev/null
}

# The overlay of a running pick over the space monitor's view, in English and
# German: move-handle-overlay.png, move-handle-overlay-de.png; and the space
# monitor's view with the rig, trailing balls, a halo, a rehearsed ball and the
# handle: space-view-objects.png; the path editor with three nodes, the second
# an arc with its corner row: path-editor.png, path-editor-de.png; the path
# editor with three library entries, one open and just saved, and a timing
# strip of hold and travel blocks: path-editor-library.png; the pattern grid
# with the tilt group open and the compact pattern picker on the Harmonic
# group (no window hosts the picker yet): pattern-grid.png, pattern-picker.png;
# each with its -de twin.
shot_motion() {
  cmake --build "$build" --target test_motion
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen "$build/tests/motion/test_motion" \
    --gtest_filter='MoveHandleOverlayTest.ScreenInBothLanguages:PathEditorViewTest.ScreenInBothLanguages:PathEditorLibraryTest.ScreenWithTheLibraryInBothLanguages:PatternChoosers.ScreenInBothLanguages' >/dev/null
  TALVEN_SCREENS_DIR="$out" bash "$top/scripts/with-xvfb.sh" env QT_QPA_PLATFORM=xcb \
    "$build/tests/motion/test_motion" --gtest_filter='RigSpaceViewGL.ObjectsAsDrawn' >/dev/null
}

# The inspector's motion section, by pattern and by live path, in English and
# German: inspector-motion-pattern[-de].png, inspector-motion-path[-de].png.
shot_inspector_motion() {
  cmake --build "$build" --target test_motion
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/motion/test_motion" --gtest_filter='MotionScreens.Pictures' >/dev/null
}

# The settings window's tabs, and the colour grid of the palettes open, in
# English and German: settings-<tab>[-de].png, settings-appearance-palette[-de].png,
# settings-appearance-theme[-de].png, settings-audio-normalize[-de].png,
# settings-dj-snap[-de].png.
shot_settings() {
  cmake --build "$build" --target test_prefs test_dj
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/prefs/test_prefs" --gtest_filter='PrefsScreens.*' >/dev/null
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/dj/test_dj" --gtest_filter='DJScreens.*' >/dev/null
}

# The drop frame over a DJ deck's header block while a package hovers, the deck
# stopped and playing: dj-drop-hover.png, dj-drop-hover-playing.png.
shot_dj_drop() {
  cmake --build "$build" --target test_dj
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/dj/test_dj" --gtest_filter='DJDropScreens.*' >/dev/null
}

# The DJ tab's centre column, 250 points wide: dj-centre-panel.png (both decks
# loaded, deck A playing, levels and loudness showing) and dj-centre-panel-cut.png
# (the cut curve, deck B's bars gone, deck A's bass killed), each with its -de twin.
shot_dj_centre() {
  cmake --build "$build" --target test_dj
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/dj/test_dj" --gtest_filter='DJCentre.Screens' >/dev/null
}

# A DJ deck panel: dj-deck-empty.png and dj-deck-loaded.png (title, badge,
# count, playing, a lit shape and chip), each with its -de twin.
shot_dj_deck() {
  cmake --build "$build" --target test_dj
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/dj/test_dj" --gtest_filter='DeckPanel.Screens' >/dev/null
}

# The DJ tab: dj-tab.png (empty), dj-tab-loaded.png (both decks, one playing, an
# item selected), dj-tab-learning.png (a bound controller, learn on) and
# dj-tab-offline.png (the active setlist's folder unplugged), each with its -de twin;
# and the running studio's main window at its smallest on the DJ tab:
# dj-tab-min.png, dj-tab-min-de.png.
shot_dj_tab() {
  cmake --build "$build" --target test_dj test_studio
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/dj/test_dj" --gtest_filter='DJTab.Screens' >/dev/null
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/studio/test_studio" \
    --gtest_filter='DJTabSaysWhy.AtTheMainWindowsSmallestSizeBothDecksFitWithoutScrolling' >/dev/null
}

# The mixing desks and the heat map, in English and German (-de): main-mixer-rig.png
# (7.1.4, a speaker muted, dimmed), main-mixer-binaural.png, object-mixer.png (a
# stereo track, the info line), object-mixer-empty.png, heatmap-rt-circles.png,
# heatmap-accum-fields.png.
shot_mixers() {
  cmake --build "$build" --target test_mixing test_scene3d
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/mixing/test_mixing" --gtest_filter='MixerScreens.*' >/dev/null
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/scene3d/test_scene3d" --gtest_filter='HeatMapScreens.*' >/dev/null
}

# The space monitor window with the 9.1.6 rig, three objects and a box room,
# with its guides, and opened from the player: space-monitor.png,
# space-monitor-guides.png, space-monitor-objects-only.png; the physics monitor
# (in force, bypassed, without a room): physics-monitor.png,
# physics-monitor-bypass.png, physics-monitor-no-world.png; the physics badge
# in force and bypassed: physics-badge.png, physics-badge-bypass.png. The two
# windows also in German (-de).
shot_space_monitor() {
  cmake --build "$build" --target test_scene3d
  TALVEN_SCREENS_DIR="$out" bash "$top/scripts/with-xvfb.sh" env QT_QPA_PLATFORM=xcb \
    "$build/tests/scene3d/test_scene3d" --gtest_filter='SpaceMonitorGL.Screens*' >/dev/null
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/scene3d/test_scene3d" --gtest_filter='PhysicsMonitorTest.Screens*:PhysicsBadgeTest.*' >/dev/null
}

# The reaction timeline of a sequence of three groups with the rehearsal's
# playhead (react-timeline.png), and the reaction editor tab with badges, a
# rehearsal, a held pad and presets (react-tab.png), without objects
# (react-tab-empty.png) and on an object whose reactions are off
# (react-tab-disabled.png), and its trigger and rule lists with three
# triggers, one custom-named, two rules and the timelines (react-lists.png);
# an open trigger's condition and steps: a value window with a glide release
# (react-condition-value.png), every four beats without steps
# (react-condition-beat.png) and step rows of eight commands (react-steps.png);
# the side panel's reactor with a held value pad and a pulsing pad
# (reactor-pads.png), without used triggers (reactor-empty.png), and its user
# controls editor with an open control and its findings
# (controls-editor-open.png); each with its -de twin.
shot_react() {
  cmake --build "$build" --target test_react
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/react/test_react" --gtest_filter='ReactScreens.*' >/dev/null
}

# The stem preview player's window playing a file (stem-player.png) and with
# nothing loaded (stem-player-empty.png), each with its -de twin.
shot_stem_player() {
  cmake --build "$build" --target test_stems
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/stems/test_stems" --gtest_filter='StemPlayerScreens.*' >/dev/null
}

# The player's video window with a plain movie paused half way, and with its
# floating controls under the pointer: player-video.png, player-video-controls.png.
shot_player_video() {
  cmake --build "$build" --target test_player
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/player/test_player" --gtest_filter='PlayerTabMediaTest.Screens' >/dev/null
}

# The play tab's transport buttons and options alone: player-transport-groups.png,
# and with repeat one and shuffle on: player-transport-options-on.png.
shot_player_transport() {
  cmake --build "$build" --target test_player
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/player/test_player" --gtest_filter='PlayerTransportGroupsTest.*' >/dev/null
}

# The play tab's transport bar (player-transport.png), with a streamable
# package's envelope under the slider (player-transport-envelope.png), the
# info panel with a cover (player-info.png) and with nothing playing
# (player-info-empty.png), and a lifted file's menu (player-lift-menu.png),
# each with its -de twin.
shot_player_now_playing() {
  cmake --build "$build" --target test_player
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/player/test_player" \
    --gtest_filter='PlayerTransportBarTest.AStreamable*:PlayerInfoPanelTest.*:PlayerLiftMenuTest.TheStartEntry*' >/dev/null
}

# The play tab's track list: player-tracks.png (a row of every kind, the
# current one playing, a selected, a hovered, a preparing row and one that
# could not be played),
# player-tracks-empty.png and player-tracks-hint.png, each with its -de twin.
shot_player_tracks() {
  cmake --build "$build" --target test_player
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/player/test_player" --gtest_filter='PlayerTrackListTest.Screens' >/dev/null
}

# The play tab put together: player-tab.png (queued items, one playing, both
# panes), player-tab-loading.png, player-tab-panes-hidden.png and
# player-sidebar-menu.png, each with its -de twin.
shot_player_tab() {
  cmake --build "$build" --target test_player
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/player/test_player" --gtest_filter='PlayerTabViewTest.Screens' >/dev/null
}

# The stem import window: stem-import-empty.png, stem-import-rows.png (an
# excluded, a stage, a silent row, measured bars and a row still measured) and
# stem-import-apply.png (the apply question); the stem information window:
# stem-info.png (a 44.1 kHz stem with its warning) and stem-info-empty.png;
# each with its -de twin.
shot_stem_import() {
  cmake --build "$build" --target test_stems
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/stems/test_stems" --gtest_filter='StemImportScreens.*:StemInfoScreens.*' >/dev/null
}

# The batch transform pane: transform-pane.png (fresh), transform-pane-options.png
# (fold, custom target, FLAC warning) and transform-pane-results.png (ok, failed
# and split rows), each with its -de twin.
shot_transform() {
  cmake --build "$build" --target test_export
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/export/test_export" --gtest_filter='Pane.Screens' >/dev/null
}

# The export hub's settings sheet of every format: export-sheet-<kind>.png
# (tlvd, adm, iab, iamf, mch, bin, ambi, video), export-sheet-bin-stereo.png
# (peak-safe off: its warning) and export-sheet-video-black.png, each with its
# -de twin.
shot_export_sheet() {
  cmake --build "$build" --target test_export
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/export/test_export" --gtest_filter='SheetTest.Screens' >/dev/null
}

# The ADM import window: admImport.png (empty), admImport-loading.png (the job
# bar while the tracks are cut) and admImport-list.png (a bed, moving, static and
# excluded rows with measured features, the AIW files written), each with its -de twin.
shot_adm_import() {
  cmake --build "$build" --target test_import
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/import/test_import" --gtest_filter='ADMImportScreens.*' >/dev/null
}

# The IAMF import window: iamfImport.png (empty), iamfImport-ready.png (a file
# chosen, the layout picker) and iamfImport-busy.png (decoding, the job bar);
# the multichannel import window: mchImport.png (empty), mchImport-16ch.png (two
# readings and the note), mchImport-ambi.png (FOA with its decode target) and
# mchImport-nolayout.png (five channels); each with its -de twin.
shot_bed_import() {
  cmake --build "$build" --target test_import
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/import/test_import" --gtest_filter='BedImportScreens.*' >/dev/null
}

# The import hub and the format bridge: importHub.png, importHub-iab-busy.png,
# main-convert-formats.png and main-convert-formats-status.png, each with its
# -de twin.
shot_import() {
  cmake --build "$build" --target test_studio
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/studio/test_studio" --gtest_filter='ImportScreens.Pictures' >/dev/null
}

# The Convert tab in the main window: main-convert-transform.png (as entered),
# main-convert-empty.png (the conversion pane without a source),
# main-convert-convert.png (five stems and an output folder chosen),
# main-convert-results.png (their run done) and main-convert-info.png, each
# with its -de twin; its formats pane is shot_import's main-convert-formats.png.
shot_convert() {
  cmake --build "$build" --target test_studio
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/studio/test_studio" --gtest_filter='ConvertScreens.Pictures' >/dev/null
}

# The export hub: export-hub.png (idle, three columns), export-hub-busy.png (a
# job at 42 %), export-hub-narrow.png (540 wide, two columns) and
# export-hub-alert.png (the object-limit alert), each with its -de twin.
shot_export_hub() {
  cmake --build "$build" --target test_studio
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/studio/test_studio" --gtest_filter='ExportScreens.Pictures' >/dev/null
}

# The batch export window: batch-export.png (both folders chosen, three
# packages found), batch-export-running.png (two of six jobs done) and
# batch-export-done.png (one failed row), each with its -de twin.
shot_batch_export() {
  cmake --build "$build" --target test_studio
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/studio/test_studio" --gtest_filter='BatchExportScreens.Pictures' >/dev/null
}

# The modal questions: prompt-text.png (a one-line text prompt) and
# confirm-alert.png (a confirmation), each with its -de twin.
shot_dialogs() {
  cmake --build "$build" --target test_core
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/core/test_core" --gtest_filter='DialogScreens.*' >/dev/null
}

# The Tools tab and the overview pages: main-tools.png (the tab as entered),
# tools-info.png, tools-rig-preview.png, tools-dupes.png (two groups found),
# tools-dupes-clean.png, the fold pane's tools-fold-empty.png and tools-fold-ready.png
# (a 5.1 mix, binaural, expert settings open),
# tools-fold-running.png (the run half-way),
# tools-fold-results.png (the 5.1 run, its slots loaded),
# tools-fold-results-stereo.png (a stereo mix),
# tools-fold-error.png (a file that is no audio),
# tools-ref-empty.png, tools-ref-running.png, tools-ref-results.png (the reference pane)
# and convert-info.png, each with its -de twin.
shot_tools() {
  cmake --build "$build" --target test_studio
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/studio/test_studio" --gtest_filter='ToolsScreens.Pictures' >/dev/null
}

# The Tools tab's upmix pane: tools-upmix-empty.png, tools-upmix-ready.png (a
# stereo mix taken), tools-upmix-done.png (rendered for 7.1.4) and
# tools-upmix-error.png (a mono file refused), each with its -de twin.
shot_upmix() {
  cmake --build "$build" --target test_studio
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/studio/test_studio" --gtest_filter='UpmixScreens.Pictures' >/dev/null
}

# The Tools tab's stem doctor pane: tools-stemdoc-empty.png, tools-stemdoc.png
# (a scanned set: reference, offsets, a flip, every severity) and
# tools-stemdoc-scanning.png (a scan under way), each with its -de twin.
shot_stemdoc() {
  cmake --build "$build" --target test_studio
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/studio/test_studio" --gtest_filter='StemDocScreens.Pictures' >/dev/null
}

# The Tools tab's null test pane: tools-null.png (a delayed, filtered copy
# nulled: verdict, tiles, listening, worst spots) and tools-null-error.png (a
# mono file against a stereo one), each with its -de twin.
shot_null() {
  cmake --build "$build" --target test_studio
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/studio/test_studio" --gtest_filter='NullScreens.Pictures' >/dev/null
}

# The Tools tab's reference-plus pane: tools-refplus-empty.png (the pane as
# chosen), tools-refplus-result.png (a 7.1.4 mix against a stereo reference:
# lanes, fold card and findings, one chosen) and tools-refplus-error.png (a
# reference that is no audio), each with its -de twin.
shot_refplus() {
  cmake --build "$build" --target test_studio
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/studio/test_studio" --gtest_filter='RefPlusScreens.Pictures' >/dev/null
}

# The Tools tab's codec check pane: tools-codec-empty.png (the pane as chosen),
# tools-codec-results.png (four rows, "apple" selected, its versions loaded)
# and tools-codec-blind.png (the blind test with a score), each with its -de twin.
shot_codec() {
  cmake --build "$build" --target test_studio
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/studio/test_studio" --gtest_filter='CodecScreens.Pictures' >/dev/null
}

# The Tools tab's club check pane: tools-club-empty.png (the pane as chosen),
# tools-club-results.png (a master checked, its versions loaded) and
# tools-club-error.png (a 5.1 file refused), each with its -de twin.
shot_club() {
  cmake --build "$build" --target test_studio
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/studio/test_studio" --gtest_filter='ClubScreens.Pictures' >/dev/null
}

# The Tools tab's master QC pane: tools-qc-empty.png (the pane as chosen) and
# tools-qc-results.png (an album checked: an opened failing row, the release
# section), each with its -de twin.
shot_qc() {
  cmake --build "$build" --target test_studio
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/studio/test_studio" --gtest_filter='MasterQCScreens.Pictures' >/dev/null
}

# The loudness check window: loudnessCheck.png (empty) and loudnessCheck-rows.png
# (pending, passing, failing and unreadable rows), each with its -de twin.
shot_loudness_check() {
  cmake --build "$build" --target test_studio
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/studio/test_studio" --gtest_filter='LoudnessCheckScreens.Pictures' >/dev/null
}

# The profile editor window: profileEditor.png ("default", locked) and
# profileEditor-custom.png (a custom profile with unsaved edits and a status),
# each with its -de twin.
shot_profile_editor() {
  cmake --build "$build" --target test_studio
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/studio/test_studio" --gtest_filter='ProfileEditorScreens.Pictures' >/dev/null
}

# The Tools tab's slicer: tools-slicer-empty.png (the pane as chosen) and
# tools-slicer.png (recordings written, one unreadable), each with its -de twin.
shot_slicer() {
  cmake --build "$build" --target test_studio
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/studio/test_studio" --gtest_filter='SlicerScreens.Pictures' >/dev/null
}

# The Tools tab's approval pane: tools-approval-empty.png (the pane as chosen),
# tools-approval.png (versions, settings, the download warning),
# tools-approval-result.png (a link with code and expiry) and
# tools-approval-error.png (the service's refusal), each with its -de twin.
shot_approval() {
  cmake --build "$build" --target test_studio
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/studio/test_studio" --gtest_filter='ApprovalScreens.Pictures' >/dev/null
}

# The Tools tab's delivery pack: tools-delivery-empty.png (the pane as chosen)
# and tools-delivery.png (stem chips, the versions table, the files written),
# each with its -de twin.
shot_delivery() {
  cmake --build "$build" --target test_studio
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/studio/test_studio" --gtest_filter='DeliveryPackScreens.Pictures' >/dev/null
}

# The Tools tab's batch renamer: tools-rename-empty.png (the pane as chosen)
# and tools-rename.png (a run named after roles: unchanged, collision, error
# and done rows), each with its -de twin.
shot_rename() {
  cmake --build "$build" --target test_studio
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/studio/test_studio" --gtest_filter='RenamerScreens.Pictures' >/dev/null
}

# The array stage view of a turned ZM-1 with channel levels and a highlighted
# capsule: array-stage-zm1.png; the ZM-1 import window with a loaded recording:
# zylia-import.png; each with its -de twin.
shot_arrays() {
  cmake --build "$build" --target test_arrays
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/arrays/test_arrays" --gtest_filter='ArrayStageScreens.*:ZyliaImportScreens.*' >/dev/null
}

# The array import window: array-import-empty.png and array-import-loaded.png
# (a measured recording of an estimated array with two idle channels and a
# stereo file), each with its -de twin.
shot_array_import() {
  cmake --build "$build" --target test_arrays
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/arrays/test_arrays" --gtest_filter='ArrayImport.Screens' >/dev/null
}

# The array editor with a custom array and a selected capsule, and its paste
# sheet with a table: array-editor.png, array-editor-paste.png, each with its -de twin.
shot_array_editor() {
  cmake --build "$build" --target test_arrays
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/arrays/test_arrays" --gtest_filter='ArrayEditor.Screens' >/dev/null
}

# The array recorder on a JACK server of its own: array-recorder.png (the
# meters moving) and array-recorder-recording.png, each with its -de twin.
shot_array_recorder() {
  cmake --build "$build" --target test_arrays
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen JACK_NO_AUDIO_RESERVATION=1 \
    "$build/tests/arrays/test_arrays" --gtest_filter='ArrayRecorderScreens.Pictures' >/dev/null
}

# The lift windows: dist-editor.png (Stage 1, the mid/side items),
# dist-editor-generic.png (the eight-item ring), lift-split-empty.png,
# lift-split-form.png (a source at 44.1 kHz with its error), lift-split-running.png
# (the mid/side pass under way) and lift-hub.png, each with its -de twin.
shot_lift() {
  cmake --build "$build" --target test_lift
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/lift/test_lift" --gtest_filter='LiftScreens.*' >/dev/null
}

# The stem split tools window: stem-split-tools.png (measured, two targets) and
# stem-split-tools-export.png (an export under way), each with its -de twin.
shot_stem_split_tools() {
  cmake --build "$build" --target test_lift
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/lift/test_lift" --gtest_filter='StemSplitScreens.*' >/dev/null
}

# The Convert tab's recorder pane on a JACK server of its own: convert-rip-hw.png,
# convert-rip-recording.png and convert-rip-duo.png, each with its -de twin.
shot_rip() {
  cmake --build "$build" --target test_live
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen JACK_NO_AUDIO_RESERVATION=1 \
    "$build/tests/live/test_live" --gtest_filter='RipperScreens.Pictures' >/dev/null
}

# The live capture window on a JACK server of its own: live-tap-stopped.png,
# live-tap-running.png and live-tap-itu-warning.png, each with its -de twin.
shot_live_tap() {
  cmake --build "$build" --target test_live
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen JACK_NO_AUDIO_RESERVATION=1 \
    "$build/tests/live/test_live" --gtest_filter='LiveTapScreens.Pictures' >/dev/null
}

# The system check window: system-check.png (the survey with both banners),
# system-check-running.png and system-check-result.png, each with its -de twin.
shot_system_check() {
  cmake --build "$build" --target test_syscheck
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/syscheck/test_syscheck" --gtest_filter='SystemCheckScreens.Pictures' >/dev/null
}

# The create tab after "Add audio files" of a 12-channel file, at the main
# window's smallest size: main-create-hint.png (the hint under the 3D view).
shot_add_audio_hint() {
  cmake --build "$build" --target test_studio
  TALVEN_SCREENS_DIR="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/studio/test_studio" --gtest_filter='AddAudioChannels.*' >/dev/null
}

# One shot per line, so that windows added side by side do not touch the same line.
shots=(
  shot_scene3d
  shot_scenes
  shot_preview
  shot_track_rows
  shot_inspector
  shot_studio
  shot_warning_rig
  shot_create_3d
  shot_add_audio_hint
  shot_app
  shot_controls
  shot_transport
  shot_rigfx
  shot_rig_sheet
  shot_profile
  shot_motion
  shot_inspector_motion
  shot_settings
  shot_dj_drop
  shot_dj_centre
  shot_dj_deck
  shot_dj_tab
  shot_mixers
  shot_space_monitor
  shot_react
  shot_stem_player
  shot_stem_import
  shot_transform
  shot_export_sheet
  shot_adm_import
  shot_import
  shot_convert
  shot_export_hub
  shot_bed_import
  shot_dialogs
  shot_batch_export
  shot_tools
  shot_upmix
  shot_stemdoc
  shot_null
  shot_refplus
  shot_codec
  shot_club
  shot_qc
  shot_loudness_check
  shot_profile_editor
  shot_rename
  shot_slicer
  shot_approval
  shot_delivery
  shot_arrays
  shot_array_import
  shot_array_editor
  shot_array_recorder
  shot_lift
  shot_stem_split_tools
  shot_player_video
  shot_player_transport
  shot_player_now_playing
  shot_player_tracks
  shot_player_tab
  shot_rip
  shot_live_tap
  shot_system_check
)
for shot in "${shots[@]}"; do "$shot"; done
echo "screens in $out:"
ls "$out"
