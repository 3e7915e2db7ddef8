# Sourced by the shell tests: Xvfb servers of their own and the program on them. Set `work`
# (a scratch folder) before calling, and call xs_cleanup from the EXIT trap: it ends the
# servers started here.

xs_pids=()
xs_last_xvfb=

# xs_start_xvfb VAR [SCREEN [Xvfb options...]]: a server on a display number it picks, kept
# up when its last client leaves (-noreset); VAR gets ":N" once the server answers. A server
# that does not answer (another may hold that number's socket) is replaced.
xs_start_xvfb() {
  # Locals carry a prefix: VAR names the caller's variable, which a local of ours would hide.
  local _xs_var=$1 _xs_screen=${2:-1024x768x24} _xs_file _xs_display _xs_try _xs_i
  shift $(($# < 2 ? $# : 2))
  for _xs_try in 1 2 3; do
    _xs_file=$(mktemp "$work/.xs_display.XXXXXX")
    Xvfb -displayfd 3 -screen 0 "$_xs_screen" -nolisten tcp -noreset "$@" 3>"$_xs_file" >/dev/null 2>&1 &
    xs_last_xvfb=$!
    xs_pids+=("$xs_last_xvfb")
    _xs_display=
    for _xs_i in $(seq 100); do
      [ -s "$_xs_file" ] && { _xs_display=:$(head -1 "$_xs_file"); break; }
      kill -0 "$xs_last_xvfb" 2>/dev/null || break
      sleep 0.1
    done
    rm -f "$_xs_file"
    if [ -n "$_xs_display" ]; then
      for _xs_i in $(seq 50); do
        xdpyinfo -display "$_xs_display" >/dev/null 2>&1 && { printf -v "$_xs_var" '%s' "$_xs_display"; return 0; }
        sleep 0.1
      done
    fi
    kill "$xs_last_xvfb" 2>/dev/null
  done
  return 1
}

# xs_start_xvfb_at :N [SCREEN]: a server on that display number (as when a session comes back
# on the same one); fails when it does not answer or another server got the number first.
xs_start_xvfb_at() {
  local _xs_i
  Xvfb "$1" -screen 0 "${2:-1024x768x24}" -nolisten tcp -noreset >/dev/null 2>&1 &
  xs_last_xvfb=$!
  xs_pids+=("$xs_last_xvfb")
  for _xs_i in $(seq 100); do
    kill -0 "$xs_last_xvfb" 2>/dev/null || return 1
    xdpyinfo -display "$1" >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  return 1
}

# xs_wait_window DISPLAY CLASS-REGEX PID SECONDS: 0 once a window of that class shows,
# 2 when the process ended first, 1 when the time ran out.
xs_wait_window() {
  local _xs_end=$((SECONDS + $4))
  while :; do
    DISPLAY=$1 xdotool search --classname "$2" >/dev/null 2>&1 && return 0
    kill -0 "$3" 2>/dev/null || return 2
    [ "$SECONDS" -ge "$_xs_end" ] && return 1
    sleep 0.1
  done
}

# xs_wait_line FILE REGEX PID SECONDS: 0 once the file holds a line matching the extended
# regex, 2 when the process ended first, 1 when the time ran out.
xs_wait_line() {
  local _xs_end=$((SECONDS + $4))
  while :; do
    grep -Eq -- "$2" "$1" 2>/dev/null && return 0
    kill -0 "$3" 2>/dev/null || { grep -Eq -- "$2" "$1" 2>/dev/null && return 0; return 2; }
    [ "$SECONDS" -ge "$_xs_end" ] && return 1
    sleep 0.1
  done
}

# xs_term PID: SIGTERM to a child of this shell; returns its exit code.
xs_term() {
  kill -TERM "$1" 2>/dev/null
  wait "$1"
}

xs_cleanup() {
  local _xs_p
  # Only servers still running: a number reaped earlier may belong to another process now.
  for _xs_p in "${xs_pids[@]}"; do
    [ "$(cat "/proc/$_xs_p/comm" 2>/dev/null)" = Xvfb ] && kill "$_xs_p" 2>/dev/null
  done
  return 0
}
