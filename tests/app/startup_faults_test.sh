#!/usr/bin/env bash
# The real program under faults: broken or missing media, no installation folder, no
# rendering device, an unusable or absent display, a lock that cannot be trusted. Each
# either ends at once with code 1 and a line saying why, or runs on with the feature
# degraded and says which file; afterwards a healthy start on the same display runs, so
# no fault leaves a process holding the lock.
set -u
program=$1
media=$2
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
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Our own Xvfb servers on display numbers they pick: 24-bit, and 16-bit with no 24-bit visual.
xs_start_xvfb display 1024x768x24 || { echo "FAIL: no Xvfb"; exit 1; }
xs_start_xvfb display16 1024x768x16 -pixdepths 1 4 8 16 || { echo "FAIL: no 16-bit Xvfb"; exit 1; }

export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WOBBLETO_HOME

fresh_media() { rm -rf "$work/media"; cp -r "$media" "$work/media"; }

# Runs the program to its end (it must end within 20 s); sets rc and out.
run_to_end() {
  timeout 20 env "$@" >"$work/out" 2>&1
  rc=$?
  out=$(cat "$work/out")
}

# A healthy copy on the display shows its character window; SIGTERM then ends it with 0.
healthy_start_runs() {
  local what=$1 d=${2:-$display}
  DISPLAY=$d WOBBLETO_HOME=$media "$program" >"$work/healthy.out" 2>&1 &
  local p=$!
  pids+=($p)
  xs_wait_window "$d" '^Wobbleto$' "$p" 15 || fail "$what: no healthy start afterwards: $(cat "$work/healthy.out")"
  xs_term "$p"
  local code=$?
  [ "$code" -eq 0 ] || fail "$what: the healthy copy ended with $code"
}

# The lock of a display is free when we can take it ourselves.
lock_is_free() { flock -n "$XDG_RUNTIME_DIR/-$1" true; }

# expect_end what regex [env...]: ends with 1 and says regex (extended, on one line).
expect_end() {
  local what=$1 regex=$2
  shift 2
  run_to_end "$@"
  [ "$rc" -eq 1 ] || fail "$what: exit code $rc (want 1): $out"
  grep -Eq -- "$regex" <<<"$out" || fail "$what: stderr lacks /$regex/: $out"
}

# The described device message comes first, then a line naming the file at fault.
expect_device_failure() {
  local what=$1 file=$2 reason=$3
  expect_end "$what" "^Wobbleto: $file: $reason" DISPLAY=$display WOBBLETO_HOME=$work/media "$program"
  grep -A1 -x 'Failed creating Direct3D device objects.' <<<"$out" | tail -1 | grep -q "^Wobbleto: $file: " ||
    fail "$what: the line after the device message does not name $file: $out"
  local other=EffectParam.fx
  [ "$file" = EffectParam.fx ] && other=lobbycube.dds
  grep -q "$other" <<<"$out" && fail "$what: $other is blamed too: $out"
  healthy_start_runs "$what"
}

fresh_media; echo "effect 2" >"$work/media/EffectParam.fx"
expect_device_failure "broken effect" EffectParam.fx 'line 1: unknown effect format version "2"'
fresh_media; rm "$work/media/EffectParam.fx"
expect_device_failure "missing effect" EffectParam.fx 'not found in the installation folder'
fresh_media; truncate -s 5000 "$work/media/lobbycube.dds"
expect_device_failure "truncated cube" lobbycube.dds 'the DDS file is truncated'
fresh_media; rm "$work/media/lobbycube.dds"
expect_device_failure "missing cube" lobbycube.dds 'not found in the installation folder'

expect_end "no rendering device" 'No OpenGL 3.3 rendering device could be made' \
  DISPLAY=$display WOBBLETO_HOME=$media __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/egl.json "$program"
grep -q '^Wobbleto: no usable rendering device; ending.$' <<<"$out" || fail "no rendering device: no closing line: $out"
healthy_start_runs "no rendering device"

expect_end "home is no folder" 'WOBBLETO_HOME.* is not a folder' DISPLAY=$display WOBBLETO_HOME=$work/none "$program"
healthy_start_runs "home is no folder"

# A copy of the program with no media beside it, started in a folder full of media: the
# media of the current directory are not taken.
mkdir -p "$work/bin" && cp "$program" "$work/bin/Wobbleto_Alpha"
fresh_media
(cd "$work/media" && run_to_end DISPLAY=$display "$work/bin/Wobbleto_Alpha"; echo "$rc" >"$work/rc"; echo "$out" >"$work/out2")
rc=$(cat "$work/rc"); out=$(cat "$work/out2")
[ "$rc" -eq 1 ] && grep -q 'no installation folder found' <<<"$out" ||
  fail "no installation folder: exit code $rc: $out"
healthy_start_runs "no installation folder"

expect_end "16-bit screen" 'no 24-bit true-colour visual' DISPLAY=$display16 WOBBLETO_HOME=$media "$program"
lock_is_free "$display16" || fail "16-bit screen: the lock of $display16 is still held"
healthy_start_runs "16-bit screen"

expect_end "no display" 'DISPLAY is not set' DISPLAY= WOBBLETO_HOME=$media "$program"
lock_is_free "Win9x" || fail "no display: the lock is still held"

