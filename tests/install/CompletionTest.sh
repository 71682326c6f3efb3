#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The bash completion of quorvit-cli, loaded as bash-completion loads it:
# subcommands, options, models, encodings and the subcommands' own words.
# Usage: CompletionTest.sh PATH/TO/quorvit-cli-completion
# Exit status 77 (skipped) without bash-completion.
set -u
library=/usr/share/bash-completion/bash_completion
[ -f "$library" ] || {
    echo "SKIP: bash-completion is not installed"
    exit 77
}
# shellcheck disable=SC1090
source "$library"
# shellcheck disable=SC1090
source "$1"
failed=0
# File names complete too where a path fits: none here.
empty=$(mktemp -d)
trap 'rm -rf "$empty"' EXIT
cd "$empty" || exit 1

# Completes the line as typed (the cursor at its end) and prints the choices.
complete_line() {
    local line=$1
    COMP_LINE=$line
    COMP_POINT=${#line}
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _quorvit_cli quorvit-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | xargs
}

expect() {
    local got
    got=$(complete_line "$1")
    [ "$got" = "$2" ] || {
        echo "FAIL: '$1' completed to '$got', not '$2'"
        failed=1
    }
}

expect "quorvit-cli " "book delete generate phone preview settings split status upload"
expect "quorvit-cli sp" "split"
expect "quorvit-cli -C /tmp up" "upload"
expect "quorvit-cli --lang en st" "status"
expect "quorvit-cli --l" "--lang"
expect "quorvit-cli generate --model " "c350 c550 c650"
expect "quorvit-cli upload -m c5" "c550"
expect "quorvit-cli split --encoding ko" "koi8-r"
expect "quorvit-cli split --encoding " "auto cp1251 cp866 iso-8859-5 koi8-r utf-16 utf-16be utf-16le utf-8"
expect "quorvit-cli split --b" "--by-chapter"
expect "quorvit-cli generate --no" "--no-html"
expect "quorvit-cli book " "next previous status"
expect "quorvit-cli book next --m" "--model"
expect "quorvit-cli phone " "probe"
expect "quorvit-cli settings g" "get get-flag get-int"
expect "quorvit-cli settings l" "languages"
expect "quorvit-cli status --phone v" "virtual"

[ "$failed" = 0 ] && echo "PASS: bash completion of quorvit-cli"
exit "$failed"
