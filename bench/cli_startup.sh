#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# What each quorvit-cli command costs to start: instructions counted by
# callgrind (the whole process, the dynamic loader included) and the peak
# resident memory, beside `iconv --version` for scale. Only preview loads
# QtGui, in its own program; the libraries of books, ICU and libusb come with
# the first command that needs them, none of these.
#
#   bench/cli_startup.sh [PATH/TO/quorvit-cli]
#
# Without an argument it uses build/release/bin/quorvit-cli of this checkout.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cli="${1:-$here/../build/release/bin/quorvit-cli}"
if [[ ! -x "$cli" ]]; then
    echo "cli_startup: no quorvit-cli at $cli" >&2
    exit 2
fi
cli="$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")"
for tool in valgrind /usr/bin/time iconv; do
    command -v "$tool" >/dev/null || {
        echo "cli_startup: $tool is missing (apt-get install valgrind time libc-bin)" >&2
        exit 2
    }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/cli-startup.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# A workspace with the virtual phone plugged in and a split book.
mkdir -p "$work/ws/phone"
seq -f 'Line %g of a long story.' 2000 > "$work/ws/war.txt"
"$cli" -C "$work/ws" split war.txt > /dev/null
unset P2KAPI_PHONE_DIR P2KAPI_CAPACITY

# Prints "instructions peak_kb" of one command run in the workspace.
measure() {
    # Children too, so that preview counts its preview program.
    rm -f "$work"/cg.out.*
    valgrind --tool=callgrind --trace-children=yes --callgrind-out-file="$work/cg.out.%p" "$@" \
        > /dev/null 2> "$work/cg.log" || true
    local ir
    ir=$(awk '/^(summary|totals):/ { sum += $2; nextfile } END { print sum }' "$work"/cg.out.*)
    local kb
    /usr/bin/time -f '%M' -o "$work/rss" "$@" > /dev/null 2>&1 || true
    kb=$(cat "$work/rss")
    echo "$ir $kb"
}

printf '%-40s %14s %9s\n' command instructions "peak MB"
row() {
    local name="$1"
    shift
    read -r ir kb <<<"$(cd "$work/ws" && measure "$@")"
    awk -v n="$name" -v ir="$ir" -v kb="$kb" 'BEGIN { printf "%-40s %14d %9.1f\n", n, ir, kb / 1024 }'
}
row "iconv --version" iconv --version
row "quorvit-cli --version" "$cli" --version
row "quorvit-cli --help" "$cli" --help
row "quorvit-cli status --phone virtual" "$cli" status --phone virtual
row "quorvit-cli settings sections" "$cli" settings sections
row "quorvit-cli settings get Options EnError" "$cli" settings get Options EnError 0
row "quorvit-cli book status" "$cli" book status
row "quorvit-cli generate --help" "$cli" generate --help
row "quorvit-cli split --help" "$cli" split --help
row "quorvit-cli upload --help" "$cli" upload --help
row "quorvit-cli delete --help" "$cli" delete --help
row "quorvit-cli phone --help" "$cli" phone --help
row "quorvit-cli preview --help (QtGui)" "$cli" preview --help
