#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Starts the real program on an X server of its own (Xvfb) under a window
# manager (jwm), with the virtual phone plugged in, and checks as a user
# sees it:
# - the window shows, carries the desktop entry's class, and its console
#   follows the phone being plugged and unplugged;
# - each dialog (settings, split, About, the two autofill dialogs), opened
#   three times through its menu item or mnemonic, opens at the same place
#   every time, centred on the main window, and stays above the main window
#   when that is clicked; Escape then still reaches and closes it;
# - the main window's close box does nothing while a dialog is open;
# - a set step asks before it uploads to the connected phone, and No
#   uploads nothing;
# then closes the program through its File menu.
# No step waits a fixed time for its verdict: each polls for what it
# expects, up to a limit that only a failure reaches, and a failure names
# the step and what it saw.
# Usage: MainWindowXvfbTest.sh PATH/TO/quorvit
# Exit status 77 (skipped) when Xvfb, xdotool, jwm, wmctrl or xmodmap is
# missing.
set -u

if [ "${1:-}" != "--inside" ]; then
    for tool in Xvfb xdotool xwininfo xprop jwm wmctrl xmodmap; do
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

# ---------------------------------------------------------------- helpers

# The step under way, which a failure names.
step=
# Seconds a wait may last. A passing run never waits that long, so it may be
# generous for a loaded machine.
limit=60

fail() {
    echo "FAIL in step \"$step\": $*"
    echo "--- the program's windows shown (id, title):"
    [ -n "${pid:-}" ] && for shownWindow in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        echo "$shownWindow $(xdotool getwindowname "$shownWindow" 2>/dev/null)"
    done
    echo "active $(xdotool getactivewindow 2>/dev/null), keyboard focus $(xdotool getwindowfocus 2>/dev/null)"
    [ -f console.log ] && { echo "--- console:"; cat console.log; }
    [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
    exit 1
}

# Runs "$@" every tenth of a second until it succeeds; false after $limit s.
poll() {
    local end=$((SECONDS + limit))
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.1
    done
}

has_line() { grep -qxF -- "$1" console.log 2>/dev/null; }
line_count() { grep -cxF -- "$1" console.log 2>/dev/null; }
wait_line() { poll has_line "$1" || fail "no console line \"$1\""; }

# Visible windows titled exactly $1, one id a line.
windows_titled() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null; }
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
# Sets $found to the window titled $1 once it is mapped.
titled_shown() {
    found=$(windows_titled "$1" | head -1)
    [ -n "$found" ] && viewable "$found"
}
wait_window() { poll titled_shown "$1" || fail "no window titled \"$1\" showed"; }
none_titled() { [ -z "$(windows_titled "$1")" ]; }
wait_closed() { poll none_titled "$1" || fail "\"$1\" is still shown"; }

# The client area's absolute place and size, "X Y WIDTH HEIGHT".
client_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
        /Width:/ {w = $NF} /Height:/ {h = $NF} END {print x, y, w, h}'
}
# Sets $geometry once two reads a moment apart agree: the window is placed.
settled() {
    local first
    first=$(client_geometry "$1")
    sleep 0.2
    geometry=$(client_geometry "$1")
    [ "$geometry" = "$first" ]
}

# The time of the last click or key the program took on the main window:
# Qt stamps it on the window's user time window.
user_time() {
    local stamped
    stamped=$(xprop -id "$window" _NET_WM_USER_TIME_WINDOW 2>/dev/null | awk '/window id/ {print $NF}')
    xprop -id "${stamped:-$window}" _NET_WM_USER_TIME 2>/dev/null | awk '{print $NF}'
}
time_differs() { [ "$(user_time)" != "$1" ]; }
# Clicks the main window near its lower left corner, and waits until the
# program has taken the click.
click_main() {
    local before
    before=$(user_time)
    xdotool mousemove --window "$window" 10 $((main_height - 10)) click 1
    poll time_differs "$before" || fail "the program took no click on the main window"
}

