#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What the Windows program's cross-build needs: mingw-w64 (posix threads, 64 and 32 bits), zlib
# for mingw, nasm for libjpeg-turbo's SIMD code, Wine (64 and 32 bits) to run the tests, NSIS for
# the installer and the X server with its dummy video driver for the tests' two monitors, as
# Debian packages (windows_cross in scripts/lib.sh); then libjpeg-turbo and libpng (from Debian's
# source packages; libpng for the tests that decode PNG files) and GoogleTest (from the sources
# Debian ships in /usr/src/googletest), cross-built static into the folder given, once, with the
# toolchain file given (the 64-bit one by default): a later run finds them there.
# Usage: scripts/windows-deps.sh FOLDER [TOOLCHAIN_FILE]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
prefix=$(realpath -m "${1:?usage: $0 FOLDER}")
jobs=$(nproc)
. scripts/lib.sh

# wine32 runs the 32-bit program. On a kernel that runs no 32-bit program it could not start, and
# worse, Debian's `wine` would then pick it for every program, 64-bit ones too.
packages=("${windows_cross[@]}")
if "$root/scripts/kernel-runs-32-bit.sh"; then
  packages+=(wine32:i386)
  if [ -n "$(missing_packages wine32:i386)" ]; then
    # The i386 libraries must be the very versions of their amd64 twins: apt upgrades installed
    # amd64 libraries that lag behind the archive (tens of them on an image made from an older
    # point release) to the current ones along with wine32.
    echo "Installing wine32: this upgrades the installed amd64 libraries it shares to their" \
      "current point-release versions"
  fi
else
  echo "This kernel runs no 32-bit x86 program (it has no IA32 emulation): wine32 cannot run" \
    "here and is not installed; the 32-bit Windows tests cannot run on this machine." >&2
fi
install_packages "${packages[@]}"

toolchain=$(realpath "${2:-$root/cmake/mingw-w64-x86_64.cmake}")
stamp=$prefix/.built
# The files that decide what is built, by content: the stamp holds no path.
built_by() {
  cat "$root/scripts/windows-deps.sh" "$toolchain" "$root/cmake/mingw-w64-common.cmake" | sha256sum
}
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$(built_by)" ]; then
  exit 0
fi
rm -rf "$prefix"
work=$prefix.work
rm -rf "$work"
mkdir -p "$work" "$prefix"

# apt-get source needs source entries. Where the machine has none, they mirror its own binary
# entries, so the sources come from the archive the machine already trusts.
has_sources() {
  grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/
}
if ! has_sources; then
  echo "Adding source entries that mirror the binary ones"
  mirror=$(mktemp)
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    sed -e 's/^Types:.*/Types: deb-src/' "$file" >>"$mirror"
    echo >>"$mirror"
  done
  if grep -q '^Types:' "$mirror"; then
    as_root install -m 644 "$mirror" /etc/apt/sources.list.d/pruvo-deb-src.sources
  fi
  : >"$mirror"
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    sed -n -e 's/^deb\([[:space:]]\)/deb-src\1/p' "$file" >>"$mirror"
  done
  if [ -s "$mirror" ]; then
    as_root install -m 644 "$mirror" /etc/apt/sources.list.d/pruvo-deb-src.list
  fi
  rm -f "$mirror"
  apt_get update -qq
fi

cross=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib)

echo "== libjpeg-turbo, cross-built static (6.2 API)"
(cd "$work" && apt-get source -qq libjpeg-turbo >/dev/null)
jpeg_source=$(find "$work" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)
# Its own install folders are paths made absolute against the working folder: given in full.
cmake -S "$jpeg_source" -B "$work/jpeg-build" "${cross[@]}" -DCMAKE_INSTALL_LIBDIR="$prefix/lib" \
  -DCMAKE_INSTALL_INCLUDEDIR="$prefix/include" -DENABLE_SHARED=OFF \
  -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF -DWITH_SIMD=ON >/dev/null
cmake --build "$work/jpeg-build" -j "$jobs" >/dev/null
cmake --install "$work/jpeg-build" >/dev/null

echo "== libpng, cross-built static"
# The newest version the archive lists may be missing from its source pool (a security update
# seen before its sources): the versions listed are tried newest first.
for version in $(apt-cache showsrc libpng1.6 | sed -n 's/^Version: //p' | sort -r -V); do
  (cd "$work" && apt-get source -qq "libpng1.6=$version" >/dev/null 2>&1) && break
done
png_source=$(find "$work" -maxdepth 1 -type d -name 'libpng1.6-*' | head -n 1)
cmake -S "$png_source" -B "$work/png-build" "${cross[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
  -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON >/dev/null
cmake --build "$work/png-build" -j "$jobs" >/dev/null
cmake --install "$work/png-build" >/dev/null

echo "== GoogleTest, cross-built static"
cmake -S /usr/src/googletest -B "$work/gtest-build" "${cross[@]}" -DBUILD_GMOCK=OFF \
  -DBUILD_SHARED_LIBS=OFF >/dev/null
cmake --build "$work/gtest-build" -j "$jobs" >/dev/null
cmake --install "$work/gtest-build" >/dev/null

rm -rf "$work"
built_by >"$stamp"
