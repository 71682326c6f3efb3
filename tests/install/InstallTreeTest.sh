#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the build into a folder of its own and checks the installed tree:
# every file in its place, the desktop entry and the AppStream metadata valid,
# and the installed programs working with the phone libraries of their private
# folder (nothing from the build tree on the way), the phone library the
# build chose (virtual or usb) where quorvit.ini names none.
# Usage: InstallTreeTest.sh BUILD_DIR DEFAULT_PHONE
# Exit status 77 (skipped) when desktop-file-validate or appstreamcli is missing.
set -u
for tool in desktop-file-validate appstreamcli; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

build=$(readlink -f "$1")
defaultPhone=$2
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
prefix=$top/usr
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

cmake --install "$build" --prefix "$prefix" >"$top/install.log" 2>&1 || {
    cat "$top/install.log"
    echo "FAIL: cmake --install"
    exit 1
}

expected=(
    bin/quorvit-cli lib/quorvit/libp2kapi.so lib/quorvit/libp2kapi-usb.so lib/quorvit/quorvit-preview
    lib/quorvit/libquorvit-formats.so
    share/applications/org.example.Quorvit.desktop
    share/metainfo/org.example.Quorvit.metainfo.xml
    share/icons/hicolor/scalable/apps/quorvit.svg
    share/man/man1/quorvit.1.gz share/man/man1/quorvit-cli.1.gz
    share/doc/quorvit/changelog.gz share/doc-base/quorvit
    share/doc/quorvit/examples/quorvit.ini share/doc/quorvit/copyright
    share/bash-completion/completions/quorvit-cli
    lib/udev/rules.d/70-quorvit-motorola.rules
    share/doc/quorvit/html/manual-en.html share/doc/quorvit/html/manual-ru.html
    share/doc/quorvit/html/main-window.png
)
[ -x "$build/bin/quorvit" ] && expected+=(bin/quorvit)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/quorvit.png")
done
for file in "${expected[@]}"; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done
for size in 16 22 24 32 48 64 128 256; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/quorvit.png
    # Width and height are the big-endian words at bytes 16 and 20 of a PNG.
    dims=$(od -An -tu1 -j16 -N8 "$png" 2>/dev/null | awk '{print $3*256+$4 "x" $7*256+$8}')
    [ "$dims" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $dims"
done

# Compressed without name and time (gzip -n), so that builds give the same
# bytes: flags and modification time, bytes 3 to 7 of the header, are zero.
for gz in share/man/man1/quorvit.1.gz share/man/man1/quorvit-cli.1.gz share/doc/quorvit/changelog.gz; do
    gzip -t "$prefix/$gz" 2>/dev/null || fail "$gz is no gzip file"
    [ "$(od -An -tu1 -j3 -N5 "$prefix/$gz" 2>/dev/null | xargs)" = "0 0 0 0 0" ] || fail "$gz keeps a name or a time"
done
zcat "$prefix/share/man/man1/quorvit-cli.1.gz" 2>/dev/null | grep -q '^\.TH QUORVIT-CLI 1 ' || fail "quorvit-cli.1.gz is not its manual page"
# doc-base names the package's paths below /usr.
docBase=$prefix/share/doc-base/quorvit
index=$(sed -n 's|^Index: /usr/||p' "$docBase" 2>/dev/null)
[ -n "$index" ] && [ -f "$prefix/$index" ] || fail "doc-base's index ${index:-(none)} is not installed"
for html in $(sed -n 's|^Files: /usr/||p' "$docBase" 2>/dev/null); do
    compgen -G "$prefix/$html" >/dev/null || fail "doc-base's files $html are not installed"
done

desktop=$prefix/share/applications/org.example.Quorvit.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/share/metainfo/org.example.Quorvit.metainfo.xml" || fail "appstreamcli validate"
grep -qx 'Icon=quorvit' "$desktop" || fail "the desktop entry names another icon"
grep -qx 'Exec=quorvit --desktop %F' "$desktop" || fail "the desktop entry starts another program"
grep -qx 'TryExec=quorvit' "$desktop" || fail "the desktop entry has no TryExec"
grep -qx 'StartupWMClass=Quorvit' "$desktop" || fail "the desktop entry names no window class"
for type in text/plain application/x-fictionbook+xml application/x-zip-compressed-fb2 application/epub+zip text/html \
    application/vnd.openxmlformats-officedocument.wordprocessingml.document application/vnd.oasis.opendocument.text \
    application/x-mobipocket-ebook application/vnd.amazon.mobi8-ebook; do
    grep -q "^MimeType=.*$type;" "$desktop" || fail "the desktop entry does not open $type"
done
grep -qx '  <project_license>GPL-2.0-or-later</project_license>' "$prefix/share/metainfo/org.example.Quorvit.metainfo.xml" \
    || fail "the AppStream metadata names another licence"
copyright=$prefix/share/doc/quorvit/copyright
head -n1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    || fail "the copyright file is not machine-readable"
grep -qx 'License: GPL-2.0-or-later' "$copyright" || fail "the copyright file names no GPL-2.0-or-later"

rules=$prefix/lib/udev/rules.d/70-quorvit-motorola.rules
for part in 'ACTION!="remove", SUBSYSTEM' 'ATTR{idVendor}=="22b8"' 'TAG+="uaccess"' 'ATTRS{idVendor}=="22b8", ENV{ID_MM_DEVICE_IGNORE}="1"'; do
    grep -qF "$part" "$rules" 2>/dev/null || fail "the udev rule lacks $part"
done

# The installed command line finds the phone libraries in its private folder,
# from any working folder.
cli=$prefix/bin/quorvit-cli
work=$top/work
mkdir -p "$work/phone"
printf 'Глава 1\n' >"$work/book.txt"
unset P2KAPI_PHONE_DIR LD_LIBRARY_PATH
versionText=$(env -C / "$cli" --version 2>&1)
version=$(head -n1 <<<"$versionText")
[[ "$version" =~ ^quorvit-cli\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "installed quorvit-cli --version said: $versionText"
grep -q "GPL-2.0-or-later" <<<"$versionText" || fail "installed quorvit-cli --version names no licence"
changelogTop=$(zcat "$prefix/share/doc/quorvit/changelog.gz" 2>/dev/null | head -n1)
[[ "$changelogTop" == "quorvit (${version#quorvit-cli }) "* ]] || fail "the changelog begins: $changelogTop"
# The installed window program answers --version without a display and
# without making a folder where it is started.
empty=$top/empty
mkdir -p "$empty"
windowVersion=$(env -u DISPLAY -u WAYLAND_DISPLAY -C "$empty" "$prefix/bin/quorvit" --version 2>&1)
[[ "$windowVersion" =~ [0-9]+\.[0-9]+\.[0-9]+ && "$windowVersion" == *GPL-2.0-or-later* ]] \
    || fail "installed quorvit --version said: $windowVersion"
[ -z "$(ls -A "$empty")" ] || fail "installed quorvit --version made files"
status=$(env -C / "$cli" -C "$work" status --phone virtual 2>&1)
case "$status" in
    "Телефон подключен."*) ;;
    *) fail "installed quorvit-cli status said: $status" ;;
esac
env -C / "$cli" --workdir "$work" generate --model c550 --file "$work/book.txt" >"$top/generate.log" 2>&1 \
    || { cat "$top/generate.log"; fail "installed quorvit-cli generate"; }
[ -f "$work/upload/c550.lst" ] || fail "the installed generation wrote no c550.lst"
env -C / "$cli" -C "$work" upload --model c550 --phone virtual >"$top/upload.log" 2>&1 \
    || { cat "$top/upload.log"; fail "installed quorvit-cli upload"; }
cmp -s "$work/upload/l_p0" "$work/phone/a/l_p0" || fail "the upload through the installed library differs"
usbStatus=$(env -C / "$cli" -C "$work" status --phone usb 2>&1)
case "$usbStatus" in
    "Телефон не подключен."*) ;;
    *) fail "installed quorvit-cli status --phone usb said: $usbStatus" ;;
