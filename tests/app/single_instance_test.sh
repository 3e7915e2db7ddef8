#!/usr/bin/env bash
# Two real processes on one Xvfb display: the second exits at once with code 0 and writes
# nothing. A copy on another display runs. SIGTERM ends each cleanly with code 0.
set -u
program=$1
work=$(mktemp -d)
pids=()
. "$(dirname "$0")/../support/x_session.sh"
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  xs_cleanup
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

xs_start_xvfb d1 || fail "no Xvfb"
xs_start_xvfb d2 || fail "no second Xvfb"
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"

XDG_CONFIG_HOME=$work/first DISPLAY=$d1 "$program" >"$work/first.out" 2>&1 &
first=$!; pids+=($first)
sleep 1
kill -0 "$first" 2>/dev/null || fail "first copy did not stay up: $(cat "$work/first.out")"

XDG_CONFIG_HOME=$work/second DISPLAY=$d1 timeout 10 "$program" >"$work/second.out" 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "second copy exited with $rc"
[ -s "$work/second.out" ] && fail "second copy printed: $(cat "$work/second.out")"
[ -e "$work/second" ] && fail "second copy wrote its configuration"

XDG_CONFIG_HOME=$work/third DISPLAY=$d2 "$program" >"$work/third.out" 2>&1 &
third=$!; pids+=($third)
sleep 1
kill -0 "$third" 2>/dev/null || fail "copy on another display did not run: $(cat "$work/third.out")"
# Start-up loads the character before it registers the autostart entry: give it time.
for _ in $(seq 100); do
  [ -f "$work/third/autostart/Wobbleto.desktop" ] && break
  sleep 0.1
done
[ -f "$work/third/autostart/Wobbleto.desktop" ] || fail "no autostart entry"

for p in $first $third; do
  xs_term "$p"; rc=$?
  [ "$rc" -eq 0 ] || fail "SIGTERM gave exit code $rc"
done
echo "1 passed, 0 failed"
