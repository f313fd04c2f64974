#!/usr/bin/env bash
# The create workspace's 3D view of the real studio on a real X server (run
# under scripts/with-xvfb.sh) with openbox, on the null device:
#   studio_scene_x11.sh <studio-probe> <scene_picture.py>
# - a package opened while the empty 3D view shows is drawn within a frame
#   period or two of the project's opening (grabs of the X server's pixels,
#   read with NumPy);
# - its one object, placed at hard left (x = -1), is drawn left of the
#   listener's head in the default camera's picture;
# - a real drag of the ball moves the object, and when it ends the
#   inspector's X field shows the project's new x;
# - Play and Stop print no debug line on the terminal.
# Every wait is bounded by time.
set -u
probe=$(realpath "$1")
picture=$(realpath "$2")
title='^talven Studio · Spatial Workstation$'

source "$(dirname "${BASH_SOURCE[0]}")/../support/x11_session.sh"
export JACK_DEFAULT_SERVER=talven-no-server PULSE_SERVER=$scratch/runtime/no-pulse
export TALVEN_PROBE_DIR=$scratch/probe
mkdir -p "$XDG_DATA_HOME/TALVEN" "$TALVEN_PROBE_DIR" "$scratch/pkg/tracks" "$scratch/docs"
echo true >"$TALVEN_PROBE_DIR/guard"
echo '{"update_check": false, "terms": "1.0", "language": "en"}' >"$XDG_DATA_HOME/TALVEN/preferences.json"
fail() { echo "FAIL: $*" >&2; cat "$scratch"/*.err "$TALVEN_PROBE_DIR/log" >&2 2>/dev/null; exit 1; }
py() { /usr/bin/python3 "$picture" "$@"; }

sox -n -r 48000 -c 1 -b 24 "$scratch/pkg/tracks/tone.wav" synth 20 sine 330 gain -20 || fail "sox could not make a tone"
echo '{"tlv_version": "1.5", "title": "Left"}' >"$scratch/pkg/manifest.json"
jq -n '{tracks: [{id: "trk_left", filename: "tracks/tone.wav", name: "Left", type: "spatial_object",
        initial_position: {x: -1, y: 0, z: 0}}]}' >"$scratch/pkg/spatial.json"
(cd "$scratch/pkg" && zip -q -0 -r "$scratch/docs/left.tlv" manifest.json spatial.json tracks) || fail "zip failed"

start_window_manager || fail "the window manager did not start within 30 s: $why"
"$probe" >"$scratch/studio.out" 2>"$scratch/studio.err" &
until_ok 60 xdotool search --name "$title" || fail "the probe shows no main window"
probe_click "Create" || fail "no Create tab showed"
until_ok 30 grep -q '^scene ' "$TALVEN_PROBE_DIR/log" || fail "the create workspace showed no 3D view"
read -r _ window view_x view_y _ _ < <(grep '^scene ' "$TALVEN_PROBE_DIR/log")
sleep 1

# The package opens while the empty view shows.
echo "$scratch/docs/left.tlv" >"$TALVEN_PROBE_DIR/open"
until_ok 60 grep -q '^opened' "$TALVEN_PROBE_DIR/log" || fail "the package did not open"
# The first grab, one frame period after the opening, shows the object; the
# timer that grabs and the one that draws may meet in the same period, so the
# second is allowed too. At hard left it is drawn left of the listener.
pictures=$(awk '$1 == "opened" { print $2 }' "$TALVEN_PROBE_DIR/log")
[[ $(py side "$TALVEN_PROBE_DIR/before.png") == none ]] || fail "the empty 3D view showed an object"
periods=
for (( n = 1; n <= pictures; n++ )); do
  side=$(py side "$TALVEN_PROBE_DIR/after-$n.png")
  [[ $side == none ]] && continue
  periods=$n
  break
done
[[ -n $periods ]] || fail "the 3D view still showed no object a second after the project opened"
(( periods <= 2 )) || fail "the 3D view took $periods frame periods to show the opened project"
[[ $side == left ]] || fail "the object at hard left is drawn '$side' of the listener"
after=$TALVEN_PROBE_DIR/after-$pictures.png
[[ $(py side "$after") == left ]] || fail "the object at hard left is drawn '$(py side "$after")' of the listener at last"

# A drag of the ball to the right: the inspector's X follows.
read -r ball_x ball_y < <(py ball "$after")
x=$(( view_x + ball_x )) y=$(( view_y + ball_y ))
xdotool mousemove --sync --window "$window" "$x" "$y" mousedown 1
for step in 1 2 3 4 5 6 7 8; do
  xdotool mousemove --sync --window "$window" $(( x + 15 * step )) "$y"
  sleep 0.1
done
xdotool mouseup 1
sleep 0.5
echo posX >"$TALVEN_PROBE_DIR/read"
until_ok 30 test -s "$TALVEN_PROBE_DIR/value" || fail "the probe read no X field"
IFS='|' read -r shown position <"$TALVEN_PROBE_DIR/value"
read -r model_x _ _ <<<"$position"
[[ -n $model_x ]] || fail "the press on the ball selected no track"
awk -v x="$model_x" 'BEGIN { exit !(x > -0.9) }' || fail "the drag did not move the object (x = $model_x)"
awk -v a="$shown" -v b="$model_x" 'BEGIN { d = a - b; exit !(a != "" && d < 0.01 && d > -0.01) }' \
  || fail "the inspector's X shows '$shown' while the object stands at x = $model_x"

# Play and Stop: nothing for a developer on the user's terminal.
xdotool windowactivate --sync "$window" key space
sleep 2
xdotool windowactivate --sync "$window" key space
sleep 1
grep -n 'DEBUG' "$scratch/studio.out" && fail "Play printed debug lines on the terminal"
echo "3D view on X11: shown in $periods frame periods, hard left drawn left, X followed the drag to $shown"
