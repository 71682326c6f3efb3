#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Debian package (`package` preset, cpack -G DEB) twice and
# compares the bytes, checks its install tree and lintian's verdict, installs
# it into a clean Debian 12 root made with debootstrap and runs it there:
# the licence, quorvit-cli's version, one generation and upload, the USB
# driver as the default phone, the example settings file, the languages, the
# udev rule on a bind event of an emulated phone, the desktop entry, and the
# window program on the offscreen platform. Needs root and the Debian archive of the apt sources. The bare
# root is kept as a tarball in $QUORVIT_CI_CACHE (default ~/.cache/quorvit-ci)
# and reused by later runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
say() { echo "package-test: $*"; }
die() {
    echo "package-test: $*" >&2
    exit 1
}
[ "$(id -u)" -eq 0 ] || die "needs root (debootstrap and chroot)"

cmake --preset package >/dev/null
cmake --build --preset package -j"$(nproc)"
tests/install/InstallTreeTest.sh build/package usb || die "the package's install tree is not in order"
rm -f build/package/quorvit_*.deb
cpack --preset package >/dev/null
deb=$(ls build/package/quorvit_*.deb)
# Built again with every product newer, the package keeps its bytes: its
# dates are the last commit's.
mv "$deb" "$deb.first"
find build/package/bin build/package/lib build/package/share build/package/compressed -type f -exec touch {} + 2>/dev/null || true
cpack --preset package >/dev/null
cmp "$deb.first" "$deb" || die "two builds of the package differ"
rm -f "$deb.first"
say "two builds gave the same bytes (dates of $(date -u -d @"$(git log -1 --format=%ct)" +%F))"
say "$(basename "$deb"), $(stat -c %s "$deb") bytes, $(dpkg-deb --field "$deb" Installed-Size) KiB installed"
say "Depends: $(dpkg-deb --field "$deb" Depends)"
# The phone libraries are private: no ldconfig, so no maintainer scripts.
scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E '(pre|post)(inst|rm)$' || true)
[ -z "$scripts" ] || die "the package has maintainer scripts: $scripts"
# lintian finds nothing, pedantic and informational tags included, but the
# capital letters of the AppStream id, which names the desktop entry too.
command -v lintian >/dev/null || die "lintian is not installed (scripts/setup.sh installs it)"
lintianSaid=$(lintian --pedantic -I --tag-display-limit 0 "$deb" 2>&1 \
    | grep -v 'running with root privileges\|cid-contains-uppercase-letter\|appstream.*uppercase' || true)
[ -z "$lintianSaid" ] || die "lintian: $lintianSaid"
say "lintian --pedantic -I: nothing to report"

