#!/usr/bin/env bash
# The whole program as a user runs it: a private Xvfb (1280x1024) with xcompmgr, trayer (the
# tray the toy's icon docks in), the toy and xpenguins side by side. After a warm-up it
# measures, per process, the CPU time as a share of one core, RSS, PSS and private dirty
# memory, the frames the toy presents a second and the time from exec to its first presented
# frame, cold (empty shader cache) and warm, and the toy's memory once more after the warm
# start. Prints the medians of the repeats and each one.
#
#   bench/whole_program/whole_program.sh [-t SECONDS] [-w WARMUP] [-r REPEATS] [-B BASELINE]
#                                        [-b BUILD_DIR] [-p PROGRAM]
#
# CPU comes from the kernel's accounting (/proc/PID/stat, all threads), so it holds on a busy
# machine; the frame rate does not: read the load average printed with it.
set -euo pipefail
cd "$(dirname "$0")/../.."
. bench/whole_program/desktop_session.sh

seconds=30 warmup=10 repeats=3 baseline=10 build=build program=
while getopts "t:w:r:B:b:p:h" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    w) warmup=$OPTARG ;;
    r) repeats=$OPTARG ;;
    B) baseline=$OPTARG ;;
    b) build=$OPTARG ;;
    p) program=$OPTARG ;;
    *) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
program=${program:-$build/Wobbleto_Alpha}
watcher=$build/bench_frame_watch
for f in "$program" "$watcher"; do
  [ -x "$f" ] || { echo "missing $f: build it first (cmake --build $build --target Wobbleto_Alpha bench_frame_watch)" >&2; exit 1; }
done
for tool in Xvfb xcompmgr xpenguins trayer; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/debian-packages.txt)" >&2; exit 1; }
done
program=$(realpath "$program")
tick=$(getconf CLK_TCK)
results=$(mktemp)
pids=()

cleanup() {
  end_processes
  [ -n "${work:-}" ] && rm -rf "$work"
}
trap 'cleanup; rm -f "$results"' EXIT

# utime + stime of every thread, live and ended, in clock ticks.
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
now() { echo "$EPOCHREALTIME"; }
# RSS, PSS and private dirty in MB.
memory() { awk '/^Rss:/ {r=$2} /^Pss:/ {p=$2} /^Private_Dirty:/ {d=$2} END {printf "%.1f %.1f %.1f", r/1024, p/1024, d/1024}' "/proc/$1/smaps_rollup"; }
record() { echo "$*" >>"$results"; }

# Starts the watcher and then the toy; sets toy and watch_out, and first_at to the exec time.
start_toy() {
  watch_out=$work/watch.$1
  "$watcher" Wobbleto "$work/toy.pid.$1" >"$watch_out" 2>/dev/null &
  watch=$!
  pids+=("$watch")
  for _ in $(seq 100); do grep -qs ready "$watch_out" && break; sleep 0.05; done
  exec_at=$(now)
  exec_with_toy_env MESA_SHADER_CACHE_DIR="$work/mesa" "$program" >"$work/toy.$1.log" 2>&1 &
  toy=$!
  pids+=("$toy")
  echo "$toy" >"$work/toy.pid.$1"
}

first_frame_ms() {
  local at
  for _ in $(seq 100); do
    at=$(awk '/^first_frame_at/ {print $2}' "$watch_out")
    [ -n "$at" ] && break
    sleep 0.05
  done
  # With the processor time the toy had used by then, read by the watcher as the frame came:
  # the wall time depends on the machine's load.
  local used
  used=$(awk '/^first_frame_cpu_ms/ {print $2}' "$watch_out")
  [ -n "$used" ] && [ "$used" -ge 0 ] || used=nan
  [ -n "$at" ] && awk -v a="$at" -v e="$exec_at" -v u="$used" 'BEGIN {printf "%.0f/%s", (a - e) * 1000, u}' || echo nan/nan
}

mark() {
  local n before
  before=$(grep -c '^mark' "$watch_out" || true)
  kill -USR1 "$watch"
  for _ in $(seq 100); do
    n=$(grep -c '^mark' "$watch_out" || true)
    [ "$n" -gt "$before" ] && break
    sleep 0.02
  done
  grep '^mark' "$watch_out" | tail -1 | awk '{print $2, $3}'
}

stop_toy() {
  kill -TERM "$toy" 2>/dev/null || true
  wait "$toy" 2>/dev/null || true
  kill -TERM "$watch" 2>/dev/null || true
  wait "$watch" 2>/dev/null || true
}

