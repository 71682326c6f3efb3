# SPDX-License-Identifier: GPL-2.0-or-later
# Reads the running program through AT-SPI as a screen reader does, and
# drives it as a user does (keys and clicks through xdotool); one check per
# mode, named by the first argument. AccessibilityXvfbTest.sh runs it.
# Every wait polls for what it expects up to LIMIT seconds, which only a
# failure reaches; a failure names what it saw.
import os
import re
import statistics
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

LIMIT = 60
mode = sys.argv[1]
PROGRAM = int(os.environ["QUORVIT_PID"])


def fail(text):
    print("FAIL: " + text)
    sys.exit(1)


def wait_for(condition, what):
    """condition()'s first true value, polled every tenth of a second."""
    end = time.monotonic() + LIMIT
    while True:
        pump()
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            fail(what() if callable(what) else what)
        time.sleep(0.1)


def pump():
    """Hands the events that arrived so far to their listeners."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def find_app():
    """The program started for this check: one started before may still be
    leaving the bus."""
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if (app is not None and app.name.lower() in ("quorvit", "quorvit.bin") and app.childCount > 0
                    and app.get_process_id() == PROGRAM):
                return app
        except GLib.Error:
            pass  # gone meanwhile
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


def find_all(root, test):
    found = []
    walk(root, lambda node: found.append(node) if test(node) else None)
    return found


def find(root, role, name=None):
    found = find_all(root, lambda node: node.getRoleName() == role and (name is None or node.name == name))
    return found[0] if found else None


def must_find(root, role, name=None):
    node = find(root, role, name)
    if node is None:
        fail("no %s %r in %r" % (role, name, root.name))
    return node


def press(node):
    """Presses a button or menu item. Qt presses a button a moment later, so
    the caller waits for what the press does."""
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("press", "Press", "click", "activate"):
            action.doAction(i)
            return True
    return False


def text_of(node):
    return node.queryText().getText(0, -1)


def value_of(node):
    return node.queryValue().currentValue


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def showing_window(app, title):
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is not None and window.name == title and showing(window):
            return window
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


# ---------------------------------------------------------------- X side


def x(*command):
    return subprocess.run(command, capture_output=True, text=True).stdout.strip()


def main_window_id():
    return x("xdotool", "search", "--onlyvisible", "--name", "^Quorvit$").split("\n")[0]


def user_time(window):
    """When the program last took a click or key on the window: Qt stamps
    it on the window's user time window."""
    stamped = re.search(r"window id # (0x[0-9a-fA-F]+)", x("xprop", "-id", window, "_NET_WM_USER_TIME_WINDOW"))
    return x("xprop", "-id", stamped.group(1) if stamped else window, "_NET_WM_USER_TIME")


def click_main(window):
    """Clicks the main window near its lower left corner and waits until the
    program has taken the click."""
    height = int(re.search(r"Height: *(\d+)", x("xwininfo", "-id", window)).group(1))
    before = user_time(window)
    x("xdotool", "mousemove", "--window", window, "10", str(height - 10), "click", "1")
    wait_for(lambda: user_time(window) != before, "the program took no click on the main window")


# ---------------------------------------------------------------- events

events = {"focus": [], "value": []}


def on_focus(event):
    if event.detail1 == 1:
        events["focus"].append(event.source)


def on_value(event):
    if event.source is not None and event.source.getRoleName() == "progress bar":
        events["value"].append(event.source)


def listen(main):
    """Listens to the progress bar's values and to the focus, and waits until
    the program sends them: it learns of a listener only a moment later."""
    pyatspi.Registry.registerEventListener(on_value, "object:property-change:accessible-value")
    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    # The focus goes back and forth between two fields until its events come,
    # and the value listener was known to the program before them.
    fields = [must_find(main, "text", "URL:"), must_find(main, "text", "Описание:")]
    turn = [0]

    def focus_seen():
        if events["focus"]:
            return True
        turn[0] += 1
        fields[turn[0] % 2].queryComponent().grabFocus()
        return False

    wait_for(focus_seen, "no focus event came from the program")


# ---------------------------------------------------------------- modes

# What opens each dialog, and the dialog's title.
OPENERS = {
    "url-autofill": ("push button", "Autofill URL", "Автозаполнение: URL"),
    "caption-autofill": ("push button", "Autofill caption", "Автозаполнение: Описание"),
    "split": ("push button", "Разрезать файл", "Разрезание файла"),
    "settings": ("menu item", "Настройки", "Настройки"),
    "about": ("menu item", "О программе...", "About..."),
}


