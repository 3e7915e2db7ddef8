#!/usr/bin/env bash
# Sets up (packages, configure, build) and runs the whole test suite through ctest.
# The lifecycle, sound, lost-server, About box, file-format and autostart tests run a second
# time under AddressSanitizer and LeakSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
(cd build && ctest --output-on-failure -j2 "$@")

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DWOBBLETO_SANITIZE=ON -DWOBBLETO_TEST_MEDIA_DIR="$PWD/build/media" >/dev/null
cmake --build build-asan -j"$(nproc)" --target test_app test_sound test_sound_lifecycle test_about_box test_framework_formats test_framework_autostart
# The program alone (its libraries are built above), without the media generators: it runs
# on the release tree's media.
cmake --build build-asan -j"$(nproc)" --target Wobbleto_Alpha/fast
(cd build-asan && ctest --output-on-failure -R '^(app|sound|sound_lifecycle|sound_lifecycle_no_device|app_x_server_loss|about_box|framework_formats|framework_autostart)$')