esac

# Without quorvit.ini the build's choice is loaded (the loader's trace names
# the file), and the help says so.
[ ! -e "$work/quorvit.ini" ] || fail "a command wrote quorvit.ini"
case "$defaultPhone" in
    usb) library=libp2kapi-usb.so expectedStatus="Телефон не подключен." ;;
    *) library=libp2kapi.so expectedStatus="Телефон подключен." ;;
esac
loaded=$(env -C / LD_DEBUG=files "$cli" -C "$work" status 2>&1 >"$top/status.out")
grep -q "file=[^ ]*/lib/quorvit/$library \[0\]; *dynamically loaded" <<<"$loaded" \
    || fail "installed quorvit-cli status did not load lib/quorvit/$library: $(grep -o 'file=[^ ]*libp2kapi[^ ]*' <<<"$loaded")"
[[ "$(cat "$top/status.out")" == "$expectedStatus"* ]] \
    || fail "installed quorvit-cli status said: $(cat "$top/status.out"), not as with --phone $defaultPhone"
env -C / "$cli" status --help | grep -q "else $defaultPhone)" || fail "status --help does not name $defaultPhone"

# Only preview loads QtGui, through the preview program in the private folder;
# the libraries of books, ICU and USB come when a command needs them.
grep -q 'libQt6Gui' <<<"$loaded" && fail "installed quorvit-cli status loaded QtGui"
# With the USB driver as the default, status talks over USB: libusb is its work.
heavy='xml2|icu|zip|mobi|quorvit-formats'
[ "$defaultPhone" = usb ] || heavy="$heavy|usb-1\.0"
grep -Eq "file=[^ ]*lib($heavy)" <<<"$loaded" \
    && fail "installed quorvit-cli status loaded a library of books or encodings: $(grep -Eo "file=[^ ]*lib($heavy)[^ ]*" <<<"$loaded" | sort -u)"
