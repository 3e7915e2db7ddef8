#!/usr/bin/env bash
# Figures of the uninstaller, measured on an installation in a temporary prefix:
#   its size (as built, and stripped as the package ships it);
#   the time from its start until dialog 105 is on an Xvfb screen (wall time, found by polling
#   every few milliseconds, and the uninstaller's own CPU time up to then);
#   the whole removal answered by WOBBLETO_UNINSTALL_YES=1 (wall, user and system time).
# Usage: bench/install/uninstaller_timing.sh <build-dir> [runs]   (medians of the runs)
set -u
build=$(cd "$1" && pwd)
runs=${2:-9}
work=$(mktemp -d /tmp/wobbleto-uninstall-bench-XXXXXX)
xvfb=
cleanup() { [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
export HOME=$work/home DBUS_SESSION_BUS_ADDRESS=disabled: NO_AT_BRIDGE=1
unset XDG_CONFIG_HOME XDG_DATA_HOME
prefix=$HOME/.local
folder=$prefix/share/vzt/Wobbleto_Alpha
tick=$(getconf CLK_TCK)

fresh_install() {
  rm -rf "$HOME" && mkdir -p "$HOME"
  cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "install failed"; exit 1; }
}
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

bin=$build/uninstaller/uninstaller
strip -o "$work/stripped" "$bin"
echo "uninstaller size: $(stat -c %s "$bin") bytes as built, $(stat -c %s "$work/stripped") stripped"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$work/display")

: >"$work/dialog_ms"; : >"$work/dialog_cpu_ms"
for _ in $(seq "$runs"); do
  fresh_install
  t0=$(date +%s%N)
  "$folder/uninstaller" 2>/dev/null &
  ui=$!
  until xdotool search --onlyvisible --name '^UnInstall Wobbleto_Alpha$' >/dev/null 2>&1; do sleep 0.002; done
  t1=$(date +%s%N)
  cpu=$(awk -v t="$tick" '{print ($14 + $15) * 1000 / t}' "/proc/$ui/stat")
  kill "$ui"; wait "$ui" 2>/dev/null
  echo $(( (t1 - t0) / 1000000 )) >>"$work/dialog_ms"
  echo "$cpu" >>"$work/dialog_cpu_ms"
done
echo "start to dialog 105: $(median <"$work/dialog_ms") ms wall, $(median <"$work/dialog_cpu_ms") ms CPU (median of $runs)"

: >"$work/removal"
for _ in $(seq "$runs"); do
  fresh_install
  TIMEFORMAT='%3R %3U %3S'
  { time WOBBLETO_UNINSTALL_YES=1 DISPLAY= "$folder/uninstaller" >/dev/null; } 2>"$work/one"
  [ -e "$folder" ] && { echo "removal left the folder"; exit 1; }
  cat "$work/one" >>"$work/removal"
done
echo "whole removal: $(awk '{print $1*1000}' "$work/removal" | median) ms wall, $(awk '{print $2*1000}' "$work/removal" | median) ms user, $(awk '{print $3*1000}' "$work/removal" | median) ms system (median of $runs; $(find "$build/media" -type f | wc -l) media files)"
