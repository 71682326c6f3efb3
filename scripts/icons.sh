#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Redraws the program's PNG icons from resources/desktop/quorvit.svg; run it
# after changing the SVG and commit the result. Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
svg=$root/resources/desktop/quorvit.svg
out=$root/resources/desktop/icons
mkdir -p "$out"
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" "$svg" -o "$out/quorvit-$size.png"
done
