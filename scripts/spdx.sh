#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Puts the licence's SPDX line into every source file that git tracks and
# lacks it, in the comment form of the file's language: first line, or the
# line after a "#!" line. Running it again changes nothing.
# With --check: changes nothing, lists the files without it and fails if any.
set -euo pipefail
cd "$(dirname "$0")/.."
readonly kTag='SPDX-License-Identifier: GPL-2.0-or-later'

# Source files: code, build and test scripts; not the test data (but its
# scripts), pictures or documents.
mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h' '*.sh' '*.py' '*.cmake' '*.rules' 'CMakeLists.txt' \
    '*/CMakeLists.txt' '.ci/run' 'resources/bash-completion/*' \
    | grep -Ev '^tests/data/.*\.(c|cpp|h|cmake|rules)$|(^|/)CMakeLists\.txt\.' || true)

commentOf() {
    case $1 in
        *.c | *.cpp | *.h) echo "// $kTag" ;;
        *) echo "# $kTag" ;;
    esac
}

# Within the first lines, so that a licence line deep in a file (a string in
# this very script) does not count.
hasTag() {
    head -n 5 "$1" | grep -q 'SPDX-License-Identifier:'
}

if [ "${1:-}" = "--check" ]; then
    bad=()
    for f in "${files[@]}"; do
        [ -f "$f" ] || continue
        hasTag "$f" || bad+=("$f")
    done
    if [ ${#bad[@]} -ne 0 ]; then
        echo "No SPDX line (run scripts/spdx.sh):" >&2
        printf '  %s\n' "${bad[@]}" >&2
        exit 1
    fi
    echo "Licence: ${#files[@]} files checked, each has its SPDX line."
    exit 0
fi

added=0
for f in "${files[@]}"; do
    [ -f "$f" ] || continue
    hasTag "$f" && continue
    line=$(commentOf "$f")
    tmp=$(mktemp "$f.XXXXXX")
    if head -c 2 "$f" | grep -q '^#!'; then
        { head -n 1 "$f"; echo "$line"; tail -n +2 "$f"; } >"$tmp"
    else
        { echo "$line"; cat "$f"; } >"$tmp"
    fi
    chmod --reference="$f" "$tmp"
    mv "$tmp" "$f"
    added=$((added + 1))
done
echo "SPDX line added to $added files."
