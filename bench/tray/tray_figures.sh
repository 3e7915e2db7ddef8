#!/usr/bin/env bash
# tray_figures.sh PROGRAM: on an Xvfb of its own with trayer, measures
#  - the time from starting the program until its icon is docked in trayer (5 runs);
#  - the whole process's private dirty memory before and after the menu first shows;
#  - the main thread's wake-ups per second while idle (context switches of the thread that
#    runs the GTK loop, over 20 s), beside the character thread's for comparison.
set -u
program=$(readlink -f "$1")
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$work/display")
export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS
trayer --edge bottom --align right --widthtype pixel --width 120 --height 28 >/dev/null 2>&1 &
pids+=($!)
sleep 1

docked() { xwininfo -root -tree 2>/dev/null | grep -q '"Wobbleto_Tray"'; }
now_ms() { date +%s%3N; }

character_shown() { xwininfo -root -children 2>/dev/null | grep -q '"Vazadid_I"'; }
echo "start-up until the icon is docked, and until the character's window exists (ms):"
for run in 1 2 3 4 5; do
  start=$(now_ms)
  "$program" 2>/dev/null &
  p=$!
  until docked; do sleep 0.01; done
  icon=$(( $(now_ms) - start ))
  until character_shown; do sleep 0.01; done
  echo "  run $run: icon $icon, character $(( $(now_ms) - start ))"
  kill -TERM $p; wait $p
  while docked; do sleep 0.05; done
done

"$program" 2>/dev/null &
p=$!
pids+=($p)
until docked; do sleep 0.05; done
sleep 5   # past the fade-in and the first seconds
switches() { awk '/ctxt_switches/ {s += $2} END {print s}' "/proc/$p/task/$1/status"; }
private_dirty() { awk '/^Private_Dirty/ {print $2}' /proc/$p/smaps_rollup; }
echo "whole process, private dirty memory: $(private_dirty) kB idle"
geometry=$(xwininfo -root -tree | grep '"Wobbleto_Tray"' | awk '{print $NF}')
ix=$(echo "$geometry" | cut -d+ -f2); iy=$(echo "$geometry" | cut -d+ -f3)
xdotool mousemove $((ix + 8)) $((iy + 8)) click 3; sleep 1; xdotool key Escape; sleep 1
echo "  after the menu has been shown once: $(private_dirty) kB"

declare -A before
for t in $(ls /proc/$p/task); do before[$t]=$(switches $t); done
sleep 20
echo "wake-ups per second over 20 s idle, by thread:"
for t in $(ls /proc/$p/task); do
  [ -n "${before[$t]:-}" ] || continue
  after=$(switches $t)
  name=$(cat /proc/$p/task/$t/comm)
  [ "$t" = "$p" ] && name="$name (main thread, GTK loop)"
  awk -v a="$after" -v b="${before[$t]}" -v n="$name" 'BEGIN {printf "  %-40s %.2f\n", n, (a - b) / 20}'
done
