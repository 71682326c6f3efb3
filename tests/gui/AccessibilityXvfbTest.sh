#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Starts the real program on an X server of its own under a window manager
# (jwm), with the desktop's accessibility bus and the virtual phone plugged
# in, and reads its windows through AT-SPI as a screen reader does
# (atspi-reader.py, one start of the program for each check):
# - in the main window and in each dialog (opened through its button or
#   menu item), every focusable control that shows has a non-empty name,
#   and no two in one window the same;
# - what is typed after a click on the main window lands in the open
#   dialog's focused field;
# - Tab goes through the main window row by row, the bottom row last;
# - Generate, Delete and Upload each end with their outcome on the status
#   line, and the progress bar counts the upload and is empty after it.
# Then it measures how fast the window answers the bus while a 100 MB
# split runs (figures printed, not judged).
# Usage: AccessibilityXvfbTest.sh PATH/TO/quorvit
# Exit status 77 (skipped) when Xvfb, dbus-run-session, jwm, wmctrl,
# xdotool or pyatspi is missing.
set -u

if [ "${1:-}" != "--inside" ]; then
    for tool in Xvfb dbus-run-session jwm wmctrl xdotool xprop xwininfo; do
        command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
    done
    /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is not installed"; exit 77; }
    exec "$(dirname "$0")/own-display.sh" dbus-run-session -- "$0" --inside "$@"
fi

program=$(readlink -f "$2")
reader=$(cd "$(dirname "$0")" && pwd)/atspi-reader.py
home=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; kill ${wm:-} 2>/dev/null; rm -rf "$home"' EXIT
cd "$home" || exit 1
mkdir phone
export QUORVIT_CONSOLE_LOG="$home/console.log"
# The Russian built-in texts, whatever the locale of the one who runs it.
unset LC_ALL LC_MESSAGES
export LANG=C.UTF-8
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
unset P2KAPI_PHONE_DIR

# Starts jwm and waits up to 60 s until it answers; a jwm that ended before
# it came up is started again, twice at most, and its log printed.
start_wm() {
    local attempt
    for attempt in 1 2 3; do
        HOME=$home jwm >"$home/jwm.log" 2>&1 &
        wm=$!
        for _ in $(seq 600); do
            wmctrl -m >/dev/null 2>&1 && return 0
            kill -0 "$wm" 2>/dev/null || break
            sleep 0.1
        done
        echo "jwm did not come up (attempt $attempt): $(cat "$home/jwm.log")"
        kill "$wm" 2>/dev/null
    done
    echo "FAIL: no window manager came up"
    exit 1
}
start_wm

# One start of the program for each check, with a console of its own, so
# that no check depends on what an earlier one left open.
run() {
    rm -f "$home/console.log"
    "$program" >"$home/program.log" 2>&1 &
    pid=$!
    QUORVIT_PID=$pid /usr/bin/python3 "$reader" "$@"
    local status=$?
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=
    [ "$status" = 0 ] || { echo "--- check $*; program:"; cat "$home/program.log"; }
    return "$status"
}

failed=0
# Names of the controls, window by window.
for window in main url-autofill caption-autofill split settings about; do
    run "$window" || failed=1
done

# Typed text reaches the dialog after a click on the main window.
for dialog in url-autofill caption-autofill split settings; do
    run typing "$dialog" || failed=1
done

# Two small texts to enter and generate.
printf 'Первый текст.\n' | iconv -t CP1251 >"$home/one.txt"
printf 'Второй текст.\n' | iconv -t CP1251 >"$home/two.txt"
run tab-order "$home/one.txt" || failed=1
run status-line "$home/one.txt" "$home/two.txt" || failed=1

# 100 MB of 100-byte lines once converted.
python3 -c '
import sys
block = (b"x" * 94 + b"\n") * 10240
with open(sys.argv[1], "wb") as out:
    for _ in range(100):
        out.write(block)
' "$home/big.txt"
run split-answers "$home/big.txt" || failed=1
# 1024000 lines, 358 to a part of 35 KB: 2861 parts in 287 folders.
[ -f "$home/temp/big/287/part1.htm" ] || { echo "FAIL: the split through the dialog did not end"; failed=1; }

[ "$failed" = 0 ] && echo "PASS: names, typing into dialogs, Tab order and status line as expected"
exit "$failed"
