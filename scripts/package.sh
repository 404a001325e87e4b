#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds, and makes the Debian package build/pruvo-screenshot_*.deb
# with CPack. Shows the package's fields and files, and checks that its dependencies name the
# package of every library the program links, that it holds every file it installs, that
# lintian finds nothing to warn of, that its AppStream metadata validates, and that making it
# again gives the same bytes.
# With "windows", it makes the Windows packages instead (both, given "deb windows"): the program
# cross-built with mingw-w64 in a zip with the README, the pages it links and the licence, and its
# NSIS installer, in build-windows/; it checks that the program imports the system's own DLLs only.
# Usage: scripts/package.sh [deb] [windows]
set -euo pipefail
cd "$(dirname "$0")/.."
kinds=("${@:-deb}")
for kind in "${kinds[@]}"; do
  [[ $kind == deb || $kind == windows ]] || { echo "unknown package kind $kind" >&2; exit 2; }
done
# Every time stamp in the package is the last commit's, so that one commit gives one package.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH

# PRUVO_PRESET=debian13 (or testing) makes the package of that build (build-debian13/), in the
# root of that name that scripts/debian-root.sh keeps, which brings its own packages.
preset=${PRUVO_PRESET:-default}
build=build
[ "$preset" = default ] || build=build-$preset
[ "$preset" != default ] || bash scripts/install-deps.sh

if [[ " ${kinds[*]} " == *" windows "* ]]; then
  bash scripts/windows-deps.sh build-windows/deps
  cmake --preset windows >/dev/null
  cmake --build --preset windows -j "$(nproc)" --target pruvo_windows_packages
  echo "== the Windows packages"
  zip_file=$(ls build-windows/pruvo-screenshot-*-windows-*.zip)
  installer=$(ls build-windows/pruvo-screenshot-*-windows-*-setup.exe)
  zip -sf "$zip_file"
  # Linked statically: the program needs no DLL that Windows does not bring.
  imports=$(objdump -p build-windows/app/win32/dist/pruvo-screenshot.exe |
            awk '/DLL Name:/ { print tolower($3) }' | sort -u)
  echo "imports: $(echo $imports)"
  system_dlls=" advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll shell32.dll user32.dll "
  for dll in $imports; do
    [[ $system_dlls == *" $dll "* ]] || { echo "the program needs $dll" >&2; exit 1; }
  done
  echo "Packages written: $(pwd)/$zip_file, $(pwd)/$installer"
  [[ " ${kinds[*]} " == *" deb "* ]] || exit 0
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
rm -f $build/pruvo-screenshot_*.deb
# CPack's log is shown when it fails: it warns, as meant, of the maintainer scripts that
# packaging.cmake names but does not make.
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat $build/cpack.log >&2; exit 1; }
deb=$(ls $build/pruvo-screenshot_*.deb)

echo "== dpkg-deb --info $deb"
dpkg-deb --info "$deb"
echo "== dpkg-deb --contents $deb"
dpkg-deb --contents "$deb"

fail=0
# The package names alone, one a line.
depends=$(dpkg-deb --field "$deb" Depends | sed -e 's/([^)]*)//g' -e 's/[|,]/\n/g' | tr -d ' ')
# Each library the program (its entry and the module it loads) links comes from an installed
# package; the package's dependencies must name it. The loader says which file each name is for
# these binaries: the cache lists the other ABIs' libraries too (i386 and x32 beside multilib
# compilers and Wine), in no order to rely on.
binaries=("$build/app/pruvo-screenshot" "$build/app/pruvo-screenshot-window.so")
loaded=$(ldd "${binaries[@]}" | awk '$2 == "=>" && $3 ~ /^\// { print $1, $3 }' | sort -u)
for soname in $(objdump -p "${binaries[@]}" | awk '/NEEDED/ { print $2 }' | sort -u); do
  file=$(awk -v s="$soname" '$1 == s { print $2; exit }' <<<"$loaded")
  owner=$(dpkg-query -S "$(readlink -f "$file")" 2>/dev/null | sed -n '1s/:.*//p' || true)
  [ -n "$owner" ] || owner=$(dpkg-query -S "$file" | sed -n '1s/:.*//p')
  if ! grep -qxF -- "$owner" <<<"$depends"; then
    echo "the dependencies lack $owner (for $soname)" >&2
    fail=1
  fi
