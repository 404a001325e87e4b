#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows program under Wine on a desktop of its own: an Xvfb at the depth given, openbox
# without its Print binding, and trayer as the tray. The program runs from a fresh folder, so its
# shots go beside it. Checks, in order: the tray icon docks and a left click shows and hides the
# window; Print, pressed while the window has the focus (Wine sees keys only then), writes a
# BMP, a PNG and a JPEG file that decode here to the X server's root picture; with the shot
# folder gone, a shot is reported in a box captioned with the application title, and the count
# goes on in the next shot's name; the custom text stamp is GDI text, black on white; closing
# the window ends the program and its tray icon.
# Usage: tests/windows/program_on_desktop.sh DEPTH PROGRAM.exe SHOT_COMPARE
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
depth=$1
program=$2
compare=$3
width=1280
height=1024
folder=$(mktemp -d /tmp/pruvo-wine-program-XXXXXX)
pids=()
cleanup() {
  WINEPREFIX=$WINEPREFIX wineserver --kill 2>/dev/null || true
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$folder"
}
trap cleanup EXIT
export WINEPREFIX=${WINEPREFIX:-$here/build-windows/wine-prefix}

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local tenths=$(($1 * 10))
  shift
  for ((i = 0; i < tenths; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

exec 3>"$folder/display"
Xvfb -displayfd 3 -screen 0 "${width}x${height}x$depth" -nolisten tcp -ac -noreset \
  >"$folder/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
wait_for 10 test -s "$folder/display" || { cat "$folder/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n 1 "$folder/display")"
sh "$here/tests/desktop/openbox-config.sh" "$folder/openbox.xml"
openbox --sm-disable --config-file "$folder/openbox.xml" >"$folder/openbox.log" 2>&1 &
pids+=($!)
trayer --edge bottom --height 40 --SetDockType true >"$folder/trayer.log" 2>&1 &
pids+=($!)
wait_for 10 xdotool search --class trayer || { echo "no tray"; exit 1; }

# Blocks of two colours whose channels all differ, large enough for JPEG to keep: a mirrored,
# flipped or channel-swapped picture does not match.
{
  echo "#define tile_width 256"
  echo "#define tile_height 128"
  echo "static unsigned char tile_bits[] = {"
  bytes() { for ((i = 0; i < $2; i++)); do printf '%s,' "$1"; done; }
  top=$(bytes 0xff 16; bytes 0x00 16)
  bottom=$(bytes 0xff 8; bytes 0x00 16; bytes 0xff 8)
  for ((y = 0; y < 128; y++)); do
    if ((y < 64)); then echo "$top"; else echo "$bottom"; fi
  done
  echo "};"
} >"$folder/tile.xbm"
xsetroot -bitmap "$folder/tile.xbm" -fg '#ff8020' -bg '#1040c0'
# The screen as the X server holds it, read before Wine starts: with Wine's windows on a 16-bit
# screen, xwd writes 24-bit pictures holding unconverted 16-bit pixels.
sleep 0.5
xwd -root -silent -out "$folder/root.xwd"

mkdir "$folder/run"
cp "$program" "$folder/run/pruvo-screenshot.exe"
shots=$folder/run/ScreenShots
# Wine's desktop takes its screen from the display of the server's first program.
wineserver --kill 2>/dev/null || true
"$here/scripts/wine-run.sh" "$folder/run/pruvo-screenshot.exe" >"$folder/program.log" 2>&1 &
pids+=($!)

title='^Pruvo - ScreenShot$'
window_shown() { [ -n "$(xdotool search --onlyvisible --name "$title" 2>/dev/null)" ]; }
# The tray icon: a window of Wine's inside the tray's panel, in root coordinates.
tray_icon() {
  local panel
  panel=$(xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ {print $1; exit}')
  [ -n "$panel" ] || return 1
  xwininfo -tree -id "$panel" | awk '/explorer\.exe/ {print $NF; exit}' | grep .
}

echo "== the tray icon docks; a left click shows and hides the window"
wait_for 30 tray_icon || fail "no tray icon in the panel"
wait_for 10 test -d "$shots" || fail "no shot folder beside the program"
if icon=$(tray_icon); then
  # "+X+Y" of the icon's corner; clicked a few pixels in.
  icon_x=$(($(echo "$icon" | cut -d+ -f2) + 5))
  icon_y=$(($(echo "$icon" | cut -d+ -f3) + 5))
  window_shown && fail "the window is shown at start"
  for want in shown hidden shown; do
    xdotool mousemove "$icon_x" "$icon_y" click 1
    if [ "$want" = shown ]; then
      wait_for 5 window_shown || fail "a left click did not show the window"
    else
      wait_for 5 bash -c "! xdotool search --onlyvisible --name '$title'" ||
        fail "a left click did not hide the window"
    fi
    # Far enough apart not to make a double click.
    sleep 0.8
  done
fi
window_shown || { echo "the window cannot be shown: nothing more to test"; exit 1; }
window=$(xdotool search --onlyvisible --name "$title" | head -n 1)
geometry=$(xwininfo -id "$window")
win_x=$(echo "$geometry" | awk '/Absolute upper-left X/ {print $NF}')
win_y=$(echo "$geometry" | awk '/Absolute upper-left Y/ {print $NF}')
win_h=$(echo "$geometry" | awk '/^  Height/ {print $NF}')
# The window manager draws the caption; Wine draws the menu bar above the client area.
client_y=$((win_y + win_h - 733))
# Left out of the comparison: the window with its frame, and the tray with the icon.
mask=("$((win_x - 10))" 0 "$width" "$((win_y + win_h + 10))" 0 "$((height - 40))" "$width" "$height")
# Away from the tray icon, so that no tip comes up while a shot is taken.
xdotool mousemove 300 300

press_print() {
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  xdotool keydown Print
  # Down across many polls: the poll fires on "down and pressed since the last poll".
  sleep 0.3
  xdotool keyup Print
}
# Shoots and compares the one new file, of the type given, with the root picture; further
# arguments are more rectangles for the comparison.
shoot_and_compare() {
  local type=$1 before file
  shift
  before=$(ls "$shots" | wc -l)
  press_print
  if ! wait_for 10 test "$(ls "$shots" | grep -c "\.$type\$")" -gt 0; then
    fail "Print wrote no .$type file"
    return
  fi
  wait_for 5 test "$(ls "$shots" | wc -l)" -gt "$before" || true
  file=$(ls -t "$shots"/*."$type" | head -n 1)
  echo "$(basename "$file"):"
  "$compare" "$folder/root.xwd" "$file" "${mask[@]}" "$@" || fail "the .$type shot is not the screen"
}
# Clicks a radio item of the file type group: client area position of the control table.
click_file_type() {
  local item=$1
  xdotool mousemove $((win_x + 36)) $((client_y + 175 + 15 * item + 7)) click 1
  xdotool mousemove 300 300
  sleep 0.3
}

echo "== Print writes files that are the screen"
shoot_and_compare bmp
click_file_type 2
shoot_and_compare png
click_file_type 1
shoot_and_compare jpg

echo "== a failure is reported, and the count goes on"
rm -rf "$shots"
press_print
report='^pruvo-screenshot$'
if wait_for 10 xdotool search --onlyvisible --name "$report"; then
  box=$(xdotool search --onlyvisible --name "$report" | head -n 1)
  xdotool windowactivate --sync "$box" key Return 2>/dev/null || true
  wait_for 5 bash -c "! xdotool search --onlyvisible --name '$report'" ||
    fail "the failure report does not close with Return"
else
  fail "no failure report captioned with the application title"
fi
mkdir "$shots"
press_print
if wait_for 10 test "$(ls "$shots" | wc -l)" -gt 0; then
  # Shots 1 to 3 were named with the counts 0 to 2, the failed one with 3.
  name=$(ls "$shots")
  [[ $name == *" 4 .jpg" ]] || fail "the shot after the failure is named \"$name\""
else
  fail "no shot after the shot folder came back"
fi

echo "== the custom text is stamped in GDI's text, black on white"
click_file_type 2
xdotool mousemove $((win_x + 25)) $((client_y + 656)) click 1
xdotool mousemove 300 300
# The stamp's default place: 300 pixels left of the screen's right edge, 10 from its top.
shoot_and_compare png stamp $((width - 300)) 10 $((width - 200)) 30

echo "== closing the window ends the program and takes its tray icon away"
program_pid=${pids[-1]}
kill -0 "$program_pid" || fail "the program ended before its window was closed"
xdotool windowactivate --sync "$window" key alt+F4 2>/dev/null || true
wait_for 10 bash -c "! kill -0 $program_pid" || fail "the program still runs after its window closed"
tray_icon >/dev/null && fail "the tray icon stays after the program ended"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed; the program's desktop:"
  xwininfo -root -tree | grep -v "has no name" | head -n 20
  exit 1
fi
echo "all checks passed at depth $depth"