for r in $(seq 1 "$repeats"); do
  work=$(mktemp -d)
  mkdir -m 700 "$work/run"
  start_desktop
  xvfb=$desktop_xvfb comp=$desktop_compositor tray=$desktop_tray
  xpenguins -q >/dev/null 2>&1 &
  peng=$!
  pids+=("$peng")
  sleep 2

  # The X server and compositor with xpenguins alone.
  x0=$(cpu_ticks "$xvfb") c0=$(cpu_ticks "$comp") t0=$(now)
  sleep "$baseline"
  x1=$(cpu_ticks "$xvfb") c1=$(cpu_ticks "$comp") t1=$(now)
  base=$(awk -v a=$((x1 - x0 + c1 - c0)) -v t0="$t0" -v t1="$t1" -v k="$tick" 'BEGIN {printf "%.2f", a / k / (t1 - t0) * 100}')

  load_before=$(cut -d' ' -f1 /proc/loadavg)
  start_toy cold
  cold=$(first_frame_ms)
  sleep "$warmup"
  declare -A start=()
  for p in toy peng xvfb comp tray; do start[$p]=$(cpu_ticks "${!p}"); done
  read -r m0 f0 <<<"$(mark)"
  sleep "$seconds"
  declare -A end=()
  for p in toy peng xvfb comp tray; do end[$p]=$(cpu_ticks "${!p}"); done
  read -r m1 f1 <<<"$(mark)"
  load_after=$(cut -d' ' -f1 /proc/loadavg)
  fps=$(awk -v f=$((f1 - f0)) -v a="$m0" -v b="$m1" 'BEGIN {printf "%.1f", f / (b - a)}')
  for p in toy peng xvfb comp tray; do
    cpu=$(awk -v d=$((end[$p] - start[$p])) -v a="$m0" -v b="$m1" -v k="$tick" 'BEGIN {printf "%.2f", d / k / (b - a) * 100}')
    record "$r $p $cpu $(memory "${!p}")"
  done
  if ! kill -0 "$toy" 2>/dev/null; then echo "the toy ended early; its output:" >&2; cat "$work/toy.cold.log" >&2; fi
  stop_toy
  start_toy warm
  warm=$(first_frame_ms)
  # Memory as a user's every later start has it: the shader cache is warm by now.
  sleep 5
  record "$r warmtoy 0 $(memory "$toy")"
  stop_toy
  record "$r extra $fps $cold $warm $base $load_before $load_after"
  cleanup
done

# One table: the median of the repeats, then every repeat.
awk -v seconds="$seconds" -v warmup="$warmup" -v repeats="$repeats" -v base_s="$baseline" -v program="$program" '
function median(list,    n, a, i, j, t) {
  n = split(list, a, " ")
  for (i = 2; i <= n; i++) { t = a[i] + 0; for (j = i - 1; j >= 1 && a[j] + 0 > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
  return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
function add(key, v) { all[key] = all[key] (all[key] == "" ? "" : " ") v }
$2 == "extra" {
  add("fps", $3); split($4, c, "/"); split($5, w, "/")
  add("cold", c[1]); add("coldcpu", c[2]); add("warm", w[1]); add("warmcpu", w[2])
  add("base", $6); add("load", $7 "-" $8); next
}
{ add($2 " cpu", $3); add($2 " rss", $4); add($2 " pss", $5); add($2 " dirty", $6) }
END {
  name["toy"] = "Wobbleto_Alpha"; name["peng"] = "xpenguins"; name["xvfb"] = "Xvfb (X server)"; name["comp"] = "xcompmgr"; name["tray"] = "trayer"
  printf "%s\n", program
  printf "Xvfb 1280x1024x24 + xcompmgr + trayer + the toy + xpenguins; %d s measured after %d s warm-up; %d repeats; load average %s\n\n", seconds, warmup, repeats, all["load"]
  printf "%-22s %9s %8s %8s %12s   %s\n", "median of repeats", "CPU %", "RSS MB", "PSS MB", "priv.dirty MB", "CPU % each repeat"
  split("toy peng xvfb comp tray", order, " ")
  for (i = 1; i <= 5; i++) {
    p = order[i]
    printf "%-22s %9.2f %8.1f %8.1f %12.1f   %s\n", name[p], median(all[p " cpu"]), median(all[p " rss"]), median(all[p " pss"]), median(all[p " dirty"]), all[p " cpu"]
  }
  printf "%-22s %9s %8.1f %8.1f %12.1f   (private dirty each repeat: %s; 5 s after a start with a warm shader cache)\n", "  the same, warm start", "", median(all["warmtoy rss"]), median(all["warmtoy pss"]), median(all["warmtoy dirty"]), all["warmtoy dirty"]
  split(all["xvfb cpu"], xs, " "); split(all["comp cpu"], cs, " ")
  for (i = 1; i <= repeats; i++) add("xc", sprintf("%.2f", xs[i] + cs[i]))
  printf "%-22s %9.2f   (%s)\n", "X server + compositor", median(all["xc"]), all["xc"]
  printf "%-22s %9.2f   (%s; %d s before the toy started)\n", "  with xpenguins alone", median(all["base"]), all["base"], base_s
  printf "%-22s %9.1f   (%s)\n", "toy frames a second", median(all["fps"]), all["fps"]
  split(all["toy cpu"], ts, " "); split(all["fps"], fs, " ")
  for (i = 1; i <= repeats; i++) add("ms", fs[i] > 0 ? sprintf("%.2f", ts[i] * 10 / fs[i]) : "nan")
  printf "%-22s %9.2f   (%s)\n", "toy CPU ms a frame", median(all["ms"]), all["ms"]
  printf "%-22s %9.0f   (%s)\n", "first frame ms, cold", median(all["cold"]), all["cold"]
  printf "%-22s %9.0f   (%s; CPU ms of the toy when the frame came)\n", "  CPU ms by then", median(all["coldcpu"]), all["coldcpu"]
  printf "%-22s %9.0f   (%s)\n", "first frame ms, warm", median(all["warm"]), all["warm"]
  printf "%-22s %9.0f   (%s)\n", "  CPU ms by then", median(all["warmcpu"]), all["warmcpu"]
}' "$results"
