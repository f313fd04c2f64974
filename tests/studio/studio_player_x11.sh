#!/usr/bin/env bash
# The play tab of the running studio on a real X server (run under
# scripts/with-xvfb.sh) with openbox, playing on a JACK test server of
# scripts/test.sh:
#   studio_player_x11.sh <studio-probe> <jack-hears>
# - a WAV on the command line goes to the play tab, whose queue takes it;
# - a real click on the play tab's play button plays it: an independent JACK
#   client connected to the player's output hears it, and NumPy finds the
#   WAV's 440 Hz in what it heard. (The play tab fades an item in over
#   seconds, in beats of a main-thread timer: the quarter second heard is the
#   start of that fade, its level depending on how many beats a busy machine
#   has run, so the level says only that sound came.)
# The probe logs each file that joins the play queue and tells where a button
# shows. Every wait is bounded by time.
set -u
probe=$(realpath "$1")
hears=$(realpath "$2")
title='^talven Studio · Spatial Workstation$'

source "$(dirname "${BASH_SOURCE[0]}")/../support/x11_session.sh"
fail() { echo "FAIL: $*" >&2; cat "$scratch"/*.err "$scratch"/probe/log >&2 2>/dev/null; exit 1; }
# The listener records in real time, but the other JACK tests run their server
# in freewheel: the script holds a server of its own for the whole run.
hold_jack_server 150 || fail "the JACK test server of these scripts stayed taken for 150 s (run through scripts/test.sh)"

mkdir -p "$XDG_DATA_HOME/TALVEN" "$scratch/probe" "$scratch/docs"
echo '{"update_check": false, "terms": "1.0", "language": "en"}' >"$XDG_DATA_HOME/TALVEN/preferences.json"
song=$scratch/docs/song.wav
sox -n -r 48000 -c 2 -b 24 "$song" synth 30 sine 440 gain -20

start_window_manager || fail "the window manager did not start within 30 s: $why"

export TALVEN_PROBE_DIR=$scratch/probe
"$probe" "$song" 2>"$scratch/probe.err" &
until_ok 60 xdotool search --name "$title" || fail "the probe shows no main window"
until_ok 30 grep -qx "player $song" "$scratch/probe/log" || fail "the WAV did not reach the play tab's queue"

"$hears" "TALVEN Player" 60 "$scratch/heard.f32" >"$scratch/hears.out" 2>"$scratch/hears.err" &
listener=$!
probe_click play.circle.fill || fail "the play tab shows no play button"
ends_within $listener 90 || fail "the listener was still waiting 90 s after the click"
[[ $status == 0 ]] || fail "the JACK server did not hear the WAV play: $(cat "$scratch/hears.out")"
tone=$(/usr/bin/python3 -c '
import sys
import numpy as np
x = np.fromfile(sys.argv[1], dtype="<f4").reshape(-1, 2)[:, 0].astype(np.float64)
print(np.fft.rfftfreq(len(x), 1 / 48000)[int(np.argmax(np.abs(np.fft.rfft(x * np.hanning(len(x))))))])
' "$scratch/heard.f32") || fail "NumPy could not read what the listener heard"
awk -v hz="$tone" 'BEGIN { exit !(hz > 430 && hz < 450) }' ||
  fail "the JACK server heard $tone Hz, not the WAV's 440 Hz"
echo "play tab on X11: $(cat "$scratch/hears.out") at $tone Hz, all checks passed"
