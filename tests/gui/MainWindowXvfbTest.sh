#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Starts the real program on an X server of its own (Xvfb) under a window
# manager (jwm), with the virtual phone plugged in, and checks that its
# window shows and that its console follows the phone; that a dialog stays
# above the disabled main window when that is clicked, that the main
# window's close box does nothing while the dialog is open and that Escape
# closes the dialog, also after a click on the main window; that the dialog
# opens at the same place every time; that a set step asks before it
# uploads to the connected phone, and that No uploads nothing; then closes
# the program through its File menu.
# Usage: MainWindowXvfbTest.sh PATH/TO/quorvit
# Exit status 77 (skipped) when Xvfb, xdotool, jwm or wmctrl is missing.
set -u

if [ "${1:-}" != "--inside" ]; then
    for tool in Xvfb xdotool xwininfo xprop jwm wmctrl; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: $tool is not installed"
            exit 77
        fi
    done
    exec "$(dirname "$0")/own-display.sh" "$0" --inside "$@"
fi

program=$(readlink -f "$2")
sourceDir=$(cd "$(dirname "$0")/../.." && pwd)
home=$(mktemp -d)
trap 'kill ${wm:-} 2>/dev/null; rm -rf "$home"' EXIT
cd "$home" || exit 1
mkdir phone
# A book split before, at its first of three sets.
mkdir -p temp/war/2
for part in 1 2 3 4 5 6 7 8 9 10; do
    printf '<html><body>part %s</body></html>' "$part" >"temp/war/2/part$part.htm"
done
printf 'sets=3\nparts=25\nset=1\n' >temp/war/progress
printf 'war\n' >temp/current.book
export QUORVIT_CONSOLE_LOG="$home/console.log"
# The Russian built-in texts, whatever the locale of the one who runs it.
unset LC_ALL LC_MESSAGES
export LANG=C.UTF-8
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

# Visible windows titled exactly $1, one id a line.
windows_titled() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null
}

HOME=$home jwm >/dev/null 2>&1 &
wm=$!
for _ in $(seq 50); do
    wmctrl -m >/dev/null 2>&1 && break
    sleep 0.1
done
wmctrl -m >/dev/null 2>&1 || fail "the window manager did not start"

"$program" &
pid=$!

window=
for _ in $(seq 150); do
    window=$(windows_titled Quorvit | head -1)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "no window titled Quorvit"
for _ in $(seq 50); do
    xwininfo -id "$window" | grep -q 'Map State: IsViewable' && break
    sleep 0.1
done
xwininfo -id "$window" | grep -q 'Map State: IsViewable' || fail "the window is not shown"
# The desktop entry's StartupWMClass ties the window to it.
entryClass=$(sed -n 's/^StartupWMClass=//p' "$sourceDir/resources/desktop/org.example.Quorvit.desktop")
xprop -id "$window" WM_CLASS | grep -q "\"$entryClass\"\$" \
    || fail "the window's class, $(xprop -id "$window" WM_CLASS), is not the desktop entry's $entryClass"
width=$(xwininfo -id "$window" | awk '/Width:/ {print $2}')
[ "$width" -ge 529 ] || fail "window width $width below 529"

wait_line 'Укажите необходимые данные и нажмите "Сгенерировать"' || fail "no start message"
wait_line 'Подключение к телефону: OK' || fail "the plugged phone was not reported"
grep -qE '^В памяти телефона свободно: [0-9]+ Кб$' console.log || fail "no free-memory line"

mv phone unplugged
wait_line 'Телефон не подключен.' || fail "the unplugged phone was not reported"

# The File menu, once its window is shown; then a key path through it.
shown() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
open_file_menu() {
    local before
    before=$(shown)
    xdotool mousemove --window "$window" 20 10 click 1
    for _ in $(seq 50); do
        [ "$(shown)" -gt "$before" ] && return 0
        sleep 0.1
    done
    return 1
}

# The settings dialog: the item above Exit.
open_file_menu || fail "the File menu did not open"
xdotool key Up Up Return
dialog=
for _ in $(seq 50); do
    dialog=$(windows_titled 'Настройки' | head -1)
    [ -n "$dialog" ] && break
    sleep 0.1
