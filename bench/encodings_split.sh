#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The split of one generated Russian text in each source encoding, side by
# side: `quorvit-cli split --size 35 --encoding E` of the same text in
# Windows-1251, UTF-8, KOI8-R, CP866, ISO-8859-5 and UTF-16LE, each against
# the Windows-1251 split and against `iconv -f E -t CP1251` of the same file
# alone. Use a Release build.
#
#   bench/encodings_split.sh [PATH/TO/quorvit-cli]
#
# SIZE_MB (default 100) sets the size of the text in Windows-1251, RUNS
# (default 3) the runs of each; the shortest time and the highest peak
# memory are shown.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cli="${1:-$here/../build/release/bin/quorvit-cli}"
size_mb="${SIZE_MB:-100}"
runs="${RUNS:-3}"

if [[ ! -x "$cli" ]]; then
    echo "encodings_split: no quorvit-cli at $cli (give the path of a Release build's quorvit-cli)" >&2
    exit 2
fi
cli="$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")"
for tool in python3 iconv /usr/bin/time; do
    command -v "$tool" >/dev/null || {
        echo "encodings_split: $tool is missing (apt-get install python3 libc-bin time)" >&2
        exit 2
    }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/encodings-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# A novel-like text, as bench/split_vs_coreutils.sh makes it, with a hyphen
# for its dash, which KOI8-R, CP866 and ISO-8859-5 lack.
python3 - "$work/book.cp1251" "$size_mb" <<'PY'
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
    lead = '- ' if rnd.random() < 0.25 else '    '
    paragraphs.append(lead + ' '.join(sentences) + '\r\n')
block = ''.join(paragraphs).encode('cp1251')
with open(path, 'wb') as out:
    written = 0
    while written < size:
        chunk = block[: size - written]
        out.write(chunk)
        written += len(chunk)
PY

# name, quorvit-cli's --encoding, iconv's name
encodings=(
    "Windows-1251 cp1251 CP1251"
    "UTF-8 utf-8 UTF-8"
    "KOI8-R koi8-r KOI8-R"
    "CP866 cp866 CP866"
    "ISO-8859-5 iso-8859-5 ISO-8859-5"
    "UTF-16LE utf-16le UTF-16LE"
)
for line in "${encodings[@]}"; do
    read -r _ option iconv_name <<<"$line"
    [[ "$option" == cp1251 ]] && continue
    iconv -f CP1251 -t "$iconv_name" "$work/book.cp1251" > "$work/book.$option"
done

# Prints "seconds peak_kb cpu_seconds" of one timed command; the CPU time
# (user + system) is steadier than the wall clock on a busy machine.
measure() {
    local log="$work/time.log"
    /usr/bin/time -f '%e %M %U %S' -o "$log" "$@" > /dev/null
    awk '{ printf "%s %s %.2f\n", $1, $2, $3 + $4 }' "$log"
}
best_of() {
    awk -v a="$1" -v b="$2" 'BEGIN {
        if (b == "") { print a; exit }
        split(a, x, " "); split(b, y, " ")
        printf "%s %s %s\n", (x[1] < y[1] ? x[1] : y[1]), (x[2] > y[2] ? x[2] : y[2]), (x[3] < y[3] ? x[3] : y[3]) }'
}

declare -A split_best iconv_best
for ((run = 1; run <= runs; run++)); do
    for line in "${encodings[@]}"; do
        read -r _ option iconv_name <<<"$line"
        # Each split writes into a folder of its own, removed after: no run
        # meets the removal of another's parts.
        mkdir "$work/run"
        s=$(measure "$cli" -C "$work/run" split --size 35 --encoding "$option" "$work/book.$option")
        split_best[$option]=$(best_of "$s" "${split_best[$option]:-}")
        rm -rf "$work/run"
        i=$(measure iconv -f "$iconv_name" -t CP1251 "$work/book.$option")
        iconv_best[$option]=$(best_of "$i" "${iconv_best[$option]:-}")
    done
done

read -r base_s _ base_cpu <<<"${split_best[cp1251]}"
echo "the same text of $size_mb MB in Windows-1251, split at 35 KB; best of $runs runs;" \
    "$(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"
printf '%-13s %9s %8s %8s %8s %8s %8s %9s\n' encoding "source MB" seconds "/ 1251" "cpu s" "/ 1251" "peak MB" \
    "iconv s"
for line in "${encodings[@]}"; do
    read -r name option _ <<<"$line"
    read -r s kb cpu <<<"${split_best[$option]}"
    read -r is _ <<<"${iconv_best[$option]}"
    awk -v n="$name" -v b="$(stat -c %s "$work/book.$option")" -v s="$s" -v kb="$kb" -v base="$base_s" \
        -v cpu="$cpu" -v basecpu="$base_cpu" -v is="$is" 'BEGIN {
        printf "%-13s %9.1f %8.2f %8.2f %8.2f %8.2f %8.1f %9.2f\n", n, b / 1048576, s, (base > 0 ? s / base : 0),
            cpu, (basecpu > 0 ? cpu / basecpu : 0), kb / 1024, is }'
done