cache=${QUORVIT_CI_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvit-ci}
base=$cache/debian12-minbase.tar
# The same archive this machine installs from.
sources=/etc/apt/sources.list.d/debian.sources
mirror=$(awk '/^URIs:/{print $2; exit}' "$sources" 2>/dev/null || true)
[ -n "$mirror" ] || mirror=$(awk '/^deb /{print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
[ -n "$mirror" ] || die "no Debian archive in the apt sources"
# Without the archive, debootstrap and apt would retry for many minutes.
wget -q -T 15 -t 2 -O /dev/null "$mirror/dists/bookworm/InRelease" \
    || die "the Debian archive $mirror does not answer; the package test needs it"
if [ ! -f "$base" ]; then
    mkdir -p "$cache"
    fresh=$(mktemp -d)
    say "making a Debian 12 root (debootstrap, minbase)"
    if ! timeout 1200 debootstrap --variant=minbase bookworm "$fresh" "$mirror" >"$cache/debootstrap.log" 2>&1; then
        rm -rf --one-file-system "$fresh"
        die "debootstrap failed, see $cache/debootstrap.log"
    fi
    tar -C "$fresh" -cf "$base.part" . && mv "$base.part" "$base"
    rm -rf --one-file-system "$fresh"
fi

chrootDir=$(mktemp -d)
cleanup() {
    umount -R "$chrootDir/dev" 2>/dev/null || true
    umount "$chrootDir/proc" 2>/dev/null || true
    if grep -q " $chrootDir/" /proc/mounts; then
        echo "package-test: $chrootDir still has mounts; left in place" >&2
    else
        rm -rf --one-file-system "$chrootDir"
    fi
}
trap cleanup EXIT
tar -C "$chrootDir" -xf "$base"
if [ -f "$sources" ]; then
    cp "$sources" "$chrootDir/etc/apt/sources.list.d/debian.sources"
    : >"$chrootDir/etc/apt/sources.list"
fi
cp /etc/resolv.conf "$chrootDir/etc/resolv.conf" 2>/dev/null || true
cp "$deb" "$chrootDir/tmp/"
cp tests/install/motorola-phone.umockdev "$chrootDir/tmp/"
# Nothing the test installs starts a service in the root.
printf '#!/bin/sh\nexit 101\n' >"$chrootDir/usr/sbin/policy-rc.d"
chmod +x "$chrootDir/usr/sbin/policy-rc.d"
mount -t proc proc "$chrootDir/proc"
mount --rbind /dev "$chrootDir/dev" && mount --make-rslave "$chrootDir/dev"

inside() { chroot "$chrootDir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 /bin/bash -c "$1"; }
say "installing $(basename "$deb") and what it depends on"
apt="timeout 1200 apt-get -q -o Acquire::Retries=2 -o Acquire::http::Timeout=30"
inside "$apt update >/tmp/install.log 2>&1 \
    && DEBIAN_FRONTEND=noninteractive $apt install -y --no-install-recommends /tmp/$(basename "$deb") >>/tmp/install.log 2>&1 \
    || { cat /tmp/install.log; exit 1; }" || die "the package does not install"
inside 'quorvit-cli --version | head -n1'
# The licence: Debian's machine-readable copyright file and both programs' --version.
inside 'set -e
    copyright=/usr/share/doc/quorvit/copyright
    head -n1 $copyright | grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
    grep -qx "License: GPL-2.0-or-later" $copyright
    grep -q "/usr/share/common-licenses/GPL-2" $copyright
    quorvit-cli --version | grep -qx "License GPL-2.0-or-later: GNU GPL version 2 or later."
    env -u DISPLAY quorvit --version | grep -qx "License GPL-2.0-or-later: GNU GPL version 2 or later."
    grep -q "<project_license>GPL-2.0-or-later</project_license>" /usr/share/metainfo/org.example.Quorvit.metainfo.xml
    test -f /usr/share/bash-completion/completions/quorvit-cli' || die "the package does not carry its licence"
inside 'set -e
    mkdir -p /root/texts && cd /root/texts
    printf "Глава 1\nТекст.\n" >book.txt
    quorvit-cli generate --model c550 --html --caption "Глава 1" --file book.txt
    test -s upload/l_p0 && test -s upload/l_in && test -s upload/c550.lst
    mkdir phone
    quorvit-cli status --phone virtual
    quorvit-cli upload --model c550 --phone virtual >/dev/null
    cmp upload/l_p0 phone/a/l_p0
    # No quorvit.ini: the package uses the USB driver, so the folder phone/
    # is no phone, and the library loaded is the driver.
    test ! -e quorvit.ini
    said=$(quorvit-cli status 2>&1) || true
    if [ "$said" != "Телефон не подключен." ]; then echo "quorvit-cli status said: $said" >&2; exit 1; fi
    LD_DEBUG=files quorvit-cli status 2>&1 >/dev/null | grep -q "file=/usr/lib/quorvit/libp2kapi-usb.so \[0\]; *dynamically loaded"
    quorvit-cli phone probe || true
    # The window program starts and keeps running (timeout ends it).
    mkdir /root/window && cd /root/window
    status=0
    QT_QPA_PLATFORM=offscreen timeout 3 quorvit >window.log 2>&1 || status=$?
    if [ "$status" != 124 ]; then cat window.log; echo "quorvit stopped with status $status" >&2; exit 1; fi' \
    || die "the installed package does not work"

# Copied as it stands, the example settings file leaves the phone library
# (the USB driver), the manual and every default alone.
inside 'set -e
    mkdir /root/example && cd /root/example
    cp /usr/share/doc/quorvit/examples/quorvit.ini .
    mkdir phone
    said=$(quorvit-cli status 2>&1) || true
    if [ "$said" != "Телефон не подключен." ]; then echo "with the example, quorvit-cli status said: $said" >&2; exit 1; fi
    LD_DEBUG=files quorvit-cli status 2>&1 >/dev/null | grep -q "file=/usr/lib/quorvit/libp2kapi-usb.so \[0\]; *dynamically loaded"
    for key in Phone Manual Language EnError PhoneType MaxSize; do
        test "$(quorvit-cli settings has Options $key)" = false
    done' || die "the example settings file changes the settings"

# Both languages in a fresh folder; the window follows the locale where
# quorvit.ini names no language, the command line stays Russian.
inside 'set -e
    mkdir /root/languages && cd /root/languages
    test "$(quorvit-cli settings languages | xargs)" = "Russian English"
    for locale in en_US.UTF-8 ru_RU.UTF-8; do
        mkdir $locale
        status=0
        LANG=$locale QT_QPA_PLATFORM=offscreen QUORVIT_CONSOLE_LOG=$PWD/$locale.log timeout 3 quorvit --workdir $locale \
            >$locale.out 2>&1 || status=$?
        if [ "$status" != 124 ]; then cat $locale.out; echo "quorvit stopped with status $status" >&2; exit 1; fi
    done
    grep -qx "Enter the data and press \"Generate\"" en_US.UTF-8.log
    grep -qx "Укажите необходимые данные и нажмите \"Сгенерировать\"" ru_RU.UTF-8.log
    test ! -e en_US.UTF-8/quorvit.ini
    said=$(LANG=en_US.UTF-8 quorvit-cli status 2>&1) || true
    test "$said" = "Телефон не подключен."
    said=$(quorvit-cli --lang en status 2>&1) || true
    test "$said" = "Phone not connected."' || die "the languages are not as they should be"

say "installing udev, umockdev and desktop-file-utils into the root"
inside "DEBIAN_FRONTEND=noninteractive $apt install -y --no-install-recommends udev umockdev desktop-file-utils \
    >>/tmp/install.log 2>&1 || { cat /tmp/install.log; exit 1; }" || die "udev and umockdev do not install"
# udev rebuilds the properties at every event; on bind too the phone keeps
# ModemManager away and its seat tag.
inside 'set -e
    device=/sys/devices/pci0000:00/0000:00:14.0/usb1/1-1
    umockdev-run -d /tmp/motorola-phone.umockdev -- udevadm test --action=bind $device >/tmp/udev.log 2>&1
    grep -qx "ID_MM_DEVICE_IGNORE=1" /tmp/udev.log
    grep -q "^TAGS=.*:uaccess:" /tmp/udev.log' || die "on a bind event the udev rule loses ID_MM_DEVICE_IGNORE"
inside 'desktop-file-validate /usr/share/applications/org.example.Quorvit.desktop
    grep -qx "Exec=quorvit --desktop %F" /usr/share/applications/org.example.Quorvit.desktop
    grep -q "^MimeType=.*application/epub+zip;" /usr/share/applications/org.example.Quorvit.desktop' \
    || die "the desktop entry is not valid"
say "the package installs and works on a clean Debian 12"
