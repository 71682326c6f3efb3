#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# How often the idle program wakes, and how much processor time it takes.
# Starts the real program on an X server of its own (Xvfb), under a window
# manager when jwm is installed (so that a field has the focus, as on a
# desktop), with the virtual phone plugged in. After a warm-up longer than
# the cursor's blink timeout it counts, over the measured seconds, the
# context switches (voluntary + nonvoluntary, /proc/PID/task/TID/status) of
# the main thread and of every thread, and their processor time
# (se.sum_exec_runtime of /proc/PID/task/TID/sched, else the clock ticks of
# /proc/PID/stat). Prints figures; asserts nothing.
# Usage: bench/idle_wakeups.sh PATH/TO/quorvit [SECONDS] [WARM-UP SECONDS]
set -u

if [ "${1:-}" != "--inside" ]; then
    [ $# -ge 1 ] || { echo "usage: $0 PATH/TO/quorvit [SECONDS] [WARM-UP SECONDS]" >&2; exit 2; }
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside "$@"
fi

program=$(readlink -f "$2")
seconds=${3:-20}
warmup=${4:-12}
home=$(mktemp -d)
trap 'kill $pid ${wm:-} 2>/dev/null; rm -rf "$home"' EXIT
cd "$home" || exit 1
mkdir phone
export QT_QPA_PLATFORM=xcb
unset P2KAPI_PHONE_DIR

desktop="no window manager"
if command -v jwm >/dev/null 2>&1; then
    jwm >/dev/null 2>&1 &
    wm=$!
    desktop="jwm"
    sleep 1
fi
"$program" >/dev/null 2>&1 &
pid=$!
sleep "$warmup"
kill -0 "$pid" 2>/dev/null || { echo "the program ended" >&2; exit 1; }

# "TID SWITCHES" for every thread of the program.
switches() {
    for status in /proc/"$pid"/task/*/status; do
        awk -v tid="$(basename "$(dirname "$status")")" \
            '/^voluntary_ctxt_switches/ {v = $2} /^nonvoluntary_ctxt_switches/ {n = $2} END {print tid, v + n}' \
            "$status" 2>/dev/null
    done | sort
}
# Processor time of the program in milliseconds.
cpu_ms() {
    if [ -r /proc/"$pid"/task/"$pid"/sched ]; then
        cat /proc/"$pid"/task/*/sched 2>/dev/null | awk '/^se.sum_exec_runtime/ {ms += $3} END {printf "%.3f\n", ms}'
    else
        awk -v hz="$(getconf CLK_TCK)" '{print ($14 + $15) * 1000 / hz}' /proc/"$pid"/stat
    fi
}

before=$(switches)
cpu_before=$(cpu_ms)
start=$(date +%s.%N)
sleep "$seconds"
after=$(switches)
cpu_after=$(cpu_ms)
end=$(date +%s.%N)

# Threads alive at both ends; the main thread's id is the process id.
read -r main all threads < <(join <(echo "$before") <(echo "$after") |
    awk -v pid="$pid" '{d = $3 - $2; all += d; n++; if ($1 == pid) main = d} END {print main, all, n}')
awk -v main="$main" -v all="$all" -v threads="$threads" -v before="$cpu_before" -v after="$cpu_after" \
    -v start="$start" -v end="$end" -v desktop="$desktop" 'BEGIN {
    t = end - start
    printf "idle program under Xvfb (%s), %.1f s after a warm-up\n", desktop, t
    printf "main thread:  %d context switches, %.2f per second\n", main, main / t
    printf "all %d threads: %d context switches, %.2f per second\n", threads, all, all / t
    cpu = after - before
    printf "processor:    %.1f ms, %.4f %% of one core\n", cpu, 100 * cpu / 1000 / t
}'
