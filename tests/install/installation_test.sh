#!/usr/bin/env bash
# The installation as a user meets it: cmake --install into a temporary prefix and home,
# the installed program, the uninstaller (answered by WOBBLETO_UNINSTALL_YES=1 or clicked
# under Xvfb) and the Debian package's contents.
# Usage: installation_test.sh <case> <build-dir> <announce_work_area>
# Cases: removal, system_prefix, partial, linked_folder, refusals, dialogs, package.
set -u
case_name=$1
build=$(cd "$2" && pwd)
announce_work_area=${3:-}
work=$(mktemp -d /tmp/wobbleto-install-XXXXXX)
chmod 755 "$work"
pids=()
. "$(dirname "$0")/../support/x_session.sh"
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  xs_cleanup
  wait 2>/dev/null
  chattr -R -i "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
check() { local what=$1; shift; "$@" || fail "$what"; }

export HOME=$work/home
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CONFIG_DIRS
export XDG_RUNTIME_DIR=$work/run
# No session bus: GTK would start one (and the accessibility bus) and leave them running.
export DBUS_SESSION_BUS_ADDRESS=disabled: NO_AT_BRIDGE=1
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
prefix=$HOME/.local
folder=$prefix/share/vzt/Wobbleto_Alpha
record=$prefix/share/vzt/Vonzi_Wobbleto_Alpha
menu=$prefix/share/applications
autostart=$HOME/.config/autostart/Wobbleto.desktop

install_into() {
  cmake --install "$build" --prefix "$1" >"$work/install.log" 2>&1 || fail "install: $(cat "$work/install.log")"
}

# Every path under a folder, with type and size, so a run that must touch nothing can be compared.
snapshot() { find "$@" -printf '%y %s %p\n' 2>/dev/null | sort; }

uninstall_answered() { WOBBLETO_UNINSTALL_YES=1 DISPLAY= "$@"; }

