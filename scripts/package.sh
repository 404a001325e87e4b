#!/usr/bin/env bash
# Installs what is missing, builds, and makes the Debian package build/pruvo-screenshot_*.deb
# with CPack. Shows the package's fields and files, and checks that its dependencies name the
# package of every library the program links and that it holds every file it installs.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
rm -f build/pruvo-screenshot_*.deb
(cd build && cpack -G DEB >/dev/null)
deb=$(ls build/pruvo-screenshot_*.deb)

echo "== dpkg-deb --info $deb"
dpkg-deb --info "$deb"
echo "== dpkg-deb --contents $deb"
dpkg-deb --contents "$deb"

fail=0
# The package names alone, one a line.
depends=$(dpkg-deb --field "$deb" Depends | sed -e 's/([^)]*)//g' -e 's/[|,]/\n/g' | tr -d ' ')
# Each library the program (its entry and the module it loads) links comes from an installed
# package; the package's dependencies must name it.
for soname in $(objdump -p build/app/pruvo-screenshot build/app/pruvo-screenshot-window.so |
                awk '/NEEDED/ { print $2 }' | sort -u); do
  file=$(ldconfig -p | awk -v s="$soname" '$1 == s && !found++ { print $NF }')
  owner=$(dpkg-query -S "$(readlink -f "$file")" 2>/dev/null | sed -n '1s/:.*//p' || true)
  [ -n "$owner" ] || owner=$(dpkg-query -S "$file" | sed -n '1s/:.*//p')
  if ! grep -qxF -- "$owner" <<<"$depends"; then
    echo "the dependencies lack $owner (for $soname)" >&2
    fail=1
  fi
done
contents=$(dpkg-deb --contents "$deb" | awk '{ print $NF }')
files=(./usr/bin/pruvo-screenshot ./usr/lib/pruvo-screenshot/pruvo-screenshot-window.so
  ./usr/share/applications/pruvo-screenshot.desktop
  ./usr/share/man/man1/pruvo-screenshot.1.gz ./usr/share/doc/pruvo-screenshot/README.md
  ./usr/share/icons/hicolor/scalable/apps/pruvo-screenshot.svg)
for size in 16 22 24 32 48 64 128 256; do
  files+=("./usr/share/icons/hicolor/${size}x${size}/apps/pruvo-screenshot.png")
done
for f in "${files[@]}"; do
  if ! grep -qx -- "$f" <<<"$contents"; then
    echo "the package lacks $f" >&2
    fail=1
  fi
done
[ "$fail" = 0 ] || exit 1
echo "Package written: $(pwd)/$deb"
