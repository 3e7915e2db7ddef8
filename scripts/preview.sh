#!/usr/bin/env bash
# Runs the toy on a private Xvfb with a compositor and takes a screenshot every few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
out=build/preview
mkdir -p "$out"
rm -f "$out"/*.png

display=:$(( 90 + RANDOM % 100 ))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
cleanup() {
  [ -n "${toy_pid:-}" ] && kill "$toy_pid" 2>/dev/null && wait "$toy_pid" 2>/dev/null || true
  [ -n "${comp_pid:-}" ] && kill "$comp_pid" 2>/dev/null || true
  [ -n "${tray_pid:-}" ] && kill "$tray_pid" 2>/dev/null || true
  [ -n "${backdrop_pid:-}" ] && kill "$backdrop_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=$display

# A backdrop so the cut-out edges show against something. It is a window of its own: a
# root background set by a program that then exits leaves the compositor without one, and
# it stops repainting where windows move away.
convert -size 1280x800 gradient:'#5b7fa6-#c9d6e3' "$out/backdrop.png" 2>/dev/null &&
  display -geometry +0+0 "$out/backdrop.png" 2>/dev/null &
backdrop_pid=$!
sleep 0.5
xcompmgr >/dev/null 2>&1 &
comp_pid=$!
# A notification area, so the tray icon and its menu show too.
trayer --edge bottom --align right --widthtype pixel --width 120 --height 28 >/dev/null 2>&1 &
tray_pid=$!

# Keep the preview's autostart entry out of the user's own configuration.
export XDG_CONFIG_HOME="$PWD/build/preview/config"
build/Wobbleto_Alpha &
toy_pid=$!
shots=$(( seconds / 2 ))
for i in $(seq -w 1 "$shots"); do
  sleep 2
  import -window root "$out/shot-$i.png" 2>/dev/null || true
done
kill -TERM "$toy_pid" 2>/dev/null || true
wait "$toy_pid" 2>/dev/null || true
toy_pid=
echo "Screenshots: $out"
