# Sourced by the whole-program benchmarks: the desktop a user runs the toy on, private to
# one run. Set `work` (a scratch folder) and `pids=()` first; end_processes reaps them.

# start_desktop: Xvfb (1280x1024) with xcompmgr and trayer, the tray the toy's icon docks in.
# Exports DISPLAY; desktop_xvfb, desktop_compositor and desktop_tray hold their process ids.
start_desktop() {
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  desktop_xvfb=$!
  pids+=("$desktop_xvfb")
  exec 3>&-
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  export DISPLAY=:$(cat "$work/display")
  xcompmgr >/dev/null 2>&1 &
  desktop_compositor=$!
  pids+=("$desktop_compositor")
  trayer --edge bottom --align right --widthtype pixel --width 120 --height 28 >/dev/null 2>&1 &
  desktop_tray=$!
  pids+=("$desktop_tray")
}

# exec_with_toy_env COMMAND... &: runs it with the toy's environment for a run: no session bus
# (nothing starts one behind our back, so the icon docks in trayer), settings and runtime
# files in the scratch folder, sound on OpenAL's null device (which mixes as a real one does)
# unless the caller chose a driver. Run it in the background: the job becomes COMMAND itself,
# so $! is COMMAND's process id.
exec_with_toy_env() {
  exec env -u DBUS_SESSION_BUS_ADDRESS XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" \
    ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}" "$@"
}

end_processes() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  pids=()
}
