#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The time from Cancel to the split dialog's answer while the 30,000 parts of
# an earlier split are removed, on the real dialog (offscreen), three runs.
#
#   bench/cancel_removal.sh [PATH/TO/cancel_removal_bench] [FOLDERS]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bench="${1:-$here/../build/release/bin/cancel_removal_bench}"
if [[ ! -x "$bench" ]]; then
    echo "cancel_removal: no cancel_removal_bench at $bench (build the target cancel_removal_bench)" >&2
    exit 2
fi
echo "$(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"
for run in 1 2 3; do
    QT_QPA_PLATFORM=offscreen "$bench" "${2:-3000}" 2>/dev/null
done
