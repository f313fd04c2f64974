#!/usr/bin/env bash
# The Alt-held wheel over the timeline's lanes on a real X server (run under
# scripts/with-xvfb.sh), with the wheel buttons xdotool presses:
#   timeline_wheel_x11.sh <timeline-probe>
# - Alt + button 4 (a notch up) raises the lane height and leaves the zoom;
# - Alt + buttons 6 and 7 (sideways notches) change the zoom.
# Every wait is bounded by time.
set -u
probe=$(realpath "$1")
source "$(dirname "${BASH_SOURCE[0]}")/../support/x11_session.sh"

fail() { echo "FAIL: $*" >&2; cat "$scratch/out" "$scratch/err" >&2; exit 1; }
reports() { grep -c '^laneH' "$scratch/out"; }
reports_above() { (( $(reports) > $1 )); }
last() { grep '^laneH' "$scratch/out" | tail -1 | awk -v f="$1" '{ print (f == "laneH" ? $2 : $4) }'; }

"$probe" >"$scratch/out" 2>"$scratch/err" &
until_ok 60 grep -q '^at ' "$scratch/out" || fail "the probe shows no timeline"
read -r _ x y < <(grep '^at ' "$scratch/out")
xdotool mousemove "$x" "$y"
sleep 0.3

xdotool keydown alt click 4 keyup alt
until_ok 10 reports_above 0 || fail "Alt + button 4 changed nothing"
sleep 0.3
[[ $(reports) == 1 ]] || fail "Alt + button 4 changed more than the lane height"
awk -v h="$(last laneH)" 'BEGIN { exit !(h > 48.6 && h < 48.7) }' || fail "lane height $(last laneH), not 44 × e^0.1"
[[ $(last pps) == 20.0000 ]] || fail "the zoom moved to $(last pps)"

xdotool keydown alt click 7 keyup alt
until_ok 10 reports_above 1 || fail "Alt + button 7 changed nothing"
zoom7=$(last pps)
[[ $zoom7 != 20.0000 ]] || fail "Alt + button 7 left the zoom"
xdotool keydown alt click 6 keyup alt
until_ok 10 reports_above 2 || fail "Alt + button 6 changed nothing"
[[ $(last pps) != "$zoom7" ]] || fail "Alt + button 6 left the zoom"
awk -v h="$(last laneH)" 'BEGIN { exit !(h > 48.6 && h < 48.7) }' || fail "the sideways notches moved the lane height"
echo "timeline wheel on X11: ok"