# --- the whole round: install, run, uninstall while it runs, nothing left -----------------
case_removal() {
  install_into "$prefix"
  check "program is a real file" test -f "$prefix/bin/Wobbleto_Alpha" -a ! -L "$prefix/bin/Wobbleto_Alpha" -a -x "$prefix/bin/Wobbleto_Alpha"
  check "uninstaller in the installation folder" test -x "$folder/uninstaller"
  # Only the build's media outputs and the uninstaller go into the installation folder.
  local expected actual
  expected=$( (cd "$build/media" && find . -type f; echo ./uninstaller) | sort)
  actual=$(cd "$folder" && find . -type f | sort)
  [ "$expected" = "$actual" ] || fail "installation folder holds: $actual; expected: $expected"
  grep -qx "Exec=\"$prefix/bin/Wobbleto_Alpha\"" "$menu/Wobbleto_Alpha.desktop" || fail "menu entry: $(cat "$menu/Wobbleto_Alpha.desktop")"
  grep -qx "TryExec=$prefix/bin/Wobbleto_Alpha" "$menu/Wobbleto_Alpha.desktop" || fail "menu entry has no TryExec"
  [ "$(ls -A "$menu/VonziRovazarToys/Wobbleto_Alpha")" = "Uninstall_Wobbleto_Alpha.desktop" ] ||
    fail "program folder holds: $(ls -A "$menu/VonziRovazarToys/Wobbleto_Alpha")"
  [ "$(ls -A "$menu/VonziRovazarToys")" = "Wobbleto_Alpha" ] || fail "the makers' folder holds more than the program folder"
  grep -qx "Exec=\"$folder/uninstaller\"" "$menu/VonziRovazarToys/Wobbleto_Alpha/Uninstall_Wobbleto_Alpha.desktop" ||
    fail "uninstall entry"
  desktop-file-validate "$menu/Wobbleto_Alpha.desktop" "$menu/VonziRovazarToys/Wobbleto_Alpha/Uninstall_Wobbleto_Alpha.desktop" ||
    fail "entries do not validate"
  local link=$HOME/Desktop/Wobbleto_Alpha.desktop
  check "desktop link, executable" test -f "$link" -a -x "$link"
  cmp -s "$link" "$menu/Wobbleto_Alpha.desktop" || fail "desktop link differs from the menu entry"
  [ "$(head -1 "$record")" = "Vonzi_Wobbleto_Alpha" ] || fail "record header"
  grep -qx "prefix=$prefix" "$record" || fail "record prefix"
  grep -qx "desktop_link=$link" "$record" || fail "record desktop link"
  while IFS= read -r line; do
    local p=${line#file=}
    [ "$p" != "$line" ] || continue
    case $p in "$prefix"/*) ;; *) fail "record names $p outside the prefix" ;; esac
    [ -e "$p" ] || fail "record names $p, which was not installed"
  done <"$record"
  grep -qx "file=$prefix/bin/Wobbleto_Alpha" "$record" || fail "record lacks the program"
  grep -qx "file=$folder/uninstaller" "$record" || fail "record lacks the uninstaller"
  # The help page the program opens, with its picture, is installed and recorded.
  for f in help/index.html help/character.png; do
    cmp -s "$build/media/$f" "$folder/$f" || fail "installed $f differs from the build's"
    grep -qx "file=$folder/$f" "$record" || fail "record lacks $f"
  done
  for size in 16 22 24 32 48 64; do
    [ -f "$build/media/icons/107-$size.png" ] || continue
    cmp -s "$build/media/icons/107-$size.png" "$prefix/share/icons/hicolor/${size}x$size/apps/Wobbleto_Alpha.png" ||
      fail "icon 107 at $size"
  done

  # The installed program finds its folder from its own path and writes its autostart entry.
  local display
  xs_start_xvfb display || fail "no Xvfb"
  DISPLAY=$display "$prefix/bin/Wobbleto_Alpha" >"$work/program.log" 2>&1 &
  local program=$!
  pids+=($program)
  for _ in $(seq 300); do [ -f "$autostart" ] && break; sleep 0.1; done
  [ -f "$autostart" ] || fail "no autostart entry: $(cat "$work/program.log")"
  grep -q "no installation folder" "$work/program.log" && fail "installed program did not find its folder"
  grep -qx "TryExec=$(readlink -f "$prefix/bin/Wobbleto_Alpha")" "$autostart" || fail "autostart entry: $(cat "$autostart")"
  desktop-file-validate "$autostart" || fail "the autostart entry does not validate"

  # What a user may have put there: dot-named entries stay, links go without their targets.
  mkdir -p "$work/outside/folder" "$folder/notes" "$folder/ro"
  echo precious >"$work/outside/file"
  echo precious >"$work/outside/folder/inner"
  echo mine >"$folder/.settings"
  echo mine >"$folder/notes/.draft"
  echo gone >"$folder/notes/plain"
  ln -s "$work/outside/file" "$folder/link_to_file"
  ln -s "$work/outside/folder" "$folder/notes/link_to_folder"
  touch "$folder/ro/file" && chmod 444 "$folder/ro/file" && chmod 555 "$folder/ro"

  local out rc
  out=$(uninstall_answered "$folder/uninstaller" 2>&1); rc=$?
  [ "$rc" -eq 1 ] || fail "uninstall gave $rc: $out"
  echo "$out" | grep -q "Wobbleto_Alpha has been removed." || fail "no result printed: $out"
  local state
  state=$(awk '{print $3}' "/proc/$program/stat" 2>/dev/null || echo gone)
  [ "$state" = Z ] || [ "$state" = gone ] || fail "the running program was not ended (state $state)"
  wait "$program"
  local left
  left=$(cd "$work" && find home ! -type d | sort)
  [ "$left" = "$(printf '%s\n' home/.local/share/vzt/Wobbleto_Alpha/.settings home/.local/share/vzt/Wobbleto_Alpha/notes/.draft)" ] ||
    fail "left behind: $left"
  for gone in "$menu/VonziRovazarToys" "$folder/ro" "$folder/notes/plain" "$autostart"; do
    [ -e "$gone" ] && fail "$gone remains"
  done
  [ "$(cat "$work/outside/file" "$work/outside/folder/inner")" = "$(printf 'precious\nprecious')" ] || fail "a link's target changed"
  echo "$out" | grep -q "Kept for its dot-named entries: $folder/notes" || fail "kept folder not reported: $out"
}

# --- a prefix outside the home, and a staged install: no desktop link ---------------------
case_system_prefix() {
  local sys=$work/opt
  install_into "$sys"
  [ -e "$HOME/Desktop/Wobbleto_Alpha.desktop" ] && fail "desktop link made for a prefix outside the home"
  grep -q "^desktop_link=" "$sys/share/vzt/Vonzi_Wobbleto_Alpha" && fail "record names a desktop link"
  # Menus outside the usual data folders find no theme icons: the entries name the pictures.
  local entry=$sys/share/applications/Wobbleto_Alpha.desktop
  if [ -f "$build/media/icons/107-48.png" ]; then
    grep -qx "Icon=$sys/share/icons/hicolor/48x48/apps/Wobbleto_Alpha.png" "$entry" || fail "icon of $(cat "$entry")"
    [ -f "$sys/share/icons/hicolor/48x48/apps/Wobbleto_Alpha.png" ] || fail "icon file"
    grep -qx "Icon=$sys/share/vzt/Wobbleto_Alpha/icons/104-48.png" \
      "$sys/share/applications/VonziRovazarToys/Wobbleto_Alpha/Uninstall_Wobbleto_Alpha.desktop" || fail "uninstall entry icon"
  fi
  # Staged (DESTDIR) into the home prefix: nothing goes to the real desktop, the record names final paths.
  DESTDIR=$work/stage cmake --install "$build" --prefix "$prefix" >"$work/stage.log" 2>&1 || fail "staged install: $(cat "$work/stage.log")"
  [ -e "$HOME/Desktop" ] && fail "staged install made a desktop link"
  local staged_record=$work/stage$prefix/share/vzt/Vonzi_Wobbleto_Alpha
  grep -qx "prefix=$prefix" "$staged_record" || fail "staged record prefix: $(head -3 "$staged_record")"
  grep -q "$work/stage" "$staged_record" && fail "staged record names staging paths"
  grep -q "^desktop_link=" "$staged_record" && fail "staged record names a desktop link"
  local out rc
  out=$(uninstall_answered "$sys/share/vzt/Wobbleto_Alpha/uninstaller" 2>&1); rc=$?
  [ "$rc" -eq 1 ] || fail "uninstall gave $rc: $out"
  local left
  left=$(find "$sys" ! -type d)
  [ -z "$left" ] || fail "left behind: $left"
}

# --- a file that cannot go: the report says what is left and why, code 3 -------------------
case_partial() {
  install_into "$prefix"
  mkdir -p "$folder/stuck" "$folder/ro"
  echo data >"$folder/stuck/file"
  touch "$folder/ro/file"
  local runner=()
  if [ "$(id -u)" -eq 0 ]; then
    # Root may delete anything: the removal runs as an unprivileged user who owns the
    # installation, except one folder of root's.
    chown -R 65534:65534 "$work"
    chown 0:0 "$folder/stuck"
    chmod 555 "$folder/ro"
    runner=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  elif chattr +i "$folder/stuck/file" 2>/dev/null; then
    :
  else
    echo "SKIP: neither root (to drop to another user) nor chattr +i here: no undeletable file can be made"
    exit 0
  fi
  local out rc
  out=$("${runner[@]}" env WOBBLETO_UNINSTALL_YES=1 DISPLAY= "$folder/uninstaller" 2>&1); rc=$?
  [ "$rc" -eq 3 ] || fail "partial removal gave $rc: $out"
  echo "$out" | grep -q "could not be removed completely" || fail "no report: $out"
  echo "$out" | grep -qE "^$folder/stuck/file: (Permission denied|Operation not permitted)$" || fail "report lacks the reason: $out"
  echo "$out" | grep -q "has been removed" && fail "success reported: $out"
  [ -f "$folder/stuck/file" ] || fail "the undeletable file went"
  local left
  left=$(cd "$work" && find home ! -type d | sort)
  [ "$left" = "home/.local/share/vzt/Wobbleto_Alpha/stuck/file" ] || fail "left behind besides the stuck file: $left"
}

# --- a folder of the prefix linked to one outside it: nothing is removed through the link, the
# --- entries under it are reported, code 3 -----------------------------------------------------
case_linked_folder() {
  install_into "$prefix"
  mv "$menu" "$work/outside"
  ln -s "$work/outside" "$menu"
  echo precious >"$work/outside/other.desktop"
  local before out rc
  before=$(snapshot "$work/outside")
  grep -qx "menu_entry=$menu/Wobbleto_Alpha.desktop" "$record" || fail "record lacks the menu entry"
  out=$(uninstall_answered "$folder/uninstaller" 2>&1); rc=$?
  [ "$rc" -eq 3 ] || fail "removal through a linked folder gave $rc: $out"
  echo "$out" | grep -qx "$menu/Wobbleto_Alpha.desktop: $menu is a link, which is not followed" ||
    fail "report does not name the menu entry: $out"
  echo "$out" | grep -qx "$menu/VonziRovazarToys/Wobbleto_Alpha: $menu is a link, which is not followed" ||
    fail "report does not name the program folder: $out"
  echo "$out" | grep -q "has been removed" && fail "success reported: $out"
  [ "$(snapshot "$work/outside")" = "$before" ] || fail "the outside folder changed: $(snapshot "$work/outside")"
  [ -L "$menu" ] || fail "the link itself went"
  [ -e "$folder" ] && fail "installation folder remains"
  [ -e "$prefix/bin/Wobbleto_Alpha" ] && fail "program remains"
  [ -e "$record" ] && fail "record remains"
  return 0
}

# --- refusals: nothing is deleted -----------------------------------------------------------
expect_refusal() {
  local what=$1; shift
  local before after out rc
  before=$(snapshot "$work")
  out=$("$@" 2>&1); rc=$?
  after=$(snapshot "$work")
  [ "$rc" -eq 2 ] || fail "$what: exit code $rc ($out)"
  [ -n "$out" ] || fail "$what: no message"
  [ "$before" = "$after" ] || fail "$what: something changed: $(diff <(echo "$before") <(echo "$after"))"
  echo "$what: $out" >>"$work/messages"
}

case_refusals() {
  expect_refusal "build tree's uninstaller" uninstall_answered "$build/uninstaller/uninstaller"
  install_into "$prefix"
  mkdir -p "$work/copy" "$work/elsewhere/share/vzt/Wobbleto_Alpha" "$work/victim"
  cp "$folder/uninstaller" "$work/copy/"
  expect_refusal "copied uninstaller" uninstall_answered "$work/copy/uninstaller"
  cp "$folder/uninstaller" "$work/elsewhere/share/vzt/Wobbleto_Alpha/"
  cp "$record" "$work/elsewhere/share/vzt/"
  expect_refusal "copy with the record beside it" uninstall_answered "$work/elsewhere/share/vzt/Wobbleto_Alpha/uninstaller"
  expect_refusal "no display and no answer" env -u WOBBLETO_UNINSTALL_YES DISPLAY= "$folder/uninstaller"
  # An installation this user may not change: refused before anything is ended or removed.
  if [ "$(id -u)" -eq 0 ]; then
    expect_refusal "someone else's installation" setpriv --reuid=65534 --regid=65534 --clear-groups \
      env WOBBLETO_UNINSTALL_YES=1 DISPLAY= "$folder/uninstaller"
  else
    chmod a-w "$prefix/bin"
    expect_refusal "an installation this user may not change" uninstall_answered "$folder/uninstaller"
    chmod u+w "$prefix/bin"
  fi
  echo precious >"$work/victim/file"
  cp "$record" "$work/record.saved"
  echo "file=$work/victim/file" >>"$record"
  expect_refusal "record naming a file outside the prefix" uninstall_answered "$folder/uninstaller"
  sed -i "s|^folder=.*|folder=$work/victim|" "$record"
  expect_refusal "record naming another folder" uninstall_answered "$folder/uninstaller"
  rm "$record"
  expect_refusal "no record" uninstall_answered "$folder/uninstaller"
  # The genuine record back in place: the same uninstaller now removes its installation.
  cp "$work/record.saved" "$record"
  uninstall_answered "$folder/uninstaller" >/dev/null 2>&1
  [ $? -eq 1 ] || fail "removal after the refusals"
  [ -e "$folder" ] && fail "installation folder remains"
  [ -f "$work/victim/file" ] || fail "victim file went"
  cat "$work/messages"
}

# --- the screens under Xvfb: backdrop, dialog 105, clicks -----------------------------------
window_named() {  # waits for a window of that exact title; prints its id
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# Clicks at a point of a dialog given in its layout's dialog units (254 by 90 for the whole
# dialog; a unit's size follows the font, so the point is found as a fraction of the size).
click_dialog_units() {
  local id=$1 ux=$2 uy=$3
  eval "$(xdotool getwindowgeometry --shell "$id")"
  xdotool mousemove $((X + WIDTH * ux / 254)) $((Y + HEIGHT * uy / 90)) click 1
}

press_on_dialog() {  # keyboard focus follows the pointer on a server without a window manager
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + 20)) $((Y + 20)) key "$2"
}

# Repeats an input to a dialog until the dialog is gone: on a busy machine the first one may
# come before the dialog listens. Five tries of three seconds.
until_closed() {
  local id=$1 try
  shift
  for try in 1 2 3 4 5; do
    "$@"
    for _ in $(seq 30); do
      xdotool getwindowname "$id" >/dev/null 2>&1 || return 0
      sleep 0.1
    done
  done
  fail "dialog $id stayed open after: $*"
}

# The exit code of a background uninstaller, waiting at most 30 s for it.
exit_code_of() {
  local state
  for _ in $(seq 300); do
    state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)
    if [ -z "$state" ] || [ "$state" = Z ]; then
      wait "$1"
      return $?
    fi
    sleep 0.1
  done
  fail "the uninstaller did not end"
}

pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }

case_dialogs() {
  local shots=$build/screenshots/uninstaller
  mkdir -p "$shots"
  install_into "$prefix"
  local display
  xs_start_xvfb display || fail "no Xvfb"
  export DISPLAY=$display
  local before
  before=$(snapshot "$work/home")

  # Cancel: nothing goes, code 2.
  "$folder/uninstaller" >"$work/ui1.log" 2>&1 &
  local ui=$!
  pids+=($ui)
  local dialog backdrop
  dialog=$(window_named "UnInstall Wobbleto_Alpha") ||
    fail "no dialog 105: $(cat "$work/ui1.log"); the server $DISPLAY $(xdpyinfo >/dev/null 2>&1 && echo answers || echo does not answer)"
  for w in $(xdotool search --onlyvisible --class '^UnInstallClass$'); do
    [ "$(xdotool getwindowname "$w")" = "UnInstall Saver" ] && backdrop=$w
  done
  [ -n "$backdrop" ] || fail "no backdrop of class UnInstallClass"
  eval "$(xdotool getwindowgeometry --shell "$backdrop")"
  [ "$X,$Y,$WIDTH,$HEIGHT" = "0,0,1024,768" ] || fail "backdrop covers $X,$Y ${WIDTH}x$HEIGHT, not the screen"
  sleep 0.3
  import -window root "$shots/dialog_105.png"
  # The gradient: full blue at the top, half way down half as bright, black at the bottom.
  [ "$(pixel "$shots/dialog_105.png" 5 1)" = "srgb(0,0,255)" ] || fail "top of the backdrop: $(pixel "$shots/dialog_105.png" 5 1)"
  [ "$(pixel "$shots/dialog_105.png" 5 384)" = "srgb(0,0,127)" ] || fail "middle of the backdrop: $(pixel "$shots/dialog_105.png" 5 384)"
  [ "$(pixel "$shots/dialog_105.png" 1020 766)" = "srgb(0,0,0)" ] || fail "bottom of the backdrop: $(pixel "$shots/dialog_105.png" 1020 766)"
  until_closed "$dialog" click_dialog_units "$dialog" 222 76  # Cancel
  local rc
  exit_code_of "$ui"; rc=$?
  [ "$rc" -eq 2 ] || fail "Cancel gave $rc"
  [ "$before" = "$(snapshot "$work/home")" ] || fail "Cancel changed the installation: $(diff <(echo "$before") <(snapshot "$work/home"))"

  # With a work area announced (panels above and below), the backdrop covers just that; Esc cancels.
  "$announce_work_area" 0 24 1024 720 >"$work/announced" &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/announced" ] && break; sleep 0.05; done
  [ -s "$work/announced" ] || fail "cannot announce a work area"
  "$folder/uninstaller" >"$work/ui2.log" 2>&1 &
  ui=$!
  pids+=($ui)
  dialog=$(window_named "UnInstall Wobbleto_Alpha") || fail "no dialog 105 the second time"
  sleep 0.3
  for w in $(xdotool search --onlyvisible --class '^UnInstallClass$'); do
    [ "$(xdotool getwindowname "$w")" = "UnInstall Saver" ] && backdrop=$w
  done
  eval "$(xdotool getwindowgeometry --shell "$backdrop")"
  [ "$X,$Y,$WIDTH,$HEIGHT" = "0,24,1024,720" ] || fail "backdrop covers $X,$Y ${WIDTH}x$HEIGHT, not the work area"
  import -window root "$shots/dialog_105_work_area.png"
  until_closed "$dialog" press_on_dialog "$dialog" Escape
  exit_code_of "$ui"; rc=$?
  [ "$rc" -eq 2 ] || fail "Esc gave $rc"
  [ "$before" = "$(snapshot "$work/home")" ] || fail "Esc changed the installation"

  # UnInstall: dialog 106, then OK ends it with code 1 and the installation is gone.
  "$folder/uninstaller" >"$work/ui3.log" 2>&1 &
  ui=$!
  pids+=($ui)
  dialog=$(window_named "UnInstall Wobbleto_Alpha") || fail "no dialog 105 the third time"
  sleep 0.3
  until_closed "$dialog" click_dialog_units "$dialog" 165 76  # &UnInstall
  dialog=$(window_named "Uninstall Wobbleto_Alpha") || fail "no dialog 106: $(cat "$work/ui3.log")"
  sleep 0.3
  import -window root "$shots/dialog_106.png"
  until_closed "$dialog" click_dialog_units "$dialog" 127 76  # OK
  exit_code_of "$ui"; rc=$?
  [ "$rc" -eq 1 ] || fail "UnInstall gave $rc: $(cat "$work/ui3.log")"
  [ -e "$folder" ] && fail "installation folder remains after UnInstall"
  [ -e "$prefix/bin/Wobbleto_Alpha" ] && fail "program remains after UnInstall"

  # Something that cannot go (immutable, so not even root removes it): the report instead of
  # dialog 106, and code 3.
  install_into "$prefix"
  if chattr +i "$folder/walk_test.xml" 2>/dev/null; then
    "$folder/uninstaller" >"$work/ui4.log" 2>&1 &
    ui=$!
    pids+=($ui)
    dialog=$(window_named "UnInstall Wobbleto_Alpha") || fail "no dialog 105 the fourth time"
    sleep 0.3
    until_closed "$dialog" click_dialog_units "$dialog" 165 76  # &UnInstall
    dialog=$(window_named "Uninstall Wobbleto_Alpha") || fail "no report: $(cat "$work/ui4.log")"
    sleep 0.3
    import -window root "$shots/report_left.png"
    until_closed "$dialog" press_on_dialog "$dialog" Return
    exit_code_of "$ui"; rc=$?
    chattr -i "$folder/walk_test.xml"
    [ "$rc" -eq 3 ] || fail "partial removal with dialogs gave $rc: $(cat "$work/ui4.log")"
    grep -q "$folder/walk_test.xml: Operation not permitted" "$work/ui4.log" || fail "report: $(cat "$work/ui4.log")"
  else
    echo "SKIP report dialog: chattr +i does not work on $work's file system"
  fi
  echo "screenshots in $shots"
}

# --- the Debian package's control data and contents ------------------------------------------
case_package() {
  (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1) ||
    fail "cpack: $(cat "$work/cpack.log")"
  local deb
  deb=$(ls "$work"/package/wobbleto_*.deb 2>/dev/null | head -1)
  [ -f "$deb" ] || fail "no package: $(cat "$work/cpack.log")"
  local info contents
  info=$(dpkg-deb -I "$deb")
  contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
  echo "$info" | grep -q "^ Package: wobbleto$" || fail "package name: $info"
  echo "$info" | grep -q "^ Section: games$" || fail "section: $info"
  local depends
  depends=$(echo "$info" | sed -n 's/^ Depends: //p')
  for lib in libc6 libgtk-3-0 libx11-6; do
    echo "$depends" | grep -qE "(^|, )$lib( |,|$)" || fail "Depends lacks $lib: $depends"
  done
  echo "$contents" | grep -vE '^\./(usr(/.*)?)?$' | grep . && fail "files outside /usr"
  for f in usr/bin/Wobbleto_Alpha usr/share/vzt/Wobbleto_Alpha/uninstaller usr/share/vzt/Vonzi_Wobbleto_Alpha \
           usr/share/vzt/Wobbleto_Alpha/Wob_Idles.X usr/share/vzt/Wobbleto_Alpha/help/index.html \
           usr/share/vzt/Wobbleto_Alpha/help/character.png usr/share/applications/Wobbleto_Alpha.desktop \
           usr/share/applications/VonziRovazarToys/Wobbleto_Alpha/Uninstall_Wobbleto_Alpha.desktop; do
    echo "$contents" | grep -qx "./$f" || fail "package lacks /$f"
  done
  local record_text
  record_text=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/vzt/Vonzi_Wobbleto_Alpha)
  echo "$record_text" | grep -qx "prefix=/usr" || fail "record prefix: $record_text"
  echo "$record_text" | grep -qx "file=/usr/share/vzt/Wobbleto_Alpha/help/index.html" || fail "record lacks the help page"
  echo "$record_text" | grep -q "desktop_link=" && fail "package carries a desktop link"
  echo "$record_text" | grep -q "_CPack_Packages\|$work" && fail "record names staging paths"
  ls -l "$deb"
}

"case_$case_name"
echo "1 passed, 0 failed"
