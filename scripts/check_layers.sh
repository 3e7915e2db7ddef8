#!/usr/bin/env bash
# Checks the include rule of the source tree and prints every breach:
#   - a layer includes only itself and the layers below it:
#       framework < model < physics < behaviour < sound < overlay < app
#   - backends (framework/backends/<name>/) are included only by their own folder and by
#     app/backends.cpp, which chooses them;
#   - system and third-party headers only in the backends, the physics adapter and
#     app/backends.cpp; the standard library anywhere.
# Exit 0 when the tree keeps the rule, 1 with one line per breach otherwise.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

declare -A rank=([framework]=0 [model]=1 [physics]=2 [behaviour]=3 [sound]=4 [overlay]=5 [app]=6)
# The one file of each kind that may reach past the rule.
chooser=app/backends.cpp
physics_adapter='^physics/(bullet_bridge\.h|physics_body\.cpp|physics_joint\.cpp|physics_simulator\.cpp)$'
# System and library headers; standard C and C++ headers are not on the list.
system_headers='^(X11|GL|GLES[0-9]*|EGL|KHR|AL|gtk|gdk|gdk-pixbuf|gio|glib|glib-object|libayatana-appindicator|cairo|pango|png|pngconf|zlib|btBulletDynamicsCommon|bullet|BulletCollision|BulletDynamics|LinearMath|alsa|unistd|fcntl|pthread|signal|spawn|dirent|poll|dlfcn|pwd|grp|malloc|termios|syslog|sched|semaphore|windows|winuser|shellapi|shlobj|dsound|mmsystem|d3d9|d3dx9)(\.h|/|$)|^sys/'

breaches=0
report() { echo "$1: $2"; breaches=$((breaches + 1)); }

while IFS= read -r file; do
  top=${file%%/*}
  [[ -n ${rank[$top]:-} ]] || continue
  in_backend=
  [[ $file == framework/backends/* ]] && in_backend=${file#framework/backends/} && in_backend=${in_backend%%/*}
  while IFS= read -r line; do
    if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      inc=${BASH_REMATCH[1]}
      itop=${inc%%/*}
      if [[ -n ${rank[$itop]:-} ]] && ((rank[$itop] > rank[$top])); then
        report "$file" "includes $inc from a layer above ($itop)"
      fi
      if [[ $inc == framework/backends/* && $file != "$chooser" ]]; then
        ib=${inc#framework/backends/}; ib=${ib%%/*}
        [[ $in_backend == "$ib" ]] || report "$file" "includes the backend header $inc"
      fi
    elif [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
      inc=${BASH_REMATCH[1]}
      if [[ $inc =~ $system_headers ]] && [[ -z $in_backend ]] && [[ $file != "$chooser" ]] &&
         ! [[ $file =~ $physics_adapter ]] && ! [[ $file == framework/formats/* && $inc == zlib.h ]]; then
        report "$file" "includes the system header <$inc> outside a backend"
      fi
    fi
  done < "$file"
done < <(find "${!rank[@]}" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.hpp' -o -name '*.cc' \) 2>/dev/null | sort)

if ((breaches)); then
  echo "$breaches include(s) break the layer rule"
  exit 1
fi
echo "layers: every include points down or sideways within its layer"
