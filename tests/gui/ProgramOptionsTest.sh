#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The window program's options: --help and --version answer without a display
# and create nothing; --desktop works in $XDG_DATA_HOME/quorvit (made when
# missing); --workdir works in the folder given; a shell start works in the
# current folder.
# Usage: ProgramOptionsTest.sh PATH/TO/quorvit
set -u
program=$(readlink -f "$1")
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

mkdir "$top/shell"
cd "$top/shell" || exit 1
for option in --help -h --version -v; do
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_DATA_HOME="$top/data" "$program" "$option" 2>&1)
    status=$?
    [ "$status" = 0 ] || fail "$option exited $status: $out"
    case "$option" in
        --help | -h) [[ "$out" == *"--workdir <DIR>"* && "$out" == *"--desktop"* ]] || fail "$option printed: $out" ;;
        *) [[ "$out" == "Quorvit 2.0.1"$'\n'"License GPL-2.0-or-later"* ]] || fail "$option printed: $out" ;;
    esac
done
[ -z "$(ls -A "$top/shell")" ] && [ ! -e "$top/data" ] || fail "--help or --version created files"

# Starts the program offscreen and waits until it has made its work folders in
# the folder expected, then ends it.
starts_in() {
    local expected=$1
    shift
    QT_QPA_PLATFORM=offscreen XDG_DATA_HOME="$top/data" "$program" "$@" >"$top/program.log" 2>&1 &
    local pid=$!
    for _ in $(seq 100); do
        [ -d "$expected/upload" ] && [ -d "$expected/temp" ] && break
        sleep 0.1
    done
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    [ -d "$expected/upload" ] || { cat "$top/program.log"; fail "$* did not work in $expected"; }
}

starts_in "$top/data/quorvit" --desktop
[ ! -e "$top/shell/upload" ] || fail "--desktop worked in the current folder"
mkdir "$top/chosen"
starts_in "$top/chosen" --workdir "$top/chosen"
[ ! -e "$top/shell/upload" ] || fail "--workdir worked in the current folder"
starts_in "$top/shell"

# A later start in the same folder hands its files to the window open there
# and ends at once; the window adds them (the console tells the UTF-8 file's
# encoding). A start in another folder opens a window of its own.
printf 'Глава 1\n' >"$top/shell/book.txt"
(cd "$top/shell" && QT_QPA_PLATFORM=offscreen QUORVIT_CONSOLE_LOG="$top/console.log" exec "$program") >"$top/first.log" 2>&1 &
first=$!
for _ in $(seq 100); do
    grep -q . "$top/console.log" 2>/dev/null && break
    sleep 0.1
done
out=$(cd "$top/shell" && QT_QPA_PLATFORM=offscreen timeout 10 "$program" book.txt 2>&1)
status=$?
[ "$status" = 0 ] || fail "a second start in the same folder gave $status: $out"
for _ in $(seq 50); do
    grep -q "$top/shell/book.txt" "$top/console.log" 2>/dev/null && break
    sleep 0.1
done
grep -q "$top/shell/book.txt" "$top/console.log" || fail "the open window did not take the file: $(cat "$top/console.log")"
kill -0 "$first" 2>/dev/null || fail "the first window ended"
mkdir "$top/second"
status=0
QT_QPA_PLATFORM=offscreen timeout 3 "$program" --workdir "$top/second" >"$top/second.log" 2>&1 || status=$?
[ "$status" = 124 ] || fail "a start in another folder gave $status: $(cat "$top/second.log")"
kill "$first" 2>/dev/null
wait "$first" 2>/dev/null

out=$(QT_QPA_PLATFORM=offscreen "$program" --workdir "$top/absent" 2>&1)
status=$?
[ "$status" = 1 ] && [[ "$out" == *"cannot work in $top/absent"* ]] || fail "a missing --workdir gave $status: $out"
[ ! -e "$top/absent" ] || fail "a missing --workdir was made"

[ "$failed" = 0 ] && echo "PASS: the program's options"
exit "$failed"
