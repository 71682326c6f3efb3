#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Takes a picture of every secondary window (About, the two autofill dialogs,
# the split and the settings dialog) and of the preview of a UTF-8 text, opened
# from the main window, on a virtual X display and writes them to
# docs/ (or the folder given as the first argument). BUILD_DIR picks the build
# (default build/dev, configured when missing).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/docs}
build=${BUILD_DIR:-$root/build/dev}
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing: ./scripts/setup.sh installs it" >&2; exit 1; }
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" --target dialog_screenshots -j"$(nproc)"
mkdir -p "$out"
# xcb, not offscreen: the pictures show the fonts and style a user gets.
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" "$build/bin/dialog_screenshots" "$out"