# The window active, and the window under a point.
active() { xdotool getactivewindow 2>/dev/null; }
# $1 is the active window and has the keyboard focus: the window manager
# names the active window a moment before it hands the focus over.
is_active() { [ "$(active)" = "$1" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
top_at() {
    xdotool mousemove "$1" "$2"
    eval "$(xdotool getmouselocation --shell)"
    echo "$WINDOW"
}
# The dialog $1 has the keyboard and lies above everything at its middle,
# in two reads a moment apart.
dialog_on_top_once() { is_active "$1" && [ "$(top_at "$2" "$3")" = "$1" ]; }
dialog_on_top() { dialog_on_top_once "$@" && sleep 0.2 && dialog_on_top_once "$@"; }

# The File menu, once its window is shown; then a key path through it.
shown() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
more_shown() { [ "$(shown)" -gt "$1" ]; }
open_file_menu() {
    poll is_active "$window" || fail "the main window is not active but $(active)"
    local before
    before=$(shown)
    xdotool mousemove --window "$window" 20 10 click 1
    poll more_shown "$before" || fail "the File menu did not open"
}
# Keys to the main window, once it has the keyboard.
main_keys() {
    poll is_active "$window" || fail "the main window is not active but $(active)"
    xdotool key "$@"
}
# The menu of the mnemonic $1 (Alt+$1), once its window is shown.
open_menu() {
    local before
    before=$(shown)
    main_keys "alt+$1"
    poll more_shown "$before" || fail "Alt+$1 opened no menu"
}

# Binds each Cyrillic letter $@ (by its keysym name) to a free key of its
# own before the program starts. Otherwise xdotool binds a spare key for a
# moment for each, and a program that rereads the key map late takes the
# key for none.
bind_cyrillic() {
    local free letter
    read -r -a free <<<"$(xmodmap -pke | awk 'NF == 3 {print $2}' | tr '\n' ' ')"
    [ "${#free[@]}" -ge "$#" ] || fail "only ${#free[@]} free keys for $# letters"
    for letter in "$@"; do
        xmodmap -e "keycode ${free[0]} = Cyrillic_$letter Cyrillic_${letter^^}" || fail "xmodmap bound no Cyrillic_$letter"
        free=("${free[@]:1}")
    done
}

# ---------------------------------------------------------------- the window

# Starts jwm and waits until it answers; a jwm that ended before it came up
# is started again, twice at most, and its log printed.
wm_answers_or_ended() { wmctrl -m >/dev/null 2>&1 || ! kill -0 "$wm" 2>/dev/null; }
start_wm() {
    local attempt
    for attempt in 1 2 3; do
        HOME=$home jwm >"$home/jwm.log" 2>&1 &
        wm=$!
        poll wm_answers_or_ended || fail "jwm runs but does not answer: $(cat "$home/jwm.log")"
        kill -0 "$wm" 2>/dev/null && return 0
        echo "jwm ended before it came up (attempt $attempt): $(cat "$home/jwm.log")"
    done
    fail "no window manager came up"
}

step="the window manager starts"
start_wm
step="the Cyrillic keys"
bind_cyrillic en er pe o a ve es

step="the main window shows"
"$program" &
pid=$!
wait_window Quorvit
window=$found
# The desktop entry's StartupWMClass ties the window to it.
entryClass=$(sed -n 's/^StartupWMClass=//p' "$sourceDir/resources/desktop/org.example.Quorvit.desktop")
xprop -id "$window" WM_CLASS | grep -q "\"$entryClass\"\$" \
    || fail "the window's class, $(xprop -id "$window" WM_CLASS), is not the desktop entry's $entryClass"
poll settled "$window" || fail "the main window kept moving: $geometry"
read -r main_x main_y main_width main_height <<<"$geometry"
[ "$main_width" -ge 529 ] || fail "window width $main_width below 529"

step="the console follows the phone"
wait_line 'Укажите необходимые данные и нажмите "Сгенерировать"'
wait_line 'Подключение к телефону: OK'
grep -qE '^В памяти телефона свободно: [0-9]+ Кб$' console.log || fail "no free-memory line"
mv phone unplugged
wait_line 'Телефон не подключен.'

# ---------------------------------------------------------------- dialogs

# How each dialog opens, and its title.
open_dialog() {
    case $1 in
    settings) open_file_menu && xdotool key Cyrillic_en ;;    # Файл → &Настройки
    split) main_keys alt+Cyrillic_er ;;                       # &Разрезать файл
    about) open_menu Cyrillic_pe && xdotool key Cyrillic_o ;; # &Помощь → &О программе...
    url-autofill) main_keys alt+Cyrillic_a ;;                 # &Автозаполнение
    caption-autofill) main_keys alt+Cyrillic_ve ;;            # А&втозаполнение
    esac
}
title_of() {
    case $1 in
    settings) echo 'Настройки' ;;
    split) echo 'Разрезание файла' ;;
    about) echo 'About...' ;;
    url-autofill) echo 'Автозаполнение: URL' ;;
    caption-autofill) echo 'Автозаполнение: Описание' ;;
    esac
}

