#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program on a newer Debian release, in the root that scripts/debian-root.sh keeps for it
# (debian13: GCC 14, Qt 6.8, sway 1.10, labwc 0.8, GNOME 48; testing: what testing holds, GCC 16,
# Qt 6.11, sway 1.12, labwc 0.20, GNOME 50 at the end of 2026): prints the versions it tests,
# builds the program and its tests (build-ROOT/, the preset of that name) with no compiler
# warning, runs the unit tests, the sway, labwc and GNOME tests, makes that release's package with
# its checks, installs it as a user does and takes shots with it, then installs Debian 12's
# package (build/, made here first if missing) and tells whether the release takes it. Nothing it
# installs outlives the run: the root is seen through an overlay of the run's own.
# Usage: scripts/debian-stage.sh ROOT
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
name=${1:-}
root_row "$name" || { echo "usage: $0 ROOT; ROOT one of: $(root_names)" >&2; exit 2; }
# The compiler cache outlives the run's overlay: a folder of the machine's, bind-mounted into the
# root, where the same settings come in.
use_compiler_cache

if [ "${2:-}" != --in-root ]; then
  # A root still to be made is fetched and unpacked while the Debian 12 package compiles: the one
  # waits on the network and the disk, the other on the processors. A make that fails here is
  # tried again, and reported, by the run below; one the package's failure cuts short ends with
  # all it started.
  maker=
  if ! bash scripts/debian-root.sh "$name" current; then
    setsid bash scripts/debian-root.sh "$name" make &
    maker=$!
    trap '[ -z "$maker" ] || kill -- -"$maker" 2>/dev/null || true' EXIT
  fi
  if ! compgen -G "build/pruvo-screenshot_*.deb" >/dev/null; then
    echo "== the Debian 12 package, to install on $name"
    mkdir -p build
    bash scripts/package.sh >build/package.log 2>&1 || { tail -n 40 build/package.log >&2; exit 1; }
  fi
  if [ -n "$maker" ]; then
    wait "$maker" || true
    maker=
  fi
  exec bash scripts/debian-root.sh "$name" run bash scripts/debian-stage.sh "$name" --in-root
fi

jobs=$(nproc)
build=build-$name
started=$SECONDS
# The versions tested, on one line: a package's name given as a pattern (libwlroots-*) names the
# one installed.
versions() {
  local package
  for package; do
    dpkg-query -W -f='${db:Status-Abbrev} ${Package} ${Version}\n' "$package" 2>/dev/null |
      awk '$1 == "ii" { printf "%s %s, ", $2, $3; exit }'
  done
}
echo "== $name: $(. /etc/os-release && echo "$PRETTY_NAME"), $(g++ --version | head -n 1)," \
  "$(versions qt6-base-dev sway 'libwlroots-*' labwc gnome-shell mutter grim xdg-desktop-portal-wlr \
    xdg-desktop-portal)"

echo "== build"
cmake --preset "$name" >/dev/null
# Every warning fails the stage: what that release's compiler and Qt find is mended in the code.
status=0
cmake --build --preset "$name" -j "$jobs" >"$build/build.log" 2>&1 || status=$?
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
echo "== labwc tests"
tests -L "^labwc$" -j 2
echo "== GNOME tests"
tests -L "^gnome$" -j 2

echo "== the $name package"
PRUVO_PRESET=$name bash scripts/package.sh
echo "== the $name package installed: shots on X11 and on sway"
tests -L package

echo "== the Debian 12 package on $name"
old=$(ls build/pruvo-screenshot_*.deb | head -n 1)
if apt_get -y -q install "$(readlink -f "$old")" >"$build/debian12.log" 2>&1
then
  echo "$name installs Debian 12's package: shots with it on X11 and on sway"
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
  echo "$name refuses Debian 12's package for its dependencies:"
  sed -n '/unmet dependencies/,/^E:/p' "$build/debian12.log"
else
  cat "$build/debian12.log" >&2
  echo "installing Debian 12's package failed for another reason than its dependencies" >&2
  exit 1
fi
echo "== $name stage passed in $((SECONDS - started)) s"
