#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows installer under Wine, as a silent install would run it: /S puts the program into
# Program Files with its Start menu entry and its uninstaller entry; the installed program
# starts (its window exists, hidden, on an Xvfb of the test's own); the uninstaller, run
# silently too, takes away everything the installer put there.
# Usage: tests/windows/installer.sh INSTALLER.exe [PROGRAM_FILES_FOLDER [REGISTRY_BITS]]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
installer=$1
program_files=${2:-Program Files}
view=/reg:${3:-64}
export WINEPREFIX=${WINEPREFIX:-$here/build-windows/wine-prefix}
folder=$(mktemp -d /tmp/pruvo-wine-installer-XXXXXX)
xvfb=""
cleanup() {
  wineserver --kill 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  [ -z "$xvfb" ] || wait "$xvfb" 2>/dev/null || true
  rm -rf "$folder"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

exec 3>"$folder/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -ac -noreset >"$folder/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 100); do
  [ -s "$folder/display" ] && break
  sleep 0.1
done
export DISPLAY=":$(head -n 1 "$folder/display")"
wineserver --kill 2>/dev/null || true

name="Pruvo ScreenShot"
drive=$WINEPREFIX/drive_c
program_folder="$drive/$program_files/$name"
shortcut="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/$name.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\PruvoScreenShot'
wine=("$here/scripts/wine-run.sh")

echo "== silent install"
cp "$installer" "$folder/setup.exe"
"${wine[@]}" "$folder/setup.exe" /S || fail "the installer ended with $?"
wineserver --wait
for file in "$program_folder/pruvo-screenshot.exe" "$program_folder/uninstall.exe" "$shortcut"; do
  [ -f "$file" ] || fail "the installer did not make $file"
done
"${wine[@]}" reg query "$key" /v UninstallString "$view" >/dev/null 2>&1 ||
  fail "Apps and Features has no entry for the program"

echo "== the installed program starts"
"${wine[@]}" "C:\\$program_files\\$name\\pruvo-screenshot.exe" >"$folder/program.log" 2>&1 &
started=0
for _ in $(seq 300); do
  if xwininfo -root -tree 2>/dev/null | grep -q '"Pruvo - ScreenShot"'; then
    started=1
    break
  fi
  sleep 0.1
done
[ "$started" = 1 ] || fail "the installed program made no window"
wineserver --kill 2>/dev/null || true
wineserver --wait 2>/dev/null || true

echo "== silent uninstall"
# The uninstaller runs from a copy of itself: the wine server is waited for, not the process.
"${wine[@]}" "C:\\$program_files\\$name\\uninstall.exe" /S || fail "the uninstaller ended with $?"
wineserver --wait
for file in "$program_folder/pruvo-screenshot.exe" "$program_folder/uninstall.exe" "$shortcut"; do
  [ ! -e "$file" ] || fail "the uninstaller left $file"
done
# Wine lets the program make its (empty) shot folder beside itself: that goes too.
[ ! -e "$program_folder" ] || fail "the uninstaller left the program's folder"
if "${wine[@]}" reg query "$key" "$view" >/dev/null 2>&1; then
  fail "the uninstaller left the program's entry in Apps and Features"
fi

[ "$failures" = 0 ] || exit 1
echo "installed, started and removed"
