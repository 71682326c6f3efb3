#!/usr/bin/env bash
# Builds the Debian package (cpack -G DEB), installs it into a clean Debian 12
# root made with debootstrap, and runs the installed quorvit-cli there: its
# version and one generation. Needs root. The bare root is kept as a tarball in
# $QUORVIT_CI_CACHE (default ~/.cache/quorvit-ci) and reused by later runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if [ "$(id -u)" -ne 0 ]; then
    echo "package-test: needs root (debootstrap and chroot)" >&2
    exit 1
fi

cmake --preset package >/dev/null
cmake --build --preset package -j"$(nproc)"
rm -f build/package/quorvit_*.deb
(cd build/package && cpack -G DEB >/dev/null)
deb=$(ls build/package/quorvit_*.deb)
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
dpkg-deb --field "$deb" Depends

cache=${QUORVIT_CI_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvit-ci}
base=$cache/debian12-minbase.tar
# The same archive this machine installs from.
sources=/etc/apt/sources.list.d/debian.sources
mirror=$(awk '/^URIs:/{print $2; exit}' "$sources" 2>/dev/null || true)
[ -n "$mirror" ] || mirror=$(awk '/^deb /{print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
if [ ! -f "$base" ]; then
    [ -n "$mirror" ] || { echo "package-test: no Debian archive in the apt sources" >&2; exit 1; }
    mkdir -p "$cache"
    fresh=$(mktemp -d)
    echo "package-test: making a Debian 12 root (debootstrap, minbase)"
    if ! debootstrap --variant=minbase bookworm "$fresh" "$mirror" >"$cache/debootstrap.log" 2>&1; then
        echo "package-test: debootstrap failed, see $cache/debootstrap.log" >&2
        rm -rf --one-file-system "$fresh"
        exit 1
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
[ -f "$sources" ] && cp "$sources" "$chrootDir/etc/apt/sources.list.d/debian.sources" && : >"$chrootDir/etc/apt/sources.list"
cp /etc/resolv.conf "$chrootDir/etc/resolv.conf" 2>/dev/null || true
cp "$deb" "$chrootDir/tmp/"
mount -t proc proc "$chrootDir/proc"
mount --rbind /dev "$chrootDir/dev" && mount --make-rslave "$chrootDir/dev"

inside() { chroot "$chrootDir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 /bin/bash -c "$1"; }
inside "apt-get update -q >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends /tmp/$(basename "$deb") >/tmp/install.log 2>&1 || { cat /tmp/install.log; exit 1; }"
inside 'quorvit-cli --version'
inside 'set -e
    mkdir -p /root/work && cd /root/work
    printf "Глава 1\nТекст.\n" >book.txt
    quorvit-cli generate --model c550 --html --caption "Глава 1" --file book.txt
    test -s upload/l_p0 && test -s upload/l_in && test -s upload/c550.lst
    mkdir phone && quorvit-cli status && quorvit-cli upload --model c550 >/dev/null
    cmp upload/l_p0 phone/a/l_p0
    test -x /usr/bin/quorvit && test -f /usr/lib/quorvit/libp2kapi.so'
echo "package-test: the package installs and works on a clean Debian 12"
