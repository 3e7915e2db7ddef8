#!/usr/bin/env bash
# The whole program on its own Xvfb with OpenAL Soft's null device: after the appearance
# sound, samples every thread's processor time from /proc/PID/task/TID/stat over a window
# (default 30 s) while the character walks and nothing is touched, and prints it per thread.
#   bench/sound/program_mixer_cpu.sh build/Wobbleto_Alpha [seconds]
set -u
program=$(realpath "$1")
seconds=${2:-30}
work=$(mktemp -d)
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 3>"$work/display" &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(head -c 16 "$work/display" | tr -dc 0-9)"

XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=$work/config DISPLAY=$display ALSOFT_DRIVERS=null \
  "$program" >"$work/out" 2>&1 &
app=$!
sleep 5
ticks() {  # tid name ticks, for every live thread
  for stat in /proc/"$app"/task/*/stat; do
    tid=${stat%/stat}; tid=${tid##*/}
    line=$(cat "$stat" 2>/dev/null) || continue
    name=${line#*(}; name=${name%%)*}
    rest=${line##*) }
    set -- $rest
    echo "$tid $name $(( ${12} + ${13} ))"
  done
}
ticks >"$work/before"
sleep "$seconds"
ticks >"$work/after"
hz=$(getconf CLK_TCK)
echo "threads of the program over $seconds s (clock ticks of 1/$hz s; % of one core):"
join <(sort "$work/before") <(sort "$work/after") | awk -v s="$seconds" -v hz="$hz" \
  '{ d = $5 - $3; printf "  %-8s %-16s %5d ticks  %.3f %%\n", $1, $2, d, 100 * d / hz / s }'
echo "threads that came or went during the window:"
diff <(cut -d' ' -f1,2 "$work/before" | sort) <(cut -d' ' -f1,2 "$work/after" | sort) | grep '^[<>]' || echo "  none"