def open_dialog(app, main, kind):
    role, name, title = OPENERS[kind]
    opener = find(main, role, name)
    if opener is None or not press(opener):
        fail("cannot press the %s %r" % (role, name))
    return wait_for(lambda: showing_window(app, title), "the dialog %r did not show" % title)


def add_row(main, field, button, list_name, text=None):
    """Adds a row through its field and button, as a user does."""
    if text is not None:
        must_find(main, "text", field).queryEditableText().setTextContents(text)
    rows = must_find(main, "text", list_name)
    before = text_of(rows).count("\n") if text_of(rows) else -1
    press(must_find(main, "push button", button))
    wait_for(lambda: (text_of(rows).count("\n") if text_of(rows) else -1) > before,
             lambda: "%s did not add a row to the %s: %r" % (button, list_name, text_of(rows)))


def typing_after_click(app, main, kind):
    """A click on the main window leaves the keyboard with the dialog: what is
    typed then lands in the dialog's focused field."""
    dialog = open_dialog(app, main, kind)
    focused = lambda: ([node for node in find_all(dialog, lambda n: n.getRoleName() == "text" and
                                                  n.getState().contains(pyatspi.STATE_FOCUSED))] or [None])[0]
    field = wait_for(focused, "no field of %r has the focus" % dialog.name)
    window = main_window_id()
    click_main(window)
    typed = "typed7"
    x("xdotool", "type", typed)
    wait_for(lambda: text_of(field).endswith(typed),
             lambda: "%s: typed after a click on the main window, the field %r holds %r" %
             (dialog.name, field.name, text_of(field)))
    print("%s: typed text reached it after a click on the main window" % dialog.name)
    x("xdotool", "key", "Escape")
    wait_for(lambda: not showing(dialog), "Escape did not close %r" % dialog.name)
    return []


# Tab from the URL field goes through these, row by row, the bottom row last
# (KeyboardTest's order, with a row in each list and a phone connected).
TAB_ORDER = [
    "URL:", "Описание:", "Файл:", "Обзор...",
    "Добавить URL", "Добавить описание", "Добавить файл",
    "Удалить URL", "Удалить описание", "Удалить файл",
    "Autofill URL", "Autofill caption", "Разрезать файл",
    "URL list", "Caption list", "File list",
    "Вставлять HTML-тэги автоматически (если указанные файлы - текстовые)",
    "Загрузить", "C350", "Сгенерировать", "Удалить", "Просмотр",
]


def reads_after(a, b):
    """b comes after a read row by row, left to right (as in KeyboardTest):
    b lies lower (its middle below a's bottom), or on the row further right."""
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    if by + bh // 2 > ay + ah - 1:
        return True
    if by + bh // 2 < ay or ay + ah // 2 > by + bh - 1:
        return False
    return bx > ax


def tab_order(app, main, sample):
    add_row(main, "URL:", "Добавить URL", "URL list")
    add_row(main, "Описание:", "Добавить описание", "Caption list", "Глава")
    add_row(main, "Файл:", "Добавить файл", "File list", sample)
    wait_for(lambda: main.getState().contains(pyatspi.STATE_ACTIVE), "the main window is not active")
    listen(main)
    start = must_find(main, "text", "URL:")
    start.queryComponent().grabFocus()
    focused = lambda node: node.getState().contains(pyatspi.STATE_FOCUSED)
    wait_for(lambda: focused(start), "the URL field took no focus")
    # The newest focus event, once its control holds the focus: an event
    # late from the probe names a control that no longer has it.
    now = lambda: events["focus"][-1] if events["focus"] and focused(events["focus"][-1]) else None
    chain = []
    for _ in range(len(TAB_ORDER) + 5):
        before = chain[-1] if chain else start
        x("xdotool", "key", "Tab")
        chain.append(wait_for(lambda: now() if now() not in (None, before) else None,
                              "Tab after %r moved the focus nowhere" % before.name))
        if chain[-1] == start:
            break
    chain = [start] + chain[:-1]
    names = [node.name for node in chain]
    problems = []
    if names != TAB_ORDER:
        problems.append("Tab goes %s, not %s" % (names, TAB_ORDER))
    places = [tuple(node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)) for node in chain]
    for i in range(1, len(chain)):
        if not reads_after(places[i - 1], places[i]):
            problems.append("Tab goes from %r %s back to %r %s" % (names[i - 1], places[i - 1], names[i], places[i]))
    if not problems:
        print("main window: Tab goes row by row through %d controls" % len(chain))
    return problems


def console_lines():
    with open("console.log", encoding="utf-8") as log:
        return log.read().splitlines()


