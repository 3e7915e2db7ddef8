#!/usr/bin/env bash
# Under a private session bus with a small StatusNotifierWatcher (and no XEmbed tray): the
# program registers its item, the item's menu lists its six entries, "User Interface"
# chosen there hides the interface and shows it again with the ticks following, and
# SIGTERM ends the program with code 0.
set -u
program=$1
watcher=$2
work=$(mktemp -d)
. "$(dirname "$0")/../support/x_session.sh"
cleanup() {
  xs_cleanup
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

xs_start_xvfb DISPLAY || fail "no Xvfb"
export DISPLAY
export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config
mkdir -m 700 "$XDG_RUNTIME_DIR"

dbus-run-session -- bash -c '
  "$1" >"$3/watcher.out" 2>"$3/watcher.err" &
  watcher=$!
  for _ in $(seq 100); do grep -q ready "$3/watcher.out" 2>/dev/null && break; sleep 0.1; done
  "$2" >"$3/program.out" 2>&1 &
  program=$!
  wait $watcher
  echo "watcher $?" >"$3/codes"
  # The XEmbed stand-in stays hidden while a watcher hosts the item.
  sleep 0.3
  xwininfo -root -tree | grep -c "Wobbleto_Tray" >"$3/plugs" || true
  kill -TERM $program
  wait $program
  echo "program $?" >>"$3/codes"
' _ "$watcher" "$program" "$work" || fail "dbus-run-session failed"

cat "$work/watcher.out"
grep -q "^watcher 0$" "$work/codes" || fail "no item with a menu registered: $(cat "$work/watcher.out" "$work/watcher.err" "$work/program.out")"
grep -q "^program 0$" "$work/codes" || fail "program ended with $(grep program "$work/codes"): $(cat "$work/program.out")"
grep -q "^id Wobbleto$" "$work/watcher.out" || fail "item id"
expected=$'label Wobbleto ON\nlabel User Interface\nlabel About VonziWorks\nlabel Exit\nlabel Sound\nlabel Start at login'
[ "$(grep '^label' "$work/watcher.out")" = "$expected" ] || fail "menu entries: $(grep '^label' "$work/watcher.out")"
for step in running "interface hidden" "interface shown"; do
  grep -qx "$step" "$work/watcher.out" || fail "through the menu: no \"$step\""
done
grep -q "no notification area" "$work/program.out" && fail "the program said there is no tray: $(cat "$work/program.out")"
echo "ok"
