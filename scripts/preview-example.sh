#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Draws the first screen of a page on the C550, made from a UTF-8 text of the
# encodings corpus, into docs/preview-c550.png (or the file given as the first
# argument). BUILD_DIR picks the build (default build/dev, configured when
# missing).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/docs/preview-c550.png}")
build=$(cd "$root" && realpath -m "${BUILD_DIR:-build/dev}")

[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" --target quorvit-cli -j"$(nproc)"
mkdir -p "$(dirname "$out")"

# A folder of its own, so that no quorvit.ini of the caller's changes the page.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/quorvit-cli" -C "$work" preview --model c550 --html --caption "Каштанка" \
    "$root/tests/data/encodings/utf-8/chekhov-kashtanka.txt" -o "$out"
