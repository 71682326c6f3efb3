#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Takes a picture of the main window on a virtual X display, with the virtual
# phone plugged in, and writes it to docs/main-window.png (or the file given
# as the first argument). BUILD_DIR picks the build (default build/dev,
# configured when missing).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/docs/main-window.png}
build=$(cd "$root" && realpath -m "${BUILD_DIR:-build/dev}")

if [ "${QUORVIT_SCREENSHOT_INSIDE:-}" != 1 ]; then
    for tool in xvfb-run xdotool import; do
        command -v "$tool" >/dev/null || { echo "$tool is missing: ./scripts/setup.sh installs it" >&2; exit 1; }
    done
    [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON >/dev/null
    cmake --build "$build" --target quorvit -j"$(nproc)"
    mkdir -p "$(dirname "$out")"
    out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")
    QUORVIT_SCREENSHOT_INSIDE=1 BUILD_DIR="$build" exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$out"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir phone
# Start-up texts of the entry fields, as a user might keep them.
printf '[Options]\r\nURL=http://texts.example.com/\r\nCaption=\xcc\xee\xff \xea\xed\xe8\xe3\xe0\r\n' >quorvit.ini

# The pictures show the Russian built-in texts, whatever the locale.
LC_ALL= LC_MESSAGES= LANG=C.UTF-8 QT_QPA_PLATFORM=xcb "$build/bin/quorvit" &
pid=$!
trap 'kill $pid 2>/dev/null; rm -rf "$work"' EXIT
window=
for _ in $(seq 150); do
    window=$(xdotool search --name '^Quorvit$' 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "the window did not appear" >&2; exit 1; }
sleep 2 # the first monitor tick fills the phone status line
import -window "$window" "$out"
echo "wrote $out"
