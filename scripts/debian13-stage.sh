#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program on Debian 13 (GCC 14, Qt 6.8, sway 1.10, GNOME 48), in the root that
# scripts/debian13-root.sh keeps: builds the program and its tests (build-debian13/) with no
# compiler warning, runs the unit tests, the sway tests and the GNOME tests, makes the Debian 13
# package with its checks, installs it as a user does and takes shots with it, then installs
# Debian 12's package (build/, made here first if missing) and tells whether Debian 13 takes it.
# Nothing it installs outlives the run: the root is seen through an overlay of the run's own.
# Usage: scripts/debian13-stage.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
# The compiler cache outlives the run's overlay: a folder of the machine's, bind-mounted into the
# root, where the same settings come in.
use_compiler_cache

if [ "${1:-}" != --in-root ]; then
  # A root still to be made is fetched and unpacked while the Debian 12 package compiles: the one
  # waits on the network and the disk, the other on the processors. A make that fails here is
  # tried again, and reported, by the run below; one the package's failure cuts short ends with
  # all it started.
  maker=
  if ! bash scripts/debian13-root.sh current; then
    setsid bash scripts/debian13-root.sh make &
    maker=$!
    trap '[ -z "$maker" ] || kill -- -"$maker" 2>/dev/null || true' EXIT
  fi
  if ! compgen -G "build/pruvo-screenshot_*.deb" >/dev/null; then
    echo "== the Debian 12 package, to install on Debian 13"
    mkdir -p build
    bash scripts/package.sh >build/package.log 2>&1 || { tail -n 40 build/package.log >&2; exit 1; }
  fi
  if [ -n "$maker" ]; then
    wait "$maker" || true
    maker=
  fi
  exec bash scripts/debian13-root.sh run bash scripts/debian13-stage.sh --in-root
fi

jobs=$(nproc)
build=build-debian13
started=$SECONDS
echo "== Debian 13: $(. /etc/os-release && echo "$PRETTY_NAME"), $(g++ --version | head -n 1)," \
  "Qt $(dpkg-query -W -f='${Version}' qt6-base-dev), sway $(dpkg-query -W -f='${Version}' sway)," \
  "gnome-shell $(dpkg-query -W -f='${Version}' gnome-shell)"

echo "== build"
cmake --preset debian13 >/dev/null
# Every warning fails the stage: what GCC 14 and Qt 6.8 find is mended in the code.
status=0
cmake --build --preset debian13 -j "$jobs" >"$build/build.log" 2>&1 || status=$?
grep -v '^\[' "$build/build.log" || true
[ $status = 0 ] || { echo "the build failed" >&2; exit 1; }
if grep -q 'warning:' "$build/build.log"; then
  grep -A 3 'warning:' "$build/build.log" >&2
  echo "the build has warnings" >&2
  exit 1
fi

tests() { ctest --test-dir "$build" --output-on-failure --timeout 180 "$@"; }
echo "== unit tests"
tests -L unit -j "$jobs"
echo "== sway tests"
tests -L "^sway$" -j 2
echo "== GNOME tests"
tests -L "^gnome$" -j 2

echo "== the Debian 13 package"
PRUVO_PRESET=debian13 bash scripts/package.sh
echo "== the Debian 13 package installed: shots on X11 and on sway"
tests -L package

echo "== the Debian 12 package on Debian 13"
old=$(ls build/pruvo-screenshot_*.deb | head -n 1)
if apt_get -y -q install "$(readlink -f "$old")" >"$build/debian12.log" 2>&1
then
  echo "Debian 13 installs Debian 12's package: shots with it on X11 and on sway"
  # The installed package's tests, told that the package is there for them as the package
  # fixture tells them; the overlay takes the package away with the run.
  mkdir -p "$build/Testing/package-test"
  touch "$build/Testing/package-test/installed"
  for kind in x11 wayland; do
    "$build/tests/package/package_test_$kind" --gtest_brief=1 >"$build/debian12-$kind.log" 2>&1 ||
      { cat "$build/debian12-$kind.log" >&2; exit 1; }
    grep -q '^\[  PASSED  \] 1 test' "$build/debian12-$kind.log" ||
      { cat "$build/debian12-$kind.log" >&2; echo "the test did not run" >&2; exit 1; }
  done
  rm -rf "$build/Testing/package-test"
elif grep -q 'unmet dependencies' "$build/debian12.log"; then
  echo "Debian 13 refuses Debian 12's package for its dependencies:"
  sed -n '/unmet dependencies/,/^E:/p' "$build/debian12.log"
else
  cat "$build/debian12.log" >&2
  echo "installing Debian 12's package failed for another reason than its dependencies" >&2
  exit 1
fi
echo "== Debian 13 stage passed in $((SECONDS - started)) s"
