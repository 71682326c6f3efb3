#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Times quorvit-cli on a generated FB2 book against the same text as a plain
# Windows-1251 file, and prints the time and peak memory of each command. Use a
# Release build.
#
#   bench/book_split.sh [PATH/TO/quorvit-cli]
#
# Without an argument it uses build/release/bin/quorvit-cli of this checkout.
# SIZE_MB (default 10) sets the size of the book, RUNS (default 3) the number
# of runs of each command; the shortest times and the highest peak are shown.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cli="${1:-$here/../build/release/bin/quorvit-cli}"
size_mb="${SIZE_MB:-10}"
runs="${RUNS:-3}"

if [[ ! -x "$cli" ]]; then
    echo "book_split: no quorvit-cli at $cli (give the path of a Release build's quorvit-cli)" >&2
    exit 2
fi
cli="$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")"
for tool in python3 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "book_split: $tool is missing (apt-get install python3 time)" >&2; exit 2; }
done

work="$(mktemp -d -t book-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT

# A novel-like book: chapters of generated paragraphs, as FB2 in UTF-8 and, the
# same paragraphs, as a plain Windows-1251 text with a line per paragraph.
python3 - "$work" "$size_mb" <<'PY'
import random, sys
from xml.sax.saxutils import escape
folder, size = sys.argv[1], int(sys.argv[2]) * 1024 * 1024
rnd = random.Random(1251)
lower = [chr(c) for c in range(0x430, 0x450)] + ['ё']
upper = [chr(c) for c in range(0x410, 0x430)]
words = [''.join(rnd.choice(lower) for _ in range(rnd.randint(1, 11))) for _ in range(5000)]

def paragraph():
    sentences = []
    for _ in range(rnd.randint(1, 12)):
        w = [rnd.choice(words) for _ in range(rnd.randint(3, 18))]
        w[0] = rnd.choice(upper) + w[0]
        sentences.append(' '.join(w) + rnd.choice('.....!?'))
    return ('— ' if rnd.random() < 0.25 else '') + ' '.join(sentences)

fb2 = ['<?xml version="1.0" encoding="UTF-8"?>\n<FictionBook xmlns="http://www.gribuser.ru/xml/fictionbook/2.0">'
       '<description><title-info><author><first-name>Тест</first-name></author>'
       '<book-title>Большая книга</book-title></title-info></description><body>\n']
text = []
written, chapter = 0, 0
while written < size:
    chapter += 1
    title = 'Глава %d' % chapter
    fb2.append('<section><title><p>%s</p></title>\n' % title)
    text.append(title + '\r\n')
    for _ in range(rnd.randint(20, 120)):
        p = paragraph()
        fb2.append('<p>%s</p>\n' % escape(p))
        text.append(p + '\r\n')
        written += len(p.encode('utf-8')) + 8
    fb2.append('</section>\n')
fb2.append('</body></FictionBook>\n')
open(folder + '/book.fb2', 'w', encoding='utf-8').write(''.join(fb2))
open(folder + '/book.txt', 'wb').write(''.join(text).encode('cp1251'))
print('chapters:', chapter)
PY

cat "$work/book.fb2" "$work/book.txt" > /dev/null # into the page cache

# "seconds peak_kb cpu_seconds" of one timed command.
measure() {
    local log="$work/time.log"
    /usr/bin/time -v -o "$log" "$@" > /dev/null
    awk -F': ' '
        /Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i] }
        /Maximum resident set size/ { kb = $2 }
        /User time \(seconds\)|System time \(seconds\)/ { cpu += $2 }
        END { printf "%.3f %d %.2f\n", s, kb, cpu }' "$log"
}

best_of() {
    awk -v a="$1" -v b="$2" 'BEGIN {
        if (b == "") { print a; exit }
        split(a, x, " "); split(b, y, " ")
        printf "%s %s %s\n", (x[1] < y[1] ? x[1] : y[1]), (x[2] > y[2] ? x[2] : y[2]), (x[3] < y[3] ? x[3] : y[3]) }'
}

declare -A best
labels=("split --size 35 book.txt" "split --size 35 book.fb2" "split --size 35 --by-chapter book.fb2"
        "generate --html --file book.txt" "generate --file book.fb2")
for ((run = 1; run <= runs; run++)); do
    for i in "${!labels[@]}"; do
        dir="$work/run$run-$i"
        mkdir "$dir"
        read -r -a args <<<"${labels[$i]}"
        file="${args[-1]}"
        unset 'args[-1]'
        # generate refuses a plain text longer than a page; cut it to one page's worth.
        if [[ ${args[0]} == generate && $file == book.txt ]]; then
            head -c 30000 "$work/book.txt" > "$dir/page.txt"
            r=$(measure "$cli" -C "$dir" "${args[@]}" "$dir/page.txt")
        else
            r=$(measure "$cli" -C "$dir" "${args[@]}" "$work/$file")
        fi
        best[$i]=$(best_of "$r" "${best[$i]:-}")
    done
done

echo "book: $(du -k "$work/book.fb2" | cut -f1) KB FB2 (UTF-8), $(du -k "$work/book.txt" | cut -f1) KB as text, best of $runs runs, load $(cut -d' ' -f1 /proc/loadavg)"
for i in "${!labels[@]}"; do
    read -r s kb cpu <<<"${best[$i]}"
    printf '%-40s %7s s  cpu %5s s  peak %7d KB\n' "${labels[$i]}" "$s" "$cpu" "$kb"
done
