#!/usr/bin/env bash
# Where the toy's memory is: on a private Xvfb (1280x1024) with xcompmgr and trayer it starts
# the toy, lets start-up settle and prints RSS, PSS and private dirty memory of the whole
# process (smaps_rollup), then private dirty by kind of mapping: the main heap, malloc's
# other arenas, thread stacks, other anonymous memory, and each file's writable data
# and relocated data.
#
#   bench/whole_program/memory_map.sh [-b BUILD_DIR] [-p PROGRAM] [-s SETTLE] [-r REPEATS]
#                                     [-k] [-x COMMAND] [NAME=VALUE ...]
#
# NAME=VALUE pairs go into the toy's environment, e.g. ALSOFT_DRIVERS=none (no sound device:
# the player stays silent and starts no mixer) or GDK_BACKEND=none (GTK cannot open the
# display: no tray). -k keeps each run's smaps copy and prints where it is. -x runs COMMAND
# (through bash, with TOY_PID set) once start-up has settled, before the figures are taken.
set -euo pipefail
cd "$(dirname "$0")/../.."
. bench/whole_program/desktop_session.sh

settle=15 repeats=1 build=build program= keep=0 hook=
while getopts "b:p:s:r:x:kh" opt; do
  case $opt in
    b) build=$OPTARG ;;
    p) program=$OPTARG ;;
    s) settle=$OPTARG ;;
    r) repeats=$OPTARG ;;
    k) keep=1 ;;
    x) hook=$OPTARG ;;
    *) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
program=$(realpath "${program:-$build/Wobbleto_Alpha}")
[ -x "$program" ] || { echo "missing $program" >&2; exit 1; }
for tool in Xvfb xcompmgr trayer; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/debian-packages.txt)" >&2; exit 1; }
done

pids=()
cleanup() {
  end_processes
  [ -n "${work:-}" ] && [ "$keep" = 0 ] && rm -rf "$work"
  return 0
}
trap cleanup EXIT

# Private dirty kB by kind, from one smaps copy. Thread stacks are glibc's: an 8 MB (or the
# program's chosen size) read-write mapping right above a one-page guard; malloc's arenas are
# 64 MB reservations, a read-write part followed by an inaccessible rest.
breakdown() {
  awk '
  function aligned64(hex,    n) {
    n = length(hex)
    return n > 7 && substr(hex, n - 5) == "000000" && substr(hex, n - 6, 1) ~ /[048c]/
  }
  function flush() {
    if (start == "") return
    kind = ""
    if (name == "[heap]") kind = "main heap (brk)"
    else if (name == "[stack]") kind = "main thread stack"
    else if (name ~ /^\[/) kind = name
    else if (name == "") {
      if (perms == "---p") { kind = "anonymous, inaccessible" }
      else if (prev_perms == "---p" && prev_name == "" && prev_end == start && prev_size <= 64) kind = "thread stacks"
      else kind = "anonymous (arenas, mmap blocks, driver)"
    } else {
      n = name; sub(/^.*\//, "", n)
      kind = n (perms ~ /w/ ? " (writable data)" : pd > 0 ? " (relocated, read-only since)" : " (other)")
    }
    # An arena: read-write part then the inaccessible rest of its 64 MB, 64 MB aligned.
    if (name == "" && perms ~ /^rw/ && aligned64(start)) kind = "malloc arenas (non-main)"
    dirty[kind] += pd
    rss[kind] += r
    prev_perms = perms; prev_name = name; prev_end = end; prev_size = size
  }
  /^[0-9a-f]+-[0-9a-f]+ / {
    flush()
    split($1, a, "-"); start = a[1]; end = a[2]; perms = $2
    name = ""; for (i = 6; i <= NF; i++) name = name (i > 6 ? " " : "") $i
    pd = 0; r = 0; size = 0; next
  }
  /^Size:/ { size = $2 }
  /^Rss:/ { r = $2 }
  /^Private_Dirty:/ { pd = $2 }
  END {
    flush()
    for (k in dirty) if (dirty[k] >= 64) printf "  %8.1f  %8.1f  %s\n", dirty[k] / 1024, rss[k] / 1024, k | "sort -rn"
    close("sort -rn")
    t = 0; for (k in dirty) if (dirty[k] < 64) t += dirty[k]
    printf "  %8.1f            (kinds under 64 kB each)\n", t / 1024
  }' "$1"
}

for r in $(seq 1 "$repeats"); do
  work=$(mktemp -d)
  mkdir -m 700 "$work/run"
  start_desktop
  sleep 1
  exec_with_toy_env MESA_SHADER_CACHE_DIR="${MESA_SHADER_CACHE_DIR:-$work/mesa}" "$@" "$program" >"$work/toy.log" 2>&1 &
  toy=$!
  pids+=("$toy")
  sleep "$settle"
  if ! kill -0 "$toy" 2>/dev/null; then echo "the toy ended early:" >&2; cat "$work/toy.log" >&2; exit 1; fi
  [ -n "$hook" ] && TOY_PID=$toy bash -c "$hook"
  cp "/proc/$toy/smaps" "$work/smaps"
  awk '/^Rss:/ {r=$2} /^Pss:/ {p=$2} /^Private_Dirty:/ {d=$2} END {printf "run %d: RSS %.1f MB, PSS %.1f MB, private dirty %.1f MB", '"$r"', r/1024, p/1024, d/1024}' "/proc/$toy/smaps_rollup"
  echo ", threads $(ls /proc/$toy/task | wc -l) ($(cat /proc/$toy/task/*/comm | sort | uniq -c | awk '{printf "%s%s x%d", (NR > 1 ? ", " : ""), $2, $1}'))"
  echo "  priv.dirty MB  RSS MB  kind"
  breakdown "$work/smaps"
  [ "$keep" = 1 ] && echo "  smaps and log kept in $work"
  cleanup
done
