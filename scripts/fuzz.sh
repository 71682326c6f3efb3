#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs each for SECONDS (default 60). Usage: fuzz.sh [SECONDS] [TARGET...]
# Corpora are copied into a scratch folder, so the repository stays clean; a
# finding keeps that folder and names the input that failed.
# QUORVIT_FUZZ_SEED fixes libFuzzer's seed, so that a run can be repeated
# (CI uses one); without it every run explores anew.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build=$root/build/fuzz

"$root/scripts/setup.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVIT_BUILD_FUZZ=ON -DQUORVIT_BUILD_GUI=OFF -DBUILD_TESTING=OFF -DQUORVIT_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target quorvit_fuzzers -j"$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for f in "$build"/bin/fuzz_*; do targets+=("$(basename "$f")"); done
fi

# Longer inputs only where a short one cannot reach the behaviour: a split
# cuts only texts longer than its part size (up to 35 KB); calibre pads a
# Kindle book's first record with 8 KB.
max_len() {
    case $1 in
        split) echo 48000 ;;
        mobi) echo 20000 ;;
        *) echo 8192 ;;
    esac
}

# The book readers get half the time each, to keep CI's whole run short.
run_seconds() {
    case $1 in
        fb2 | epub | html | docx | odt | mobi) echo $(((seconds + 1) / 2)) ;;
        *) echo "$seconds" ;;
    esac
}

# Seeds: tests/data/fuzz/<name>/ plus the fixtures of the subsystem the target reads.
seed_dirs() {
    local name=$1 data=$root/tests/data
    echo "$data/fuzz/$name"
    case $name in
        settings) echo "$data/settings" ;;
        page) echo "$data/generation" ;;
        split) echo "$data/splitting" "$data/generation" ;;
        sourcedecoder) echo "$data/encodings/koi8-r" ;;
        fb2 | epub | html | docx | odt | mobi) echo "$data/books" ;;
    esac
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorvit-fuzz.XXXXXX")
failed=()
for target in "${targets[@]}"; do
    name=${target#fuzz_}
    corpus=$scratch/$name/corpus
    mkdir -p "$corpus"
    for d in $(seed_dirs "$name"); do
        [ -d "$d" ] && find "$d" -type f -size -64k -exec cp -t "$corpus" {} + 2>/dev/null || true
    done
    echo "== $target: $(run_seconds "$name")s, $(find "$corpus" -type f | wc -l) seeds"
    if ! (cd "$scratch/$name" && ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
            LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0} \
            UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
            "$build/bin/$target" ${QUORVIT_FUZZ_SEED:+-seed="$QUORVIT_FUZZ_SEED"} -max_total_time="$(run_seconds "$name")" -print_final_stats=1 -timeout=25 \
            -rss_limit_mb=2048 -max_len="$(max_len "$name")" -artifact_prefix="$scratch/$name/" "$corpus"); then
        failed+=("$target")
    fi
done

if [ ${#failed[@]} -ne 0 ]; then
    echo "Findings in: ${failed[*]} (inputs kept in $scratch)" >&2
    exit 1
fi
rm -rf "$scratch"
echo "No findings."
