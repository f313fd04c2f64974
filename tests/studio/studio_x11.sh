#!/usr/bin/env bash
# The studio on a real X server (run under scripts/with-xvfb.sh) with openbox as window
# manager, on a scratch home:
#   studio_x11.sh <talven-studio> <studio-probe>
# - the real studio starts, its main window is found by its title, and it runs
#   with the soft open-file limit raised to the hard one (prlimit 256:4096);
# - Ctrl+E shows the export hub, a window titled "Export", and Ctrl+Shift+B
#   the batch export, a window titled "Batch Export";
# - closing it with no quit guard (no main view yet) ends it with status 0;
# - the probe (the same start-up, answering the guard from a file): the main
#   view opens a.tlv as the package, c.wav goes to the player, b.TLV is
#   dropped; a second start hands its files over and ends with 0;
# - the floating windows carry _NET_WM_STATE_ABOVE;
# - a close the guard refuses keeps the window mapped; an allowed one ends
#   the process with status 0.
# Every wait is bounded by time.
set -u
studio=$(realpath "$1")
probe=$(realpath "$2")
title='^talven Studio · Spatial Workstation$'

source "$(dirname "${BASH_SOURCE[0]}")/../support/x11_session.sh"
# No audio server: the studio plays into its null device.
export JACK_DEFAULT_SERVER=talven-no-server PULSE_SERVER=$scratch/runtime/no-pulse
mkdir -p "$scratch/docs" "$scratch/probe"
# A test machine never asks the maker's site for updates; the terms are
# accepted (the gate would wait for a click).
mkdir -p "$XDG_DATA_HOME/TALVEN" && echo '{"update_check": false, "terms": "1.0"}' >"$XDG_DATA_HOME/TALVEN/preferences.json"
cd "$scratch/docs"

fail() { echo "FAIL: $*" >&2; cat "$scratch"/*.err >&2 2>/dev/null; [[ -f $scratch/probe/log ]] && { echo "probe log:" >&2; cat "$scratch/probe/log" >&2; }; exit 1; }
mapped() { xwininfo -id "$1" | grep -q 'Map State: IsViewable'; }
window_of() { awk -v id="$1" '$1 == "window" && $2 == id { print $3 }' "$scratch/probe/log"; }

start_window_manager || fail "the window manager did not start within 30 s: $why"

# The real studio.
prlimit --nofile=256:4096 "$studio" 2>"$scratch/studio.err" &
pid=$!
until_ok 60 xdotool search --name "$title" || fail "no main window titled 'talven Studio · Spatial Workstation'"
soft=$(awk '/^Max open files/ { print $4 }' "/proc/$pid/limits")
[[ $soft == 4096 ]] || fail "soft open-file limit is $soft, not 4096"
[[ -f $XDG_DATA_HOME/applications/talven-studio.desktop ]] || fail "no desktop entry installed"
# The key is pressed again until the window shows: the main window may map before its menus take keys.
export_hub_shown() {
  xdotool windowactivate --sync "$(xdotool search --name "$title" | head -1)" key ctrl+e
  until_ok 2 bash -c "wmctrl -l | grep -q ' Export\$'"
}
until_ok 60 export_hub_shown || fail "Ctrl+E showed no window titled 'Export': $(wmctrl -l)"
batch_export_shown() {
  xdotool windowactivate --sync "$(xdotool search --name "$title" | head -1)" key ctrl+shift+b
  until_ok 2 bash -c "wmctrl -l | grep -q ' Batch Export\$'"
}
until_ok 30 batch_export_shown || fail "Ctrl+Shift+B showed no window titled 'Batch Export': $(wmctrl -l)"
wmctrl -c 'talven Studio · Spatial Workstation'
ends_within $pid 30 || fail "the studio was still running 30 s after its main window was closed"
[[ $status == 0 ]] || fail "closing the studio without a guard ended with '$status'"
echo "the studio ended $took s after its main window was closed"

# The probe: documents at launch, floating windows, the guard.
touch a.tlv b.TLV c.wav d.tlv e.wav
echo false >"$scratch/probe/guard"
TALVEN_PROBE_DIR=$scratch/probe TALVEN_PROBE_OPEN=objectMixer,mainMixer,talvenTransport \
  "$probe" a.tlv b.TLV c.wav 2>"$scratch/probe.err" &
pid=$!
until_ok 60 grep -q '^window talvenTransport ' "$scratch/probe/log" || fail "the probe did not open its windows"
until_ok 30 xdotool search --name "$title" || fail "the probe shows no main window"
grep -qx "opening" "$scratch/probe/log" || fail "a.tlv did not reach the main view's package open"
until_ok 30 grep -qx "player $scratch/docs/c.wav" "$scratch/probe/log" || fail "c.wav alone did not reach the player"
grep -q 'b.TLV' "$scratch/probe/log" && fail "the second package b.TLV was not dropped"

for id in objectMixer mainMixer talvenTransport; do
  window=$(window_of $id)
  until_ok 30 bash -c "xprop -id $window _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE" \
    || fail "$id is not above other windows: $(xprop -id "$window" _NET_WM_STATE)"
done

"$studio" d.tlv e.wav
[[ $? == 0 ]] || fail "a second start did not end with status 0"
until_ok 30 grep -qx "player $scratch/docs/e.wav" "$scratch/probe/log" || fail "the second start's files did not arrive"
grep -qx "url $scratch/docs/d.tlv" "$scratch/probe/log" || fail "the second start's package did not arrive"

main=$(window_of main)
wmctrl -c 'talven Studio · Spatial Workstation'
until_ok 30 grep -q '^asked' "$scratch/probe/log" || fail "closing the main window did not ask the guard"
sleep 1
kill -0 $pid 2>/dev/null || fail "the probe ended although the guard refused"
mapped "$main" || fail "the main window was unmapped although the guard refused"

echo true >"$scratch/probe/guard"
wmctrl -c 'talven Studio · Spatial Workstation'
ends_within $pid 30 || fail "the probe was still running 30 s after a close the guard allowed"
[[ $status == 0 ]] || fail "an allowed close ended with '$status'"
echo "the probe ended $took s after a close the guard allowed"
[[ $(grep -c '^asked' "$scratch/probe/log") == 2 ]] || fail "the guard was not asked once per close"
echo "studio on X11: all checks passed"
