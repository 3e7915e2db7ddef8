#!/usr/bin/env bash
# The layer check on small planted trees: each case is one include in one file, and whether
# the check must let it pass.
set -uo pipefail
check=$(cd "$(dirname "$0")/../../scripts" && pwd)/check_layers.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
# expect FILE INCLUDE-LINE pass|breach
expect() {
  local file=$1 line=$2 want=$3
  rm -rf "$work/tree" && mkdir -p "$work/tree/$(dirname "$file")"
  printf '%s\n' "$line" > "$work/tree/$file"
  local got=pass
  "$check" "$work/tree" > "$work/out" 2>&1 || got=breach
  if [[ $got != "$want" ]]; then
    echo "FAIL: $file with '$line': expected $want, got $got"; cat "$work/out"
    failures=$((failures + 1))
  fi
}

# Layers point one way.
expect model/a.cpp '#include "app/app_state.h"' breach
expect physics/a.h '#include "behaviour/mouse_data.h"' breach
expect framework/maths/a.cpp '#include "model/character_mesh.h"' breach
expect sound/a.cpp '#include "overlay/ui_components.h"' breach
expect behaviour/a.cpp '#include "physics/ragdoll_bone.h"' pass
expect overlay/a.cpp '#include "sound/csound.h"' pass
expect app/a.cpp '#include "overlay/ui_components.h"' pass
expect model/a.cpp '#include "model/b.h"' pass
# Backends are reached only from their own folder and the one chooser.
expect app/a.cpp '#include "framework/backends/x11/x11_display.h"' breach
expect app/backends.cpp '#include "framework/backends/x11/x11_display.h"' pass
expect sound/a.cpp '#include "framework/backends/openal/openal_sound_device.h"' breach
expect framework/backends/x11/a.cpp '#include "framework/backends/gtk/main_loop.h"' breach
expect framework/backends/x11/a.cpp '#include "framework/backends/x11/x11_display.h"' pass
# System and library headers only at the edge.
expect framework/system/a.cpp '#include <unistd.h>' breach
expect model/a.cpp '#include <sys/stat.h>' breach
expect app/a.cpp '#include <X11/Xlib.h>' breach
expect overlay/a.cpp '#include <png.h>' breach
expect behaviour/a.cpp '#include <glib.h>' breach
expect physics/ragdoll_world.cpp '#include <btBulletDynamicsCommon.h>' breach
expect physics/physics_body.cpp '#include <btBulletDynamicsCommon.h>' pass
expect framework/backends/posix/a.cpp '#include <unistd.h>' pass
expect framework/backends/gl/a.cpp '#include <EGL/egl.h>' pass
expect app/backends.cpp '#include <signal.h>' pass
expect framework/formats/xfile/a.cpp '#include <zlib.h>' pass
expect model/a.cpp '#include <zlib.h>' breach
# The standard library anywhere; outside the layers nothing is checked.
expect model/a.cpp '#include <vector>' pass
expect framework/system/a.cpp '#include <cstdio>' pass
expect tests/app/a.cpp '#include <X11/Xlib.h>' pass
expect tools/gen/a.cpp '#include "app/app_state.h"' pass
expect uninstaller/a.cpp '#include <unistd.h>' pass

if ((failures)); then echo "$failures case(s) failed"; exit 1; fi
echo "all layer-check cases passed"
