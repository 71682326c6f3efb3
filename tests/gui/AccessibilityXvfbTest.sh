#!/bin/bash
# Starts the real program on an X server of its own with the desktop's
# accessibility bus, and reads its window through AT-SPI as a screen reader
# does: every focusable control that shows must have a non-empty name, and no
# two the same.
# Usage: AccessibilityXvfbTest.sh PATH/TO/quorvit
# Exit status 77 (skipped) when Xvfb, dbus-run-session or pyatspi is missing.
set -u

if [ "${1:-}" != "--inside" ]; then
    for tool in xvfb-run Xvfb dbus-run-session; do
        command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
    done
    /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is not installed"; exit 77; }
    exec xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- "$0" --inside "$@"
fi

program=$(readlink -f "$2")
home=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; rm -rf "$home"' EXIT
cd "$home" || exit 1
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
"$program" >"$home/program.log" 2>&1 &
pid=$!

/usr/bin/python3 - <<'PY'
import sys, time
import pyatspi

def find_app():
    for _ in range(100):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name.lower() in ("quorvit", "quorvit.bin"):
                if app.childCount > 0:
                    return app
        time.sleep(0.1)
    return None

app = find_app()
if app is None:
    print("FAIL: the program did not show up on the accessibility bus")
    sys.exit(1)

seen = {}
problems = []
def walk(node, depth=0):
    if node is None or depth > 40:
        return
    states = node.getState()
    if states.contains(pyatspi.STATE_FOCUSABLE) and states.contains(pyatspi.STATE_SHOWING):
        role = node.getRoleName()
        name = node.name.strip()
        if not name:
            problems.append("a %s without a name" % role)
        else:
            seen.setdefault(name, []).append(role)
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), depth + 1)

for i in range(app.childCount):
    window = app.getChildAtIndex(i)
    walk(window)
for name, roles in seen.items():
    if len(roles) > 1:
        problems.append("%d controls named %r (%s)" % (len(roles), name, ", ".join(roles)))
print("focusable controls read: %d" % sum(len(r) for r in seen.values()))
for problem in problems:
    print("FAIL: " + problem)
sys.exit(1 if problems else 0)
PY
status=$?
[ "$status" = 0 ] && echo "PASS: every focusable control has a name of its own"
exit "$status"
