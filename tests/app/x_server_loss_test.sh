#!/usr/bin/env bash
# The X server goes away under a running program (the user logs out), ten times over: each
# time the program is gone within 2 s with code 0, and a new server on the same display
# number gets a running toy, so the lost session left no process holding the lock.
set -u
program=$1
media=$2
rounds=${3:-10}
work=$(mktemp -d)
toy=
. "$(dirname "$0")/../support/x_session.sh"
cleanup() {
  [ -n "$toy" ] && kill "$toy" 2>/dev/null
  xs_cleanup
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config WOBBLETO_HOME=$media
mkdir -m 700 "$XDG_RUNTIME_DIR"

# A display number far above the ones that servers picking the lowest free number take, so
# that no other test's server slips in between our servers on the same number.
for n in $(shuf -i 600-999 -n 40); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
  display=":$n"
  xs_start_xvfb_at "$display" && break
  display=
done
[ -n "$display" ] || fail "no Xvfb"

# Starts the toy and waits for its character window (slow under the sanitizers).
start_toy() {
  DISPLAY=$display "$program" >"$work/out" 2>&1 &
  toy=$!
  xs_wait_window "$display" '^Wobbleto$' "$toy" 90
  case $? in
    2) fail "round $1: the toy did not start: $(cat "$work/out")" ;;
    1) fail "round $1: no character window on $display: $(cat "$work/out")" ;;
  esac
}

now_ms() { date +%s%3N; }
# Alive and not a zombie waiting to be reaped.
# (Read once: bash reaps its children by itself, so the file may go between two reads.)
running() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  [[ $stat != *") Z "* ]]
}

for round in $(seq "$rounds"); do
  start_toy "$round"
  # Somewhere in a frame: the cursor query, the present, the event poll.
  sleep "0.$((RANDOM % 10))"
  kill -TERM "$xs_last_xvfb"
  # Counted from the server's end: Xvfb itself takes a while to go on a busy machine.
  killed=$(now_ms)
  gone=
  while running "$toy"; do
    [ -z "$gone" ] && ! running "$xs_last_xvfb" && gone=$(now_ms)
    [ -n "$gone" ] && [ $(($(now_ms) - gone)) -ge 2000 ] && break
    [ $(($(now_ms) - killed)) -ge 10000 ] && break
    sleep 0.02
  done
  [ -z "$gone" ] && ! running "$xs_last_xvfb" && gone=$(now_ms)
  running "$toy" && {
    kill -KILL "$toy"
    fail "round $round: still running 2 s after the server went: $(cat "$work/out")"
  }
  wait "$toy"
  rc=$?
  toy=
  [ "$rc" -eq 0 ] || fail "round $round: exit code $rc: $(cat "$work/out")"
  grep -q 'the connection to the X server was lost' "$work/out" || fail "round $round: no line about the lost server: $(cat "$work/out")"
  grep -Eq 'AddressSanitizer|runtime error' "$work/out" && fail "round $round: $(cat "$work/out")"
  echo "round $round: ended $(($(now_ms) - ${gone:-$killed})) ms after the server went ($(($(now_ms) - killed)) ms after the kill)"
  wait "$xs_last_xvfb" 2>/dev/null
  xs_start_xvfb_at "$display" || fail "no new server on $display"
done

# The last new server gets a toy too, which SIGTERM ends with 0.
start_toy last
xs_term "$toy"
rc=$?
toy=
[ "$rc" -eq 0 ] || fail "the toy on the last server ended with $rc: $(cat "$work/out")"
echo "$rounds rounds passed"
