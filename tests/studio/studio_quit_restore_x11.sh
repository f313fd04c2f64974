#!/usr/bin/env bash
# Quitting and starting again keep the user's work, with the real studio on a
# real X server (run under scripts/with-xvfb.sh) with openbox, on a scratch home:
#   studio_quit_restore_x11.sh <talven-studio>
# - started with a package, the studio opens it; an import through the File
#   menu's panel (Ctrl+Shift+A, the path typed into the panel) changes it;
# - Ctrl+Q then asks the save question (a window titled with it); Return
#   (its default, save) writes the session and ends the studio with status 0;
# - the terminal showed warnings and errors only; the log file kept the rest;
# - started again, the studio lets two autosave periods pass without writing
#   its empty project over the last session: the session's spatial.json still
#   lists the three tracks (jq); and Ctrl+Q on the untouched project ends it
#   at once, with status 0;
# - started a third time (as the probe, which tells where a button shows),
#   clicks on the Create tab and on "Restore last session" bring the three
#   tracks back: an import after them autosaves four (jq).
# Every wait is bounded by time.
set -u
studio=$(realpath "$1")
probe=$(realpath "$2")
title='^talven Studio · Spatial Workstation$'
question='^Save your changes before quitting\?$'

source "$(dirname "${BASH_SOURCE[0]}")/../support/x11_session.sh"
# No audio server: the studio plays into its null device.
export JACK_DEFAULT_SERVER=talven-no-server PULSE_SERVER=$scratch/runtime/no-pulse
mkdir -p "$XDG_DATA_HOME/TALVEN"
# The first start autosaves rarely: an autosave between the import and Ctrl+Q
# would leave nothing unsaved to ask about, which a busy machine can make happen.
prefs="$XDG_DATA_HOME/TALVEN/preferences.json"
echo '{"update_check": false, "terms": "1.0", "language": "en", "autosave_seconds": 600}' >"$prefs"
session="$XDG_DATA_HOME/TALVEN Studio/session"

