# Sourced by the tests that drive a program on a real X server (under
# scripts/with-xvfb.sh): a scratch home with its XDG folders, removed at exit together
# with every job the test left running, the xcb platform, and bounded waits
# that let the test say what it waited for when the time is up.
scratch=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$scratch"' EXIT
export HOME=$scratch XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache
export XDG_RUNTIME_DIR=$scratch/runtime TMPDIR=$scratch/tmp QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"

# until_ok <seconds> <command…>: true once the command succeeds, false when the time is up.
until_ok() {
  local limit=$(( $(date +%s) + $1 )); shift
  until "$@" >/dev/null 2>&1; do
    (( $(date +%s) >= limit )) && return 1
    sleep 0.1
  done
}

# hold_jack_server <seconds>: takes the JACK test server that scripts/test.sh
# starts for these scripts ($TALVEN_JACK_X11_SERVER) for the rest of the
# script, by a lock file of the kind the device tests take for their servers
# (tests/support/jack_test_server.h), so that a second script run beside ctest
# waits for it, and makes it the default server; false when it stayed taken
# that long.
hold_jack_server() {
  local name=${TALVEN_JACK_X11_SERVER:-}
  [[ -n $name ]] || return 1
  exec {jack_lock}>"/dev/shm/$name.talven-test-lock"
  if flock -w "$1" "$jack_lock"; then
    export JACK_DEFAULT_SERVER=$name
    return 0
  fi
  exec {jack_lock}>&-
  return 1
}

# start_window_manager: starts openbox and waits until it manages the display;
# an openbox that ends before it does (seen once on a heavily loaded machine)
# is started once more. False after that, with why saying whether openbox
# still ran, what it said, and whether the X server answered.
start_window_manager() {
  local wm try
  for try in 1 2; do
    openbox >/dev/null 2>"$scratch/openbox.err" &
    wm=$!
    until_ok 30 window_manager_settled "$wm"
    wmctrl -m >/dev/null 2>&1 && return 0
    kill -0 "$wm" 2>/dev/null && break
  done
  why="openbox $(kill -0 "$wm" 2>/dev/null && echo 'still running' || echo 'had ended')"
  why+=" ($(head -c 300 "$scratch/openbox.err" | tr '\n' ' ')),"
  why+=" the X server on $DISPLAY $(xdpyinfo >/dev/null 2>&1 && echo answered || echo 'did not answer')"
  return 1
}

# window_manager_settled <pid>: the window manager manages the display, or has ended.
window_manager_settled() {
  wmctrl -m || ! kill -0 "$1"
}

# ends_within <pid> <seconds>: waits for a process the script started and sets
# status to its exit status and took to the seconds it took; false when it was
# still running when the time was up (it is then killed).
ends_within() {
  local marker=$scratch/still-running.$1 start=$EPOCHREALTIME watchdog
  # The watchdog's sleep ends with it and holds none of the script's output
  # open: a sleep left behind would keep the test running until it ran out.
  (
    trap 'kill "$sleeper" 2>/dev/null; exit' TERM
    sleep "$2" &
    sleeper=$!
    wait "$sleeper"
    kill -0 "$1" 2>/dev/null && touch "$marker" && kill "$1"
  ) >/dev/null 2>&1 &
  watchdog=$!
  wait "$1"
  status=$?
  took=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
  kill "$watchdog" 2>/dev/null
  [[ ! -e $marker ]]
}

# probe_click <text>: a real click on the centre of the button of that text (or
# accessible name) that the studio probe ($TALVEN_PROBE_DIR) finds shown; false
# when none showed within 30 s. The probe tells the button's place in its
# window, which the X server turns into a place on the screen at the moment of
# the click: a place on the screen that the studio worked out itself can still
# be where a busy studio last knew its window, before the window manager had
# put it where it stays.
probe_click() {
  local window x y
  rm -f "$TALVEN_PROBE_DIR/found"
  echo "$1" >"$TALVEN_PROBE_DIR/find"
  until_ok 30 test -s "$TALVEN_PROBE_DIR/found" || return 1
  read -r window x y <"$TALVEN_PROBE_DIR/found"
  xdotool mousemove --sync --window "$window" "$x" "$y" click 1
}