# Without a runtime folder, the private lock folder has been laid in the way as a link.
mkdir -p "$work/tmp" "$work/elsewhere"
ln -s "$work/elsewhere" "$work/tmp/wobbleto-$(id -u)"
expect_end "untrusted lock" 'not a folder of its own' \
  DISPLAY=$display WOBBLETO_HOME=$media XDG_RUNTIME_DIR= TMPDIR=$work/tmp "$program"
healthy_start_runs "untrusted lock"

# Degraded, not ended: a damaged skin texture, a texture name that leads outside.
expect_runs() {
  local what=$1 regex=$2
  DISPLAY=$display WOBBLETO_HOME=$work/media "$program" >"$work/out" 2>&1 &
  local p=$!
  pids+=($p)
  xs_wait_line "$work/out" "$regex" "$p" 15
  out=$(cat "$work/out")
  grep -Eq -- "$regex" <<<"$out" || fail "$what: stderr lacks /$regex/: $out"
  sleep 0.5
  kill -0 "$p" 2>/dev/null || fail "$what: the program did not run on: $out"
  xs_term "$p"
  local code=$?
  [ "$code" -eq 0 ] || fail "$what: SIGTERM gave $code"
  healthy_start_runs "$what"
}
fresh_media; printf '\x89PNX\r\n\x1a\nrest of a skin' >"$work/media/Wob_Skin.png"
expect_runs "damaged skin" 'Could not load texture .*Wob_Skin.png: not a PNG file'
grep -q DDS <<<"$out" && fail "damaged skin: blamed on DDS: $out"
fresh_media; mkdir -p "$work/outside" && cp "$media/Wob_Skin.png" "$work/outside/"
sed -i 's|"Wob_Skin.png"|"../outside/Wob_Skin.png"|' "$work/media/Wob_Idles.X"
expect_runs "texture outside" 'texture "../outside/Wob_Skin.png": the name leads out of the installation folder'

# A medium replaced by something that is no file to read (a named pipe above all, which
# used to block its reader for good): the program starts, refuses it in one line naming it,
# and SIGTERM still ends it with 0 within a second, leaving the lock free. The null sound
# driver lets the player read its sounds.
expect_refused_then_ended() {
  local what=$1 file=$2
  DISPLAY=$display WOBBLETO_HOME=$work/media ALSOFT_DRIVERS=null "$program" >"$work/out" 2>&1 &
  local p=$!
  pids+=($p)
  local shown=
  for _ in $(seq 150); do
    grep -q -- "$file" "$work/out" && DISPLAY=$display xdotool search --classname '^Wobbleto$' >/dev/null 2>&1 &&
      { shown=1; break; }
    kill -0 "$p" 2>/dev/null || break
    sleep 0.1
  done
  out=$(cat "$work/out")
  [ -n "$shown" ] || fail "$what: no character window, or $file not named: $out"
  [ "$(grep -c -- "$file" <<<"$out")" -eq 1 ] || fail "$what: $file is not named in exactly one line: $out"
  local start end code
  start=$(date +%s%N)
  kill -TERM "$p" 2>/dev/null
  wait "$p"
  code=$?
  end=$(date +%s%N)
  [ "$code" -eq 0 ] || fail "$what: SIGTERM gave $code"
  [ $(((end - start) / 1000000)) -lt 1000 ] || fail "$what: SIGTERM took $(((end - start) / 1000000)) ms"
  lock_is_free "$display" || fail "$what: the lock of $display is still held"
}
for medium in Wob_Skin.png Wob_Idles.X walk_test.xml Sound/hit_1.wav ui.png gdi_ui/close.png icons/107-22.png; do
  fresh_media; rm "$work/media/$medium"; mkfifo "$work/media/$medium"
  expect_refused_then_ended "named pipe for $medium" "$medium"
done
fresh_media; rm "$work/media/plane0.png"; ln -s /dev/zero "$work/media/plane0.png"
expect_refused_then_ended "/dev/zero for plane0.png" plane0.png
fresh_media; rm "$work/media/Sound/floor_1.wav"; mkdir "$work/media/Sound/floor_1.wav"
expect_refused_then_ended "folder for Sound/floor_1.wav" Sound/floor_1.wav
fresh_media; truncate -s 100M "$work/media/circ.png"
expect_refused_then_ended "100 MB circ.png" circ.png
healthy_start_runs "special files"

# A normal start with no sound card says nothing but its own lines: libasound and OpenAL
# keep their probing to themselves. The card is named so that none is found even where
# the machine has one.
DISPLAY=$display WOBBLETO_HOME=$media ALSOFT_DRIVERS=alsa ALSA_CARD=wobbleto-no-card "$program" >"$work/out" 2>&1 &
p=$!
pids+=($p)
for _ in $(seq 150); do
  grep -q 'audio device\|sounds stay silent' "$work/out" && break
  kill -0 "$p" 2>/dev/null || break
  sleep 0.1
done
sleep 0.5
kill -TERM "$p" 2>/dev/null
wait "$p"
out=$(cat "$work/out")
grep -q 'sounds stay silent' <<<"$out" || fail "quiet start: the missing sound card is not reported: $out"
strangers=$(grep -v -e '^Wobbleto: ' -e '^No compositor runs: ' <<<"$out")
[ -z "$strangers" ] || fail "quiet start: lines that are not ours: $strangers"

[ "$failures" -eq 0 ] || exit 1
echo "all faults ended or degraded cleanly"