# The dialog's client area is centred on the main window's: the centres
# differ by rounding at most, and by the title bar should the window manager
# have placed the frame where the client was asked for.
check_centred() {
    local x y w h top
    read -r x y w h <<<"$2"
    top=$(xprop -id "$1" _NET_FRAME_EXTENTS | awk -F'[ ,=]+' '{print $(NF-1)}')
    local dx=$((2 * x + w - 2 * main_x - main_width)) dy=$((2 * y + h - 2 * main_y - main_height))
    [ "${dx#-}" -le 6 ] && [ "${dy#-}" -le $((6 + 2 * ${top:-0})) ] \
        || fail "the dialog ($2) is not centred on the main window ($main_x $main_y $main_width $main_height)"
}

# Opens the dialog $1, checks its place against that of its first showing
# and that it is centred; leaves its id in $dialog.
declare -A places
open_and_place() {
    local title
    title=$(title_of "$1")
    open_dialog "$1"
    wait_window "$title"
    dialog=$found
    local owner
    owner=$(xprop -id "$dialog" WM_TRANSIENT_FOR | awk '{print $NF}')
    [ "$((owner))" -eq "$window" ] || fail "the dialog is transient for $owner, not the main window"
    poll settled "$dialog" || fail "the dialog kept moving: $geometry"
    : "${places[$1]:=$geometry}"
    [ "$geometry" = "${places[$1]}" ] || fail "the dialog opened at $geometry, before at ${places[$1]}"
    check_centred "$dialog" "$geometry"
}

# A click on the main window must neither bury the dialog nor take the
# keyboard from it: the dialog is back on top and active, and Escape,
# typed then, closes it.
click_main_then_escape() {
    local x y w h
    read -r x y w h <<<"$geometry"
    click_main
    poll dialog_on_top "$dialog" $((x + w / 2)) $((y + h / 2)) \
        || fail "after a click on the main window the dialog is not on top with the keyboard:" \
            "active $(active), under its middle $(top_at $((x + w / 2)) $((y + h / 2))), the dialog $dialog"
    xdotool key Escape
    wait_closed "$(title_of "$1")"
}

# The main window's close box does nothing while a dialog is open: the
# program took the request, as a later click shows, and goes on.
step="the close box while the settings dialog is open"
open_and_place settings
wmctrl -i -c "$window"
click_main
kill -0 "$pid" 2>/dev/null || fail "the close box ended the program while a dialog was open"
viewable "$window" || fail "the close box closed the main window"
click_main_then_escape settings

for kind in settings split about url-autofill caption-autofill; do
    for showing in 1 2 3; do
        step="$kind dialog, showing $showing"
        open_and_place "$kind"
        click_main_then_escape "$kind"
    done
done

# ---------------------------------------------------------------- set step

step="a set step with the phone plugged in asks first"
mv unplugged phone
two_connects() { [ "$(line_count 'Подключение к телефону: OK')" -ge 2 ]; }
poll two_connects || fail "the phone plugged in again was not reported"
open_file_menu
xdotool key Cyrillic_es # Файл → &Следующий набор
wait_window 'Переход к набору'
[ -z "$(ls phone)" ] || fail "the phone took files before the question was answered: $(ls phone)"

# No (Escape) leaves the lists, the position and the phone as they were.
step="No to the set step"
xdotool key Escape
wait_closed 'Переход к набору'
wait_line 'Переход к другому набору отменён.'
[ -z "$(ls phone)" ] || fail "the phone took files after No: $(ls phone)"
[ "$(cat temp/war/progress)" = "$(printf 'sets=3\nparts=25\nset=1')" ] || fail "No moved the book"
[ -z "$(ls upload 2>/dev/null)" ] || fail "No generated a set: $(ls upload)"

# ---------------------------------------------------------------- exit

step="File / Exit"
open_file_menu
xdotool key Up Return # the last item
ended() { ! kill -0 "$pid" 2>/dev/null; }
poll ended || fail "the program did not end after File / Exit"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
[ -z "$(ls phone)" ] || fail "the phone took files after No: $(ls phone)"
echo "PASS"
