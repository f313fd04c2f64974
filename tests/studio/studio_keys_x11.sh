#!/usr/bin/env bash
# The keyboard monitor of the studio on a real X server (run under scripts/with-xvfb.sh)
# with openbox, playing on a JACK test server of scripts/test.sh:
#   studio_keys_x11.sh <studio-probe>
# - the space bar starts the transport of a project of one imported sound;
# - Ctrl+Left brings the playhead back to 0 while it keeps playing;
# - with the shortcuts card's search field focused, the space is typed there
#   and the transport keeps playing.
# The probe writes the transport's state and the focused field's text to a
# file every 0.1 s. Every wait is bounded by time.
set -u
probe=$(realpath "$1")
title='^talven Studio · Spatial Workstation$'

source "$(dirname "${BASH_SOURCE[0]}")/../support/x11_session.sh"
mkdir -p "$XDG_DATA_HOME/TALVEN" "$scratch/probe"
echo '{"update_check": false, "terms": "1.0"}' >"$XDG_DATA_HOME/TALVEN/preferences.json"
sox -n -r 48000 -c 1 -b 24 "$scratch/tone.wav" synth 30 sine 440 gain -20

fail() { echo "FAIL: $*" >&2; cat "$scratch"/*.err "$scratch"/probe/log >&2 2>/dev/null; echo "transport: $(cat "$scratch/probe/transport" 2>/dev/null)" >&2; exit 1; }
# The probe's last report: playing (0 or 1), playhead frame, focused field text.
playing() { [[ $(cut -d' ' -f1 "$scratch/probe/transport") == "$1" ]]; }
frame_above() { (( $(cut -d' ' -f2 "$scratch/probe/transport") > $1 )); }
frame_below() { (( $(cut -d' ' -f2 "$scratch/probe/transport") < $1 )); }
field_is() { [[ $(cut -d' ' -f3- "$scratch/probe/transport") == "$1" ]]; }

# The transport must run in real time: the other JACK tests put the server in
# freewheel or hold its cycle, so none may be on it meanwhile (the lock they share).
hold_jack_server 150 || fail "the JACK test server of these scripts stayed taken for 150 s (run through scripts/test.sh)"

start_window_manager || fail "the window manager did not start within 30 s: $why"

TALVEN_PROBE_DIR=$scratch/probe TALVEN_PROBE_IMPORT=$scratch/tone.wav "$probe" 2>"$scratch/probe.err" &
until_ok 60 xdotool search --name "$title" || fail "the probe shows no main window"
main=$(xdotool search --name "$title" | head -1)
xdotool windowactivate --sync "$main"
until_ok 30 playing 0 || fail "no transport report"

xdotool key space
until_ok 30 playing 1 || fail "space did not start the transport"
until_ok 30 frame_above 96000 || fail "the playhead did not move past 2 s"
xdotool key ctrl+Left
until_ok 10 frame_below 48000 || fail "ctrl+Left did not bring the playhead back"
playing 1 || fail "ctrl+Left stopped the transport"

touch "$scratch/probe/search"
until_ok 30 field_is "[]" || fail "the search field did not take the focus"
xdotool key space
until_ok 10 field_is "[ ]" || fail "the space was not typed into the search field"
sleep 0.5
playing 1 || fail "the space in the search field stopped the transport"
echo "keys on X11: all checks passed"
