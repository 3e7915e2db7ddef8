#!/usr/bin/env bash
# Sets up (packages, configure, build) and runs the whole test suite through ctest.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cd build
ctest --output-on-failure -j2 "$@"
