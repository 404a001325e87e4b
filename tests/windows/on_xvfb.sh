#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a Windows test program under Wine on an Xvfb of its own, whose root window is first
# painted with a known tile; the root's picture as the X server holds it (xwd) is handed to the
# program in PRUVO_ROOT_XWD, as a Windows path. The X server goes when the test ends.
# Usage: tests/windows/on_xvfb.sh DEPTH PROGRAM [ARGUMENT...]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
depth=$1
shift
folder=$(mktemp -d /tmp/pruvo-wine-desktop-XXXXXX)
xvfb=""
cleanup() {
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  [ -z "$xvfb" ] || wait "$xvfb" 2>/dev/null || true
  rm -rf "$folder"
}
trap cleanup EXIT

# The server picks a free display and tells its number once it is ready.
exec 3>"$folder/display"
Xvfb -displayfd 3 -screen 0 "320x240x$depth" -nolisten tcp -ac -noreset >"$folder/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 100); do
  [ -s "$folder/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$folder/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
export DISPLAY=":$(head -n 1 "$folder/display")"

# A tile that differs left from right and top from bottom, in colours whose channels all differ:
# a mirrored, flipped or channel-swapped capture does not match.
cat >"$folder/tile.xbm" <<'TILE'
#define tile_width 16
#define tile_height 8
static unsigned char tile_bits[] = {
  0x01, 0x00, 0x03, 0x00, 0x07, 0x80, 0x0f, 0xc0, 0x1f, 0xe0, 0x3f, 0x00, 0x7f, 0x0f, 0xff, 0x00};
TILE
xsetroot -bitmap "$folder/tile.xbm" -fg '#ff8020' -bg '#1040c0'
xwd -root -silent -out "$folder/root.xwd"

# Wine's desktop takes its screen from the display of the server's first program: a server
# still running for another display (or for none) is ended first, and this one after the test.
# The tests of the prefix run one at a time (RUN_SERIAL).
export WINEPREFIX=${WINEPREFIX:-$here/build-windows/wine-prefix}
wineserver --kill 2>/dev/null || true
export PRUVO_ROOT_XWD="Z:$folder/root.xwd"
status=0
"$here/scripts/wine-run.sh" "$@" || status=$?
wineserver --kill 2>/dev/null || true
exit "$status"
