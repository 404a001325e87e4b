#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a Windows program under Wine: CTest's emulator for the Windows build. The prefix is
# WINEPREFIX, else wine-prefix in the working build's folder; made on first use, with Wine's
# crash dialog off, so a crash ends the test (exit code 5) instead of waiting for a click, and
# with Wine's own Tahoma in its font folder, where Windows has it (this Wine does not find the
# copy in its data folder, and would draw the dialog face in another, wider one).
# Usage: scripts/wine-run.sh PROGRAM [ARGUMENT...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/build-windows/wine-prefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ ! -f "$WINEPREFIX/.pruvo-ready" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.pruvo-ready" ]; then
      wine wineboot --init >/dev/null 2>&1
      wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
        >/dev/null 2>&1
      for font in /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf; do
        [ ! -f "$font" ] || cp "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
      done
      wineserver --wait
      touch "$WINEPREFIX/.pruvo-ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
exec wine "$@"
