#!/bin/bash
# Starts the real program on an X server of its own (Xvfb), with the virtual
# phone plugged in, and checks that its window shows and that its console
# follows the phone; then closes it through its File menu.
# Usage: MainWindowXvfbTest.sh PATH/TO/quorvit
# Exit status 77 (skipped) when Xvfb or xdotool is missing.
set -u

if [ "${1:-}" != "--inside" ]; then
    for tool in xvfb-run Xvfb xdotool xwininfo; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: $tool is not installed"
            exit 77
        fi
    done
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside "$@"
fi

program=$(readlink -f "$2")
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cd "$home" || exit 1
mkdir phone
export QUORVIT_CONSOLE_LOG="$home/console.log"
export QT_QPA_PLATFORM=xcb
unset P2KAPI_PHONE_DIR

fail() {
    echo "FAIL: $*"
    [ -f console.log ] && { echo "--- console:"; cat console.log; }
    [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
    exit 1
}

# Waits up to 15 s for a console line.
wait_line() {
    for _ in $(seq 150); do
        grep -qxF -- "$1" console.log 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

"$program" &
pid=$!

window=
for _ in $(seq 150); do
    window=$(xdotool search --name '^Quorvit$' 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "no window titled Quorvit"
for _ in $(seq 50); do
    xwininfo -id "$window" | grep -q 'Map State: IsViewable' && break
    sleep 0.1
done
xwininfo -id "$window" | grep -q 'Map State: IsViewable' || fail "the window is not shown"
width=$(xwininfo -id "$window" | awk '/Width:/ {print $2}')
[ "$width" -ge 529 ] || fail "window width $width below 529"

wait_line 'Укажите необходимые данные и нажмите "Сгенерировать"' || fail "no start message"
wait_line 'Подключение к телефону: OK' || fail "the plugged phone was not reported"
grep -qE '^В памяти телефона свободно: [0-9]+ Кб$' console.log || fail "no free-memory line"

mv phone unplugged
wait_line 'Телефон не подключен.' || fail "the unplugged phone was not reported"

# File menu, then its last item (Exit), once the menu's window is shown.
shown() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
before=$(shown)
xdotool mousemove --window "$window" 20 10 click 1
for _ in $(seq 50); do
    [ "$(shown)" -gt "$before" ] && break
    sleep 0.1
done
[ "$(shown)" -gt "$before" ] || fail "the File menu did not open"
xdotool key Up Return
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    fail "the program did not end after File / Exit"
fi
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
echo "PASS"
