#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The windows stage of the test command: the 64-bit and the 32-bit Windows build (mingw-w64),
# each tested under Wine in a Wine prefix made fresh for the run: the unit tests, the display,
# the window and the program on X desktops of one and two monitors, at 96 and 144 dots per inch,
# and the installer. A Wine that does not run a program of the build's architecture fails the
# stage (without wine32 it ends a 32-bit program with 0 without running it, which the probe
# program, giving 42 back, tells apart), except on a kernel that runs no 32-bit program at all.
# Usage: scripts/windows-stage.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

prefix=""
cleanup() {
  [ -z "$prefix" ] || WINEPREFIX=$prefix wineserver --kill 2>/dev/null || true
}
trap cleanup EXIT

for build in windows windows-i686; do
  folder=build-$build
  toolchain=cmake/mingw-w64-x86_64.cmake
  [ "$build" = windows ] || toolchain=cmake/mingw-w64-i686.cmake
  echo "== Windows build: $build"
  bash scripts/windows-deps.sh "$folder/deps" "$toolchain"
  cmake --preset "$build" >/dev/null
  cmake --build --preset "$build" -j "$jobs"

  echo "== Windows tests under Wine: $build"
  # A prefix of this run's own, made once before the tests share it.
  prefix=$root/$folder/wine-prefix
  export WINEPREFIX=$prefix
  rm -rf "$WINEPREFIX" "$WINEPREFIX.lock"
  scripts/wine-run.sh cmd /c exit 0
  probe=0
  scripts/wine-run.sh "$folder/tests/windows/wine_probe.exe" >/dev/null 2>&1 || probe=$?
  if [ "$probe" != 42 ]; then
    if [ "$build" = windows-i686 ] && ! scripts/kernel-runs-32-bit.sh; then
      # Nothing the project can install helps: the kernel itself refuses 32-bit programs.
      echo "== NOT RUN: the 32-bit Windows tests. This kernel runs no 32-bit x86 program (no"
      echo "   IA32 emulation), so no 32-bit Wine can start here; the 32-bit program and its"
      echo "   packages are built, and their tests need a kernel with IA32 emulation."
      continue
    fi
    echo "Wine does not run the $build programs (the probe gave $probe, not 42)." >&2
    [ "$build" = windows ] || echo "Is wine32 installed? scripts/windows-deps.sh installs it." >&2
    exit 1
  fi
  ctest --preset "$build"
  wineserver --kill || true
done
