#!/usr/bin/env bash
# Sets up (packages, configure, build) and runs the toy.
# With DISPLAY set it runs on that display. Without one it starts its own Xvfb and
# compositor, lets the toy live for a while and saves screenshots under build/preview/.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh

if [ -n "${DISPLAY:-}" ]; then
  exec build/Wobbleto_Alpha
fi
exec scripts/preview.sh "${PREVIEW_SECONDS:-20}"
