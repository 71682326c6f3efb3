#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The split's speed goals, measured in one run on one generated Windows-1251
# Russian text:
#   - time: `quorvit-cli split --size 35` against coreutils `split -b 35000`
#     cutting the same book, already converted to UTF-8, into files;
#   - instructions: the whole `quorvit-cli split` process under callgrind on
#     the first 10 MB of the book, per source byte;
#   - peak memory of the split.
# `iconv -f CP1251 -t UTF-8` of the book is timed as well, for scale. Use a
# Release build.
#
#   bench/split_vs_coreutils.sh [PATH/TO/quorvit-cli]
#
# Without an argument it uses build/release/bin/quorvit-cli of this checkout.
# SIZE_MB (default 100) sets the size of the text, RUNS (default 5) the number
# of runs of each; the shortest wall clock and CPU times and the highest peak
# memory are shown. CALLGRIND_MB (default 10; 0 skips callgrind) sets the size
# of the text run under callgrind.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cli="${1:-$here/../build/release/bin/quorvit-cli}"
size_mb="${SIZE_MB:-100}"
runs="${RUNS:-5}"
callgrind_mb="${CALLGRIND_MB:-10}"

if [[ ! -x "$cli" ]]; then
    echo "split_vs_coreutils: no quorvit-cli at $cli (give the path of a Release build's quorvit-cli)" >&2
    exit 2
fi
cli="$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")"
for tool in python3 iconv split /usr/bin/time; do
    command -v "$tool" >/dev/null || {
        echo "split_vs_coreutils: $tool is missing (apt-get install python3 libc-bin coreutils time)" >&2
        exit 2
    }
done
if [[ "$callgrind_mb" != 0 ]] && ! command -v valgrind >/dev/null; then
    echo "split_vs_coreutils: valgrind is missing (apt-get install valgrind, or CALLGRIND_MB=0)" >&2
    exit 2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/split-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# A novel-like text: one megabyte of generated paragraphs, repeated.
python3 - "$work/book.txt" "$size_mb" <<'PY'
import random, sys
path, size = sys.argv[1], int(sys.argv[2]) * 1024 * 1024
rnd = random.Random(1251)
lower = [chr(c) for c in range(0x430, 0x450)] + ['ё']
upper = [chr(c) for c in range(0x410, 0x430)]
words = [''.join(rnd.choice(lower) for _ in range(rnd.randint(1, 11))) for _ in range(5000)]
paragraphs = []
while sum(map(len, paragraphs)) < 1024 * 1024:
    sentences = []
    for _ in range(rnd.randint(1, 40)):
        w = [rnd.choice(words) for _ in range(rnd.randint(3, 18))]
        w[0] = rnd.choice(upper) + w[0]
        if rnd.random() < 0.2:
            w[rnd.randrange(len(w))] += ','
        sentences.append(' '.join(w) + rnd.choice('.....!?'))
    lead = '— ' if rnd.random() < 0.25 else '    '
    paragraphs.append(lead + ' '.join(sentences) + '\r\n')
block = ''.join(paragraphs).encode('cp1251')
with open(path, 'wb') as out:
    written = 0
    while written < size:
        chunk = block[: size - written]
        out.write(chunk)
        written += len(chunk)
PY

iconv -f CP1251 -t UTF-8 "$work/book.txt" > "$work/book.utf8"
cat "$work/book.txt" "$work/book.utf8" > /dev/null # into the page cache for all

# Prints "seconds peak_kb cpu_seconds" of one timed command; the CPU time
# (user + system) is steadier than the wall clock on a busy machine.
measure() {
    local log="$work/time.log"
    /usr/bin/time -v -o "$log" "$@" > /dev/null
    awk -F': ' '
        /Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i] }
        /Maximum resident set size/ { kb = $2 }
        /User time \(seconds\)|System time \(seconds\)/ { cpu += $2 }
        END { printf "%.3f %d %.2f\n", s, kb, cpu }' "$log"
}