light=$(env -C / LD_DEBUG=files "$cli" -C "$work" status --phone virtual 2>&1 >/dev/null)
grep -Eq 'file=[^ ]*lib(xml2|icu|zip|mobi|usb-1\.0|quorvit-formats)' <<<"$light" \
    && fail "installed quorvit-cli status --phone virtual loaded a library of books, encodings or USB"
printf '<?xml version="1.0" encoding="utf-8"?>\n<FictionBook xmlns="http://www.gribuser.ru/xml/fictionbook/2.0"><body><section><p>Глава 1</p></section></body></FictionBook>\n' >"$work/war.fb2"
bookLoaded=$(env -C / LD_DEBUG=files "$cli" -C "$work" split war.fb2 2>&1 >"$top/split.out")
grep -q "file=[^ ]*/lib/quorvit/libquorvit-formats.so \[0\]; *dynamically loaded" <<<"$bookLoaded" \
    || fail "installed quorvit-cli split of a book did not load lib/quorvit/libquorvit-formats.so: $(cat "$top/split.out")"
grep -q '^temp/war/1/part1.htm$' "$top/split.out" || fail "installed quorvit-cli split of a book said: $(cat "$top/split.out")"
env -C / "$cli" -C "$work" preview --model c550 --html book.txt -o page.png >"$top/preview.log" 2>&1 \
    || { cat "$top/preview.log"; fail "installed quorvit-cli preview"; }
[ "$(od -An -c -j1 -N3 "$work/page.png" 2>/dev/null | tr -d ' ')" = "PNG" ] || fail "the installed preview wrote no PNG"

[ "$failed" = 0 ] && echo "PASS: installed tree in order"
exit "$failed"