done
[ -n "$dialog" ] || fail "the settings dialog did not open"
transient_for=$(xprop -id "$dialog" WM_TRANSIENT_FOR | awk '{print $NF}')
[ "$((transient_for))" -eq "$window" ] || fail "the dialog is transient for $transient_for, not the main window"

# A click on the disabled main window, beside the dialog, must not bury it.
eval "$(xdotool getwindowgeometry --shell "$dialog")"
dialog_x=$((X + WIDTH / 2))
dialog_y=$((Y + HEIGHT / 2))
eval "$(xdotool getwindowgeometry --shell "$window")"
main_height=$HEIGHT
xdotool mousemove --window "$window" 10 $((HEIGHT - 10)) click 1
sleep 0.5
xdotool mousemove "$dialog_x" "$dialog_y"
eval "$(xdotool getmouselocation --shell)"
[ "$WINDOW" = "$dialog" ] || fail "after a click on the main window the dialog lies below it"

# The main window's close box does nothing while the dialog is open.
wmctrl -i -c "$window"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the close box ended the program while a dialog was open"
xwininfo -id "$window" | grep -q 'Map State: IsViewable' || fail "the close box closed the main window"

# Escape closes the dialog.
xdotool key Escape
for _ in $(seq 30); do
    [ -z "$(windows_titled 'Настройки')" ] && break
    sleep 0.1
done
[ -z "$(windows_titled 'Настройки')" ] || fail "Escape did not close the dialog"

# The dialog opens at the same place every time, and Escape reaches it
# after a click on the main window.
open_settings() {
    open_file_menu || fail "the File menu did not open"
    xdotool key Up Up Return
    for _ in $(seq 50); do
        dialog=$(windows_titled 'Настройки' | head -1)
        [ -n "$dialog" ] && break
        sleep 0.1
    done
    [ -n "$dialog" ] || fail "the settings dialog did not open"
    sleep 0.3
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
}
first_place=
for _ in 1 2 3; do
    open_settings
    [ -z "$first_place" ] && first_place="$X,$Y"
    [ "$X,$Y" = "$first_place" ] || fail "the dialog opened at $X,$Y, before at $first_place"
    xdotool mousemove --window "$window" 10 $((main_height - 10)) click 1
    sleep 0.3
    xdotool key Escape
    for _ in $(seq 30); do
        [ -z "$(windows_titled 'Настройки')" ] && break
        sleep 0.1
    done
    [ -z "$(windows_titled 'Настройки')" ] || fail "Escape after a click on the main window did not reach the dialog"
done

# A set step with the phone plugged in asks first; No (Escape) leaves the
# lists, the position and the phone as they were.
mv unplugged phone
for _ in $(seq 150); do
    [ "$(grep -cxF 'Подключение к телефону: OK' console.log)" -ge 2 ] && break
    sleep 0.1
done
[ "$(grep -cxF 'Подключение к телефону: OK' console.log)" -ge 2 ] || fail "the phone plugged in again was not reported"
open_file_menu || fail "the File menu did not open"
xdotool key Cyrillic_es
question=
for _ in $(seq 50); do
    question=$(windows_titled 'Переход к набору' | head -1)
    [ -n "$question" ] && break
    sleep 0.1
done
[ -n "$question" ] || fail "File / Next set asked nothing before it uploaded"
sleep 0.5
[ -z "$(ls phone)" ] || fail "the phone took files before the question was answered: $(ls phone)"
xdotool key Escape
for _ in $(seq 30); do
    [ -z "$(windows_titled 'Переход к набору')" ] && break
    sleep 0.1
done
[ -z "$(windows_titled 'Переход к набору')" ] || fail "Escape did not answer the question"
wait_line 'Переход к другому набору отменён.' || fail "no word that the step was cancelled"
sleep 0.5
[ -z "$(ls phone)" ] || fail "the phone took files after No: $(ls phone)"
[ "$(cat temp/war/progress)" = "$(printf 'sets=3\nparts=25\nset=1')" ] || fail "No moved the book"
[ -z "$(ls upload 2>/dev/null)" ] || fail "No generated a set: $(ls upload)"

# File menu, then its last item (Exit).
open_file_menu || fail "the File menu did not open"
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