# Two results combined: the shorter times and the higher peak. The second may
# be empty.
best_of() {
    awk -v a="$1" -v b="$2" 'BEGIN {
        if (b == "") { print a; exit }
        split(a, x, " "); split(b, y, " ")
        printf "%s %s %s\n", (x[1] < y[1] ? x[1] : y[1]), (x[2] > y[2] ? x[2] : y[2]), (x[3] < y[3] ? x[3] : y[3]) }'
}

best_split="" best_cut="" best_iconv=""
# Every run writes into directories of its own: deleting the thousands of
# part files of one run just before the next would slow the next one's file
# creation, which a user's split never meets. The three take turns, so that
# a busy moment of the machine does not fall on one of them alone.
for ((run = 1; run <= runs; run++)); do
    mkdir "$work/run$run" "$work/run$run/cut"
    s=$(measure "$cli" -C "$work/run$run" split --size 35 "$work/book.txt")
    best_split=$(best_of "$s" "$best_split")
    c=$(measure split -b 35000 "$work/book.utf8" "$work/run$run/cut/part")
    best_cut=$(best_of "$c" "$best_cut")
    i=$(measure sh -c 'exec iconv -f CP1251 -t UTF-8 "$1" > "$2"' iconv "$work/book.txt" "$work/run$run/iconv.out")
    best_iconv=$(best_of "$i" "$best_iconv")
    rm -f "$work/run$run/iconv.out"
done

parts=$(find "$work/run1/temp/book" -name 'part*.htm' | wc -l)
cuts=$(find "$work/run1/cut" -type f | wc -l)
read -r split_s split_kb split_cpu <<<"$best_split"
read -r cut_s cut_kb cut_cpu <<<"$best_cut"
read -r iconv_s iconv_kb iconv_cpu <<<"$best_iconv"
echo "source: $size_mb MB Windows-1251 ($(stat -c %s "$work/book.utf8") bytes as UTF-8)," \
    "best of $runs runs, load $(cut -d' ' -f1 /proc/loadavg)"
printf '%-30s %7s s  cpu %5s s  peak %7d KB  %5d files\n' "quorvit-cli split --size 35" "$split_s" "$split_cpu" \
    "$split_kb" "$parts"
printf '%-30s %7s s  cpu %5s s  peak %7d KB  %5d files\n' "split -b 35000 (UTF-8 text)" "$cut_s" "$cut_cpu" \
    "$cut_kb" "$cuts"
printf '%-30s %7s s  cpu %5s s  peak %7d KB\n' "iconv -f CP1251 -t UTF-8" "$iconv_s" "$iconv_cpu" "$iconv_kb"
awk -v s="$split_s" -v c="$cut_s" -v sc="$split_cpu" -v cc="$cut_cpu" 'BEGIN {
    if (c > 0) printf "quorvit split / split -b: time %.2f", s / c
    if (cc > 0) printf ", cpu %.2f", sc / cc
    printf " (goal: time at most 1.00)\n" }'
awk -v kb="$split_kb" 'BEGIN { printf "quorvit split peak memory: %.1f MB (goal: under 32 MB)\n", kb / 1024 }'

if [[ "$callgrind_mb" != 0 ]]; then
    head -c "$((callgrind_mb * 1024 * 1024))" "$work/book.txt" > "$work/small.txt"
    mkdir "$work/callgrind"
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
        "$cli" -C "$work/callgrind" split --size 35 "$work/small.txt" > /dev/null 2> "$work/callgrind.log"
    ir=$(awk '/^(summary|totals):/ { print $2; exit }' "$work/callgrind.out")
    awk -v ir="$ir" -v bytes="$(stat -c %s "$work/small.txt")" -v mb="$callgrind_mb" 'BEGIN {
        printf "callgrind, whole split of %d MB: %d instructions, %.2f per source byte (goal: at most 8)\n",
            mb, ir, ir / bytes }'
fi
