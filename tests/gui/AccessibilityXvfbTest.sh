#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Starts the real program on an X server of its own with the desktop's
# accessibility bus, and reads its windows through AT-SPI as a screen reader
# does: in the main window and in each dialog (opened through its button or
# menu item), every focusable control that shows must have a non-empty name,
# and no two in one window the same. Then it measures how fast the window
# answers the bus while a 100 MB split runs (figures printed, not judged).
# Usage: AccessibilityXvfbTest.sh PATH/TO/quorvit
# Exit status 77 (skipped) when Xvfb, dbus-run-session or pyatspi is missing.
set -u

if [ "${1:-}" != "--inside" ]; then
    for tool in Xvfb dbus-run-session; do
        command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
    done
    /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is not installed"; exit 77; }
    exec "$(dirname "$0")/own-display.sh" dbus-run-session -- "$0" --inside "$@"
fi

program=$(readlink -f "$2")
home=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$home"' EXIT
cd "$home" || exit 1
# The Russian built-in texts, whatever the locale of the one who runs it.
unset LC_ALL LC_MESSAGES
export LANG=C.UTF-8
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1

cat >"$home/reader.py" <<'PY'
import statistics, sys, time
import pyatspi

mode = sys.argv[1]


def find_app():
    for _ in range(150):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name.lower() in ("quorvit", "quorvit.bin") and app.childCount > 0:
                return app
        time.sleep(0.1)
    return None


def walk(node, visit, depth=0):
    if node is None or depth > 40:
        return
    visit(node)
    # A combo box's list holds its choices, read as the combo's value.
    if node.getRoleName() == "list" and node.parent is not None and node.parent.getRoleName() == "combo box":
        return
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), visit, depth + 1)


def find(root, role, name=None):
    found = []

    def visit(node):
        if not found and node.getRoleName() == role and (name is None or node.name == name):
            found.append(node)

    walk(root, visit)
    return found[0] if found else None


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("press", "Press", "click", "activate"):
            action.doAction(i)
            return True
    return False


def showing_window(app, title):
    for _ in range(100):
        for i in range(app.childCount):
            window = app.getChildAtIndex(i)
            if window is not None and window.name == title and window.getState().contains(pyatspi.STATE_SHOWING):
                return window
        time.sleep(0.1)
    return None


def check_names(window):
    """Every focusable control that shows has a name, none twice in the window."""
    seen = {}
    problems = []

    def visit(node):
        states = node.getState()
        if states.contains(pyatspi.STATE_FOCUSABLE) and states.contains(pyatspi.STATE_SHOWING):
            name = node.name.strip()
            if not name:
                problems.append("%s: a %s without a name" % (window.name, node.getRoleName()))
            else:
                seen.setdefault(name, []).append(node.getRoleName())

    walk(window, visit)
    for name, roles in seen.items():
        if len(roles) > 1:
            problems.append("%s: %d controls named %r (%s)" % (window.name, len(roles), name, ", ".join(roles)))
    print("%s: %d focusable controls read" % (window.name, sum(len(r) for r in seen.values())))
    return problems


# What opens each dialog, and the dialog's title.
OPENERS = {
    "url-autofill": ("push button", "Autofill URL", "Автозаполнение: URL"),
    "caption-autofill": ("push button", "Autofill caption", "Автозаполнение: Описание"),
    "split": ("push button", "Разрезать файл", "Разрезание файла"),
    "settings": ("menu item", "Настройки", "Настройки"),
    "about": ("menu item", "О программе...", "About..."),
}

app = find_app()
if app is None:
    print("FAIL: the program did not show up on the accessibility bus")
    sys.exit(1)
main = showing_window(app, "Quorvit")
if main is None:
    print("FAIL: no main window on the bus")
    sys.exit(1)

if mode == "main":
    problems = check_names(main)
elif mode in OPENERS:
    role, name, title = OPENERS[mode]
    opener = find(main, role, name)
    if opener is None or not press(opener):
        print("FAIL: cannot press the %s %r" % (role, name))
        sys.exit(1)
    dialog = showing_window(app, title)
    if dialog is None:
        print("FAIL: the dialog %r did not show" % title)
        sys.exit(1)
    problems = check_names(dialog)
elif mode == "split-answers":
    # The main window's file field names the big file; the split button
    # opens the dialog with it, at 35 KB a part.
    field = find(main, "text", "Файл:")
    field.queryEditableText().setTextContents(sys.argv[2])
    press(find(main, "push button", "Разрезать файл"))
    dialog = showing_window(app, "Разрезание файла")
    slider = find(dialog, "slider")
    slider.queryValue().currentValue = 35
    start = time.monotonic()
    press(find(dialog, "push button", "Разрезать"))
    # Each read of the progress bar is a round trip through the window's thread.
    trips = []
    bar = None
    while time.monotonic() - start < 120:
        asked = time.monotonic()
        if bar is None:
            bar = find(dialog, "progress bar", "Split progress")
            showing = bar is not None
        else:
            bar.queryValue().currentValue
            showing = bar.getState().contains(pyatspi.STATE_SHOWING)
        trips.append((time.monotonic() - asked) * 1000)
        if not showing and not dialog.getState().contains(pyatspi.STATE_SHOWING):
            break
        time.sleep(0.01)
    took = time.monotonic() - start
    trips.sort()
    print("100 MB split through the dialog: %.1f s; bus round trips meanwhile: %d, median %.1f ms, "
          "95th percentile %.1f ms, worst %.1f ms (goal: within 100 ms)"
          % (took, len(trips), statistics.median(trips), trips[int(len(trips) * 0.95) - 1] if trips else 0,
             trips[-1] if trips else 0))
    problems = []
else:
    print("unknown mode " + mode)
    sys.exit(2)

for problem in problems:
    print("FAIL: " + problem)
sys.exit(1 if problems else 0)
PY

# One start of the program for each window read, so that no dialog has to be
# closed through a window manager that is not there.
run() {
    "$program" >"$home/program.log" 2>&1 &
    pid=$!
    /usr/bin/python3 "$home/reader.py" "$@"
    local status=$?
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=
    [ "$status" = 0 ] || cat "$home/program.log"
    return "$status"
}

failed=0
for window in main url-autofill caption-autofill split settings about; do
    run "$window" || failed=1
done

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

[ "$failed" = 0 ] && echo "PASS: every focusable control has a name of its own"
exit "$failed"
