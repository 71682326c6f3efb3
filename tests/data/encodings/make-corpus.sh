#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Makes the encoded copies of the corpus from the UTF-8 texts in utf-8/:
# the collection of all texts (a book of some tens of KB), then every text in
# each encoding the program reads. UTF-16 and UTF-8 copies carry a byte order
# mark. Run it again after changing a text; the copies are kept in git.
set -euo pipefail
cd "$(dirname "$0")"

texts=$(ls utf-8/*.txt | grep -v '/sobranie\.txt$' | sort)
rm -f utf-8/sobranie.txt
for t in $texts; do
    cat "$t"
    printf '\n'
done >sobranie.tmp
mv sobranie.tmp utf-8/sobranie.txt

for dir in cp1251 koi8-r cp866 iso-8859-5 utf-16le utf-16be utf-8-bom; do
    rm -rf "$dir"
    mkdir "$dir"
done
for src in utf-8/*.txt; do
    name=$(basename "$src")
    iconv -f UTF-8 -t CP1251 "$src" >"cp1251/$name"
    iconv -f UTF-8 -t KOI8-R "$src" >"koi8-r/$name"
    iconv -f UTF-8 -t CP866 "$src" >"cp866/$name"
    iconv -f UTF-8 -t ISO-8859-5 "$src" >"iso-8859-5/$name"
    { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$src"; } >"utf-16le/$name"
    { printf '\xfe\xff'; iconv -f UTF-8 -t UTF-16BE "$src"; } >"utf-16be/$name"
    { printf '\xef\xbb\xbf'; cat "$src"; } >"utf-8-bom/$name"
done