def status_line(app, main, samples):
    """Each action ends with its outcome on the status line; the progress
    bar counts the upload and is empty after it."""
    status = must_find(main, "status bar")
    bar = must_find(main, "progress bar", "Progress")
    for sample in samples:
        add_row(main, "Файл:", "Добавить файл", "File list", sample)
    listen(main)

    def act(button, outcome, what):
        """Presses the button and waits until the status line reads outcome
        and the bar is at rest."""
        events["value"].clear()
        press(must_find(main, "push button", button))
        match = wait_for(lambda: re.fullmatch(outcome, status.name),
                         lambda: "%s: the status line reads %r, not %s" % (button, status.name, what))
        print("%s: %s" % (button, status.name))
        return match

    # Generate: the whole set once; the bar shows the entries written.
    generated = "%d файла сгенерировано" % len(samples)
    act("Сгенерировать", re.escape(generated), repr(generated))
    wait_for(lambda: value_of(bar) == len(samples), lambda: "after Generate the bar shows %s" % value_of(bar))

    # Delete of a set the phone does not hold: its summary, the bar empty.
    removal = r"Удаление из телефона: удалено файлов: %s; не было в телефоне: \d+; ошибок: 0\."
    act("Удалить", removal % "0", "the removal's summary")
    wait_for(lambda: value_of(bar) == 0, lambda: "after Delete the bar shows %s" % value_of(bar))

    # Upload: the bar counts the files while it runs and is empty after it.
    upload = act("Загрузить", r"Загружено файлов: (\d+), \d+ байт; ошибок: 0\.", "the upload's summary")
    files = int(upload.group(1))
    cancel = must_find(main, "push button", "Отмена")
    wait_for(lambda: value_of(bar) == 0 and not showing(cancel),
             lambda: "after the upload the bar shows %s" % value_of(bar))
    wait_for(lambda: len(events["value"]) >= files,
             lambda: "the bar changed %d times during an upload of %d files" % (len(events["value"]), files))
    if not re.fullmatch(r"Загружено файлов: .*", status.name):
        fail("once the upload ended, the status line reads %r" % status.name)

    # Delete of the uploaded set.
    act("Удалить", removal % files, "the removal of the %d files uploaded" % files)
    wait_for(lambda: value_of(bar) == 0, lambda: "after Delete the bar shows %s" % value_of(bar))

    summaries = [line for line in console_lines() if re.fullmatch(r"\d+ файл(а|ов)? сгенерирован(о)?", line)]
    return [] if summaries == [generated] else ["Generate's summary came as %r" % summaries]


def split_answers(app, main, big):
    # The main window's file field names the big file; the split button
    # opens the dialog with it, at 35 KB a part.
    field = must_find(main, "text", "Файл:")
    field.queryEditableText().setTextContents(big)
    dialog = open_dialog(app, main, "split")
    slider = must_find(dialog, "slider")
    slider.queryValue().currentValue = 35
    start = time.monotonic()
    press(must_find(dialog, "push button", "Разрезать"))
    # Each read of the progress bar is a round trip through the window's thread.
    trips = []
    bar = None
    while time.monotonic() - start < 120:
        asked = time.monotonic()
        if bar is None:
            bar = find(dialog, "progress bar", "Split progress")
            shown = bar is not None
        else:
            bar.queryValue().currentValue
            shown = showing(bar)
        trips.append((time.monotonic() - asked) * 1000)
        if not shown and not showing(dialog):
            break
        time.sleep(0.01)
    took = time.monotonic() - start
    trips.sort()
    print("100 MB split through the dialog: %.1f s; bus round trips meanwhile: %d, median %.1f ms, "
          "95th percentile %.1f ms, worst %.1f ms (goal: within 100 ms)"
          % (took, len(trips), statistics.median(trips), trips[int(len(trips) * 0.95) - 1] if trips else 0,
             trips[-1] if trips else 0))
    return []


app = wait_for(find_app, "the program did not show up on the accessibility bus")
main = wait_for(lambda: showing_window(app, "Quorvit"), "no main window on the bus")

if mode == "main":
    problems = check_names(main)
elif mode in OPENERS:
    problems = check_names(open_dialog(app, main, mode))
elif mode == "typing":
    problems = typing_after_click(app, main, sys.argv[2])
elif mode == "tab-order":
    problems = tab_order(app, main, sys.argv[2])
elif mode == "status-line":
    problems = status_line(app, main, sys.argv[2:])
elif mode == "split-answers":
    problems = split_answers(app, main, sys.argv[2])
else:
    print("unknown mode " + mode)
    sys.exit(2)

for problem in problems:
    print("FAIL: " + problem)
sys.exit(1 if problems else 0)
