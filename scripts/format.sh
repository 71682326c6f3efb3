#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Formats every C and C++ file that git tracks with .clang-format.
# With --check: changes nothing, lists the files that differ and fails if any
# do, or if a source file lacks its SPDX line (scripts/spdx.sh adds them).
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
    bad=()
    for f in "${files[@]}"; do
        clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
    done
    if [ ${#bad[@]} -ne 0 ]; then
        echo "Not formatted (run scripts/format.sh):" >&2
        printf '  %s\n' "${bad[@]}" >&2
        exit 1
    fi
    echo "Formatting: ${#files[@]} files checked, all formatted."
    scripts/spdx.sh --check
else
    clang-format -i "${files[@]}"
fi
