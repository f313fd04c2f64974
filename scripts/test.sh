#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with ctest.
#   scripts/test.sh                 all tests
#   scripts/test.sh core mixer      only the tests of these folders
#   SANITIZE=address|thread scripts/test.sh mixer
#   scripts/test.sh 'project:^Suite\.' core   of project only the tests whose names match
#   scripts/test.sh syscheck-slow   a folder's slow-labelled tests
#   scripts/test.sh --build-only …  builds what the same arguments would test
# The folders' test programs are built in one go and their tests run in one
# ctest run, so that the cores stay busy across folders.
# A JACK server of our own on the dummy driver serves the device tests; it is
# stopped at the end whatever happens. Views run offscreen; the OpenGL tests
# (labelled <folder>-gl) run on a private X server (Xvfb, Mesa's llvmpipe).
# Each phase prints its wall time when it ends, and the last lines sum them up,
# so that a slow step shows in every log.
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"

build_only=
if [[ ${1-} == --build-only ]]; then
  build_only=1
  shift
fi
sanitize=${SANITIZE:-}
build="build/test${sanitize:+-$sanitize}"
phases=()
# timed <phase> <command…>: runs the command, prints how long it took and keeps
# the figure for the summary; returns the command's status.
timed() {
  local phase=$1 start=$EPOCHREALTIME status seconds
  shift
  "$@"
  status=$?
  seconds=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
  phases+=("$(printf '%-16s %7s s' "$phase" "$seconds")")
  echo "== phase ${phase}${sanitize:+ ($sanitize)}: $seconds s"
  return $status
}
summary() {
  echo "== phases${sanitize:+ ($sanitize)}, load average at the end $(cut -d' ' -f1-3 /proc/loadavg):"
  printf '   %s\n' "${phases[@]}"
}

timed install bash scripts/install-deps.sh || { echo "install-deps failed" >&2; summary; exit 1; }
source scripts/build-env.sh

# CMake's own report is long; the phase line of the timing must still show.
configure() {
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTALVEN_SANITIZE="$sanitize" -DTALVEN_BUILD_BENCH="$([[ -z $sanitize ]] && echo ON || echo OFF)" >/dev/null
}
timed configure configure || { summary; exit 1; }

# Each argument is a folder's label, with ":<regex>" to keep only the folder's
# tests whose names match.
targets=()
for arg in "$@"; do
  target="test_${arg%%:*}"
  target=${target%-slow}
  [[ " ${targets[*]-} " == *" $target "* ]] || targets+=("$target")
done
# The build runs each test program once to list its cases: it runs as the
# tests will.
export QT_QPA_PLATFORM=offscreen
case "$sanitize" in
  address) export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ;;
  thread) export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$top/scripts/tsan.supp" ;;
esac

timed build cmake --build "$build" ${targets[@]+--target "${targets[@]}"} || { summary; exit 1; }
if [[ -n $build_only ]]; then
  summary
  exit 0
fi

# JACK keeps at most eight servers in its shared registry and frees the slot of
# a server that was killed (not stopped) only when one of the same name starts
# again. Runs that ended by SIGKILL leave such slots behind under their one-off
# names, until our own private servers find the registry full. While no JACK
# server runs on the machine, nothing in the registry is alive: drop it with the
# servers' leftover files, as a reboot would; the next server makes a new one.
if ! pgrep -x 'jackd|jackdbus' >/dev/null; then
  rm -f /dev/shm/jack-shm-registry /dev/shm/jack-"$(id -u)"-* /dev/shm/jack_sem."$(id -u)"_* \
        /dev/shm/jack_db-"$(id -u)" 2>/dev/null
  rm -rf /dev/shm/jack_*_"$(id -u)"_* 2>/dev/null
