#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs what building, running and testing Quorvit needs (Debian 12).
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    xvfb xauth x11-utils x11-xserver-utils xdotool jwm wmctrl imagemagick fonts-dejavu-core qt6-translations-l10n
    clang libclang-rt-14-dev clang-format e2fsprogs time strace
    libusb-1.0-0-dev umockdev libumockdev-dev
    libxml2-dev libzip-dev libicu-dev libmobi-dev
    at-spi2-core python3-pyatspi dbus
    python3 desktop-file-utils appstream
    dpkg-dev file debootstrap wget lintian bash-completion
)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "Quorvit needs these packages; install them, then run this again:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