fail() {
  echo "FAIL: $*" >&2
  cat "$scratch"/*.err >&2 2>/dev/null
  tail -n 20 "$HOME/.local/state/TALVEN/talven-studio.log" >&2 2>/dev/null
  exit 1
}
tracks() { jq -e --argjson n "$1" '.tracks | length == $n' "$session/spatial.json"; }

# A package of two tones, as the studio writes one: a stored ZIP of the
# project files with no top folder.
mkdir -p "$scratch/pkg/tracks" "$scratch/docs"
for n in 1 2; do
  sox -n -r 48000 -c 1 -b 24 "$scratch/pkg/tracks/tone$n.wav" synth 2 sine $((330 * n)) gain -20 \
    || fail "sox could not make a tone"
done
sox -n -r 48000 -c 1 -b 24 "$scratch/docs/added.wav" synth 2 sine 550 gain -20
sox -n -r 48000 -c 1 -b 24 "$scratch/docs/more.wav" synth 2 sine 770 gain -20
echo '{"tlv_version": "1.5", "title": "Demo"}' >"$scratch/pkg/manifest.json"
jq -n '{tracks: [range(1; 3) | {id: "trk_\(.)", filename: "tracks/tone\(.).wav", name: "Tone \(.)",
        type: "spatial_object", initial_position: {x: ., y: 0, z: 1}}]}' >"$scratch/pkg/spatial.json"
(cd "$scratch/pkg" && zip -q -0 -r "$scratch/docs/demo.tlv" manifest.json spatial.json tracks) \
  || fail "zip could not pack the package"

panel='^Choose audio files'
# import_file <path>: types the path into the shown import panel and confirms it;
# false while the panel is still open after three tries. Under heavy load the
# first keys can reach the panel before its name field has the focus, and the
# field's completer can take a Return for itself: each try moves the focus to
# the field by its label's mnemonic (Alt+N, "File name"), replaces the whole
# field with the path, and presses Return once more if the panel stays.
import_file() {
  local shown try
  for try in 1 2 3; do
    shown=$(xdotool search --name "$panel" | head -1) || return 0
    xdotool windowactivate --sync "$shown"
    xdotool key alt+n ctrl+a
    xdotool type --delay 20 "$1"
    xdotool key Return
    until_ok $(( try * 10 )) bash -c "! xdotool search --name '$panel'" && return 0
    xdotool key Return
    until_ok 5 bash -c "! xdotool search --name '$panel'" && return 0
  done
  return 1
}

start_window_manager || fail "the window manager did not start within 30 s: $why"

# 1. Open, change, Ctrl+Q: the question, and its default saves.
"$studio" "$scratch/docs/demo.tlv" >"$scratch/studio.out" 2>"$scratch/studio.err" &
pid=$!
until_ok 60 xdotool search --name "$title" || fail "no main window"
until_ok 60 tracks 2 || fail "the package did not open into the session folder"
main=$(xdotool search --name "$title" | head -1)
xdotool windowactivate --sync "$main"
xdotool key ctrl+shift+a
until_ok 30 xdotool search --name "$panel" || fail "Ctrl+Shift+A showed no import panel"
import_file "$scratch/docs/added.wav" || fail "the import panel stayed open"
# Ctrl+Q, once more every 5 s while neither the question shows nor the studio
# has ended: on a heavily loaded machine a first Ctrl+Q right after the import
# panel closed has brought no question while the studio ran on.
asked=false
for try in 1 2 3 4 5 6; do
  xdotool windowactivate --sync "$main"
  xdotool key ctrl+q
  until_ok 5 xdotool search --name "$question" && { asked=true; break; }
  kill -0 $pid 2>/dev/null || break
done
$asked || fail "Ctrl+Q showed no save question$(kill -0 $pid 2>/dev/null || echo ' (the studio had ended)')"
xdotool windowactivate --sync "$(xdotool search --name "$question" | head -1)"
xdotool key Return
ends_within $pid 30 || fail "the studio was still running 30 s after the question was answered"
[[ $status == 0 ]] || fail "quitting after the question ended with '$status'"
tracks 3 || fail "the answer 'save' did not write the changed project to the session"
grep -q 'TALVEN\]' "$scratch/studio.out" && fail "the terminal showed more than warnings and errors: $(head -3 "$scratch/studio.out")"
grep -q 'TALVEN\]' "$HOME/.local/state/TALVEN/talven-studio.log" || fail "the log file kept no line of the run"

# 2. A new start, autosaving every 5 s: two autosave periods leave the last
#    session whole; an untouched project quits without a question.
jq '.autosave_seconds = 5' "$prefs" >"$prefs.new" && mv "$prefs.new" "$prefs" || fail "jq could not set the autosave period"
"$studio" 2>"$scratch/studio2.err" &
pid=$!
until_ok 60 xdotool search --name "$title" || fail "no main window after the second start"
sleep 12
tracks 3 || fail "the autosave wrote over the last session: $(jq -c '.tracks | length' "$session/spatial.json")"
main=$(xdotool search --name "$title" | head -1)
xdotool windowactivate --sync "$main"
xdotool key ctrl+q
ends_within $pid 30 || fail "Ctrl+Q on an untouched project did not end the studio"
[[ $status == 0 ]] || fail "quitting the untouched studio ended with '$status'"
tracks 3 || fail "quitting the untouched studio changed the last session"

# 3. Restore: the last session's tracks come back, and the project goes on from them.
export TALVEN_PROBE_DIR=$scratch/probe
mkdir -p "$TALVEN_PROBE_DIR"
echo true >"$TALVEN_PROBE_DIR/guard"
"$probe" 2>"$scratch/studio3.err" &
pid=$!
until_ok 60 xdotool search --name "$title" || fail "no main window after the third start"
main=$(xdotool search --name "$title" | head -1)
xdotool windowactivate --sync "$main"
probe_click "Create" || fail "no Create tab showed"
probe_click "Restore last session" || fail "the create page offered no restore of the last session"
xdotool key ctrl+shift+a
until_ok 30 xdotool search --name "$panel" || fail "Ctrl+Shift+A showed no import panel after the restore"
import_file "$scratch/docs/more.wav" || fail "the import panel stayed open after the restore"
until_ok 30 tracks 4 \
  || fail "the restored project did not autosave its three tracks and the import: $(jq -c '[.tracks[].name]' "$session/spatial.json")"
xdotool windowactivate --sync "$main"
xdotool key ctrl+q
ends_within $pid 30 || fail "Ctrl+Q did not end the restored studio"

echo "studio on X11: Ctrl+Q asked, the session kept its three tracks over a restart and Restore brought them back"