fi
# The JACK test servers: private names, so that a desktop's own server is never
# touched. A test that talks to JACK takes one server for itself
# (tests/support/jack_test_server.h); three let three such tests run at once.
# The tests on a real X server, which ctest runs one at a time, have a fourth
# to themselves: at a run's start ctest starts the longest tests together, most
# of them on JACK, and on a loaded machine the three servers' queue can then
# last longer than a script may wait before its own work.
# (JACK's registry holds eight servers: three more are left for the tests that
# start a private one while holding one of the three.)
export JACK_NO_AUDIO_RESERVATION=1
# Outside those tests no program finds a server (the name of test_main.cpp).
export JACK_DEFAULT_SERVER=talven-test-no-server
jack_servers=()
jack_pids=()
for n in 1 2 3 x11; do
  jack_servers+=("talven-test-$$-$n")
  jackd --no-realtime -n "talven-test-$$-$n" -d dummy -r 48000 -p 512 -C 2 -P 16 >"$top/$build/jackd-$n.log" 2>&1 &
  jack_pids+=($!)
done
export TALVEN_JACK_SERVERS="${jack_servers[*]:0:3}" TALVEN_JACK_X11_SERVER="${jack_servers[3]}"
trap 'kill "${jack_pids[@]}" 2>/dev/null; wait "${jack_pids[@]}" 2>/dev/null
      for name in "${jack_servers[@]}"; do rm -f "/dev/shm/$name.talven-test-lock"; done' EXIT
# A loaded machine can take a while to bring a server up.
for n in 1 2 3 x11; do
  for _ in $(seq 300); do
    jack_lsp -s "talven-test-$$-$n" >/dev/null 2>&1 && break
    sleep 0.1
  done
  if ! jack_lsp -s "talven-test-$$-$n" >/dev/null 2>&1; then
    echo "JACK test server $n did not start:" >&2
    cat "$top/$build/jackd-$n.log" >&2
    exit 1
  fi
done

# choose <label suffix> <arguments…>: sets `picked` to the ctest arguments that
# pick the chosen tests whose labels end in the suffix ("" or "-gl"): every
# one, the folders' labels, or, where a folder keeps only some of its tests,
# those tests by number. (Numbers are never combined with a label filter:
# ctest then counts them within the filtered list and picks other tests.)
choose() {
  local suffix=$1 arg labels=() selective=
  shift
  picked=()
  if [[ $# -eq 0 ]]; then
    picked=(-L "${suffix}\$")
    [[ -z $suffix ]] && picked=(-LE '-gl$')
    return
  fi
  for arg in "$@"; do
    labels+=("${arg%%:*}")
    [[ $arg == *:* ]] && selective=1
  done
  if [[ -z $selective ]]; then
    picked=(-L "^($(IFS='|'; echo "${labels[*]}"))${suffix}\$")
    return
  fi
  local numbers=() names
  for arg in "$@"; do
    names=()
    [[ $arg == *:* ]] && names=(-R "${arg#*:}")
    numbers+=($(ctest --test-dir "$build" -N -L "^${arg%%:*}${suffix}\$" ${names[@]+"${names[@]}"} |
                sed -n 's/^ *Test *#\([0-9]*\):.*/\1/p'))
  done
  # Test number 0 does not exist: with no match, ctest runs nothing.
  picked=(-I "0,0,0,$(IFS=,; echo "${numbers[*]:-0}")")
}

# A test that hangs is stopped after this long (the tests that need more name
# their own limit): ctest's default of 1,500 s would eat a CI run's budget.
limit=$([[ -n $sanitize ]] && echo 900 || echo 300)
choose "" "$@"
timed tests ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout "$limit" "${picked[@]}"
status=$?
# The OpenGL pass runs only where the chosen folders have OpenGL tests, so that
# the run ends on a summary of tests that ran (and then the phase times).
# (The list is read whole first: grep -q leaving early would break ctest's pipe,
# and under pipefail that would skip the pass.)
choose -gl "$@"
gl_tests=$(ctest --test-dir "$build" -N "${picked[@]}")
if grep -q '^ *Test *#' <<<"$gl_tests"; then
  timed "OpenGL tests" bash "$top/scripts/with-xvfb.sh" env QT_QPA_PLATFORM=xcb \
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout "$limit" "${picked[@]}" || status=1
fi
summary
exit $status
