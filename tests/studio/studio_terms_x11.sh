#!/usr/bin/env bash
# The terms gate of the real studio on a real X server (run under scripts/with-xvfb.sh)
# with openbox, on a scratch home whose settings hold no accepted terms:
#   studio_terms_x11.sh <talven-studio>
# - the gate comes up over the main window;
# - its Quit button (reached from the focused Accept with Shift+Tab, pressed
#   with the space bar) ends the process with status 0; the time it took is
#   printed. The wait is bounded only as a safety limit for a loaded machine.
set -u
studio=$(realpath "$1")
gate='^Terms of Use$'

source "$(dirname "${BASH_SOURCE[0]}")/../support/x11_session.sh"
# No audio server: the studio plays into its null device.
export JACK_DEFAULT_SERVER=talven-no-server PULSE_SERVER=$scratch/runtime/no-pulse
mkdir -p "$XDG_DATA_HOME/TALVEN"
echo '{"update_check": false, "language": "en"}' >"$XDG_DATA_HOME/TALVEN/preferences.json"

fail() { echo "FAIL: $*" >&2; cat "$scratch"/*.err >&2 2>/dev/null; exit 1; }

start_window_manager || fail "the window manager did not start within 30 s: $why"

"$studio" 2>"$scratch/studio.err" &
pid=$!
until_ok 60 xdotool search --name "$gate" || fail "no terms gate titled 'Terms of Use'"
window=$(xdotool search --name "$gate" | head -1)
xdotool windowactivate --sync "$window"
xdotool key shift+Tab space
# The bound is a safety limit for a loaded machine, not a measurement.
ends_within $pid 30 || fail "the gate's Quit did not end the studio within 30 s"
[[ $status == 0 ]] || fail "the gate's Quit ended the studio with '$status'"
echo "terms gate on X11: Quit ended the studio with status 0 after $took s"
