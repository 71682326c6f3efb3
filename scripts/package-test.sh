#!/usr/bin/env bash
# Builds the Debian package (`package` preset, cpack -G DEB), checks its
# install tree, installs it into a clean Debian 12 root made with debootstrap
# and runs it there: quorvit-cli's version, one generation and upload, the USB
# driver as the default phone, and the window program on the offscreen
# platform. Needs root and the Debian archive of the apt sources. The bare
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
say "$(basename "$deb"), $(stat -c %s "$deb") bytes, $(dpkg-deb --field "$deb" Installed-Size) KiB installed"
say "Depends: $(dpkg-deb --field "$deb" Depends)"
# The phone libraries are private: no ldconfig, so no maintainer scripts.
scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E '(pre|post)(inst|rm)$' || true)
[ -z "$scripts" ] || die "the package has maintainer scripts: $scripts"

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
mount -t proc proc "$chrootDir/proc"
mount --rbind /dev "$chrootDir/dev" && mount --make-rslave "$chrootDir/dev"

inside() { chroot "$chrootDir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 /bin/bash -c "$1"; }
say "installing $(basename "$deb") and what it depends on"
apt="timeout 1200 apt-get -q -o Acquire::Retries=2 -o Acquire::http::Timeout=30"
inside "$apt update >/tmp/install.log 2>&1 \
    && DEBIAN_FRONTEND=noninteractive $apt install -y --no-install-recommends /tmp/$(basename "$deb") >>/tmp/install.log 2>&1 \
    || { cat /tmp/install.log; exit 1; }" || die "the package does not install"
inside 'quorvit-cli --version'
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
say "the package installs and works on a clean Debian 12"
