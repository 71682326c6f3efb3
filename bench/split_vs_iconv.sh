#!/usr/bin/env bash
# Times `quorvit-cli split --size 35` against `iconv -f CP1251 -t UTF-8` on the
# same generated Windows-1251 Russian text, and prints the time and peak memory
# of each. Use a Release build.
#
#   bench/split_vs_iconv.sh [PATH/TO/quorvit-cli]
#
# Without an argument it uses build/release/bin/quorvit-cli of this checkout.
# SIZE_MB (default 100) sets the size of the text, RUNS (default 5) the number
# of runs of each; the shortest wall clock and CPU times and the highest peak
# memory are shown.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cli="${1:-$here/../build/release/bin/quorvit-cli}"
size_mb="${SIZE_MB:-100}"
runs="${RUNS:-5}"

if [[ ! -x "$cli" ]]; then
    echo "split_vs_iconv: no quorvit-cli at $cli (give the path of a Release build's quorvit-cli)" >&2
    exit 2
fi
cli="$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")"
for tool in python3 iconv /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "split_vs_iconv: $tool is missing (apt-get install python3 libc-bin time)" >&2; exit 2; }
done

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

cat "$work/book.txt" > /dev/null # into the page cache for both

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

best_split="" best_iconv=""
# Every run writes into a directory of its own: deleting the thousands of part
# files of one run just before the next would slow the next one's file
# creation, which a user's split never meets.
for ((run = 1; run <= runs; run++)); do
    mkdir "$work/run$run"
    s=$(measure "$cli" -C "$work/run$run" split --size 35 "$work/book.txt")
    best_split=$(best_of "$s" "$best_split")
    i=$(measure sh -c 'exec iconv -f CP1251 -t UTF-8 "$1" > "$2"' iconv "$work/book.txt" "$work/run$run/iconv.out")
    best_iconv=$(best_of "$i" "$best_iconv")
done

parts=$(find "$work/run1/temp/book" -name 'part*.htm' | wc -l)
read -r split_s split_kb split_cpu <<<"$best_split"
read -r iconv_s iconv_kb iconv_cpu <<<"$best_iconv"
echo "source: $size_mb MB Windows-1251, best of $runs runs, load $(cut -d' ' -f1 /proc/loadavg)"
printf '%-28s %8s s  cpu %5s s  peak %7d KB\n' "quorvit-cli split --size 35" "$split_s" "$split_cpu" "$split_kb"
printf '%-28s %8s s  cpu %5s s  peak %7d KB\n' "iconv -f CP1251 -t UTF-8" "$iconv_s" "$iconv_cpu" "$iconv_kb"
awk -v s="$split_s" -v i="$iconv_s" -v sc="$split_cpu" -v ic="$iconv_cpu" 'BEGIN {
    if (i > 0) printf "split / iconv: time %.2f", s / i
    if (ic > 0) printf ", cpu %.2f", sc / ic
    printf " (target: at most 0.50)\n" }'
echo "part files written: $parts"
