#!/bin/bash
# Installs the build into a folder of its own and checks the installed tree:
# every file in its place, the desktop entry and the AppStream metadata valid,
# and the installed programs working with the phone library of their private
# folder (nothing from the build tree on the way).
# Usage: InstallTreeTest.sh BUILD_DIR
# Exit status 77 (skipped) when desktop-file-validate or appstreamcli is missing.
set -u
for tool in desktop-file-validate appstreamcli; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

build=$(readlink -f "$1")
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
prefix=$top/usr
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

cmake --install "$build" --prefix "$prefix" >"$top/install.log" 2>&1 || { cat "$top/install.log"; fail "cmake --install"; exit 1; }

expected=(
    bin/quorvit bin/quorvit-cli lib/quorvit/libp2kapi.so lib/quorvit/libp2kapi-usb.so
    share/applications/org.example.Quorvit.desktop
    share/metainfo/org.example.Quorvit.metainfo.xml
    share/icons/hicolor/scalable/apps/quorvit.svg
    share/man/man1/quorvit.1 share/man/man1/quorvit-cli.1
    share/doc/quorvit/examples/quorvit.ini
    lib/udev/rules.d/70-quorvit-motorola.rules
    share/doc/quorvit/html/manual-en.html share/doc/quorvit/html/manual-ru.html
    share/doc/quorvit/html/main-window.png
)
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

desktop-file-validate "$prefix/share/applications/org.example.Quorvit.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/share/metainfo/org.example.Quorvit.metainfo.xml" || fail "appstreamcli validate"
grep -qx 'Icon=quorvit' "$prefix/share/applications/org.example.Quorvit.desktop" || fail "the desktop entry names another icon"

rules=$prefix/lib/udev/rules.d/70-quorvit-motorola.rules
for part in 'ATTR{idVendor}=="22b8"' 'TAG+="uaccess"' 'ATTRS{idVendor}=="22b8", ENV{ID_MM_DEVICE_IGNORE}="1"'; do
    grep -qF "$part" "$rules" 2>/dev/null || fail "the udev rule lacks $part"
done
if command -v udevadm >/dev/null && udevadm verify --help >/dev/null 2>&1; then
    udevadm verify "$rules" || fail "udevadm verify"
fi

# The installed command line finds the phone library through its run path.
work=$top/work
mkdir -p "$work/phone"
printf 'Глава 1\n' >"$work/book.txt"
unset P2KAPI_PHONE_DIR LD_LIBRARY_PATH
status=$(env -C / "$prefix/bin/quorvit-cli" -C "$work" status 2>&1)
case "$status" in
    "Телефон подключен."*) ;;
    *) fail "installed quorvit-cli status said: $status" ;;
esac
env -C / "$prefix/bin/quorvit-cli" -C "$work" generate --model c550 --file "$work/book.txt" >"$top/generate.log" 2>&1 \
    || { cat "$top/generate.log"; fail "installed quorvit-cli generate"; }
[ -f "$work/upload/c550.lst" ] || fail "the installed generation wrote no c550.lst"
env -C / "$prefix/bin/quorvit-cli" -C "$work" upload --model c550 >"$top/upload.log" 2>&1 \
    || { cat "$top/upload.log"; fail "installed quorvit-cli upload"; }
cmp -s "$work/upload/l_p0" "$work/phone/a/l_p0" || fail "the upload through the installed library differs"

[ "$failed" = 0 ] && echo "PASS: installed tree in order"
exit "$failed"
