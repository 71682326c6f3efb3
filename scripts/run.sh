#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Sets up, builds and starts Quorvit. The program works in the folder given as
# the first argument (default: ./workspace): quorvit.ini, upload/, temp/ and the
# virtual phone's folder phone/ live there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake --preset release -S "$root" >/dev/null
cmake --build "$root/build/release" -j"$(nproc)"
work=${1:-$root/workspace}
mkdir -p "$work"
cd "$work"
exec "$root/build/release/bin/quorvit"