done
contents=$(dpkg-deb --contents "$deb" | awk '{ print $NF }')
files=(./usr/bin/pruvo-screenshot ./usr/lib/pruvo-screenshot/pruvo-screenshot-window.so
  ./usr/share/applications/net.pruvo.ScreenShot.desktop
  ./usr/share/metainfo/net.pruvo.ScreenShot.metainfo.xml
  ./usr/share/man/man1/pruvo-screenshot.1.gz ./usr/share/doc/pruvo-screenshot/README.md
  ./usr/share/doc/pruvo-screenshot/copyright ./usr/share/doc/pruvo-screenshot/changelog.gz
  ./usr/share/icons/hicolor/scalable/apps/pruvo-screenshot.svg
  ./usr/share/gnome-shell/extensions/pruvo-screenshot@pruvo.net/extension.js
  ./usr/share/gnome-shell/extensions/pruvo-screenshot@pruvo.net/metadata.json)
for size in 16 22 24 32 48 64 128 256; do
  files+=("./usr/share/icons/hicolor/${size}x${size}/apps/pruvo-screenshot.png")
done
for f in "${files[@]}"; do
  if ! grep -qx -- "$f" <<<"$contents"; then
    echo "the package lacks $f" >&2
    fail=1
  fi
done

# The files as the package holds them, for the checks that read them.
unpacked=$build/package-check
rm -rf "$unpacked"
dpkg-deb --extract "$deb" "$unpacked"
entry=$(sed -n 's/^Exec=//p' "$unpacked/usr/share/applications/net.pruvo.ScreenShot.desktop")
if [ "$entry" != /usr/bin/pruvo-screenshot ]; then
  echo "the desktop entry starts $entry, not /usr/bin/pruvo-screenshot" >&2
  fail=1
fi
# The extension answers the program the package installs, and no other.
extension=$unpacked/usr/share/gnome-shell/extensions/pruvo-screenshot@pruvo.net/extension.js
if ! grep -qxF "const PROGRAM = '/usr/bin/pruvo-screenshot';" "$extension"; then
  echo "the GNOME Shell extension answers another program than /usr/bin/pruvo-screenshot" >&2
  fail=1
fi
changelog=$(zcat "$unpacked/usr/share/doc/pruvo-screenshot/changelog.gz" |
            dpkg-parsechangelog -l- -S Version)
if [ "$changelog" != "$(dpkg-deb --field "$deb" Version)" ]; then
  echo "the changelog's last version is $changelog, not the package's" >&2
  fail=1
fi

echo "== appstreamcli validate --no-net"
appstreamcli validate --no-net "$unpacked/usr/share/metainfo/net.pruvo.ScreenShot.metainfo.xml" ||
  fail=1
rm -rf "$unpacked"

# lintian's own warning about running as root goes to the error stream; its findings, one a line,
# to the output: E: for errors, W: for warnings.
echo "== lintian --info"
findings=$(lintian --info "$deb" 2>/dev/null || true)
[ -z "$findings" ] || echo "$findings"
if grep -qE '^[EW]: ' <<<"$findings"; then
  echo "lintian found errors or warnings" >&2
  fail=1
fi

# A second package from the same build, in a folder of its own, must match the first byte for
# byte: CPack writes the archive itself, with its own time stamps and order of files.
echo "== the package made twice"
again=$build/package-again
rm -rf "$again"
(cd "$build" && cpack -G DEB -B "$(pwd)/package-again" >cpack.log 2>&1) ||
  { cat $build/cpack.log >&2; exit 1; }
first=$(sha256sum <"$deb" | cut -d' ' -f1)
second=$(sha256sum <"$again/$(basename "$deb")" | cut -d' ' -f1)
echo "$first  $deb"
echo "$second  $again/$(basename "$deb")"
if [ "$first" != "$second" ]; then
  echo "the package is not reproducible" >&2
  fail=1
fi
rm -rf "$again"

[ "$fail" = 0 ] || exit 1
echo "Package written: $(pwd)/$deb"
