#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb) and returns its status:
#   scripts/with-xvfb.sh [--screen 1280x1024x24] command args…
# The server picks a free display itself (-displayfd) and holds it from the
# moment it answers, so two runs that start together never share a display
# (xvfb-run -a guesses the first display without a lock file, which two
# starting together can both guess). Clients need the cookie in XAUTHORITY.
set -uo pipefail
screen=1280x1024x24
if [[ ${1:-} == --screen ]]; then
  screen=$2
  shift 2
fi
dir=$(mktemp -d)
server=
trap '[[ -n $server ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null; rm -rf "$dir"' EXIT

# The server loads every cookie of its file whatever display the entry names;
# the clients' entry for the display it chose is added once it is known.
export XAUTHORITY=$dir/Xauthority
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
touch "$XAUTHORITY"
xauth -q -f "$XAUTHORITY" add :0 MIT-MAGIC-COOKIE-1 "$cookie" || exit 1
Xvfb -displayfd 3 -auth "$XAUTHORITY" -nolisten tcp -screen 0 "$screen" 3>"$dir/display" 2>"$dir/xvfb.log" &
server=$!
for _ in $(seq 300); do
  [[ -s $dir/display ]] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
number=$(tr -dc 0-9 <"$dir/display")
if [[ -z $number ]]; then
  echo "Xvfb did not start within 30 s:" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi
xauth -q -f "$XAUTHORITY" add ":$number" MIT-MAGIC-COOKIE-1 "$cookie" || exit 1
export DISPLAY=":$number"
"$@"
