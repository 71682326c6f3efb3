#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs a command on an X server of its own and stops the server before it
# returns. The server picks a free display itself (-displayfd): with
# xvfb-run -a, a test started right after another could take the number
# whose server was still shutting down and lose its socket to it.
# Usage: own-display.sh COMMAND [ARG...]
set -u
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>"$dir/server.log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$dir"' EXIT
for _ in $(seq 300); do
    [ -s "$dir/display" ] && break
    if ! kill -0 "$server" 2>/dev/null; then
        cat "$dir/server.log" >&2
        echo "Xvfb did not start" >&2
        exit 1
    fi
    sleep 0.1
done
display=$(head -n 1 "$dir/display")
[ -n "$display" ] || { echo "Xvfb named no display" >&2; exit 1; }
unset XAUTHORITY WAYLAND_DISPLAY
DISPLAY=":$display" "$@"
