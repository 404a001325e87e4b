#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the built Debian package as a user does (apt, with what it recommends) before the
# package tests, and removes it after them with every package its installation brought, so that
# the machine is left as it was.
# Usage: package-fixture.sh install|remove BUILD_DIR
# Exits 77 (skipped) when it cannot or must not install: no package built, no root and no sudo
# without a password, or a pruvo-screenshot installed already, which the test would replace.
set -euo pipefail
action=$1
build=$2
state="$build/Testing/package-test"
sudo=()
[ "$(id -u)" = 0 ] || sudo=(sudo -n)
apt_get=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -q)
installed() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' | sort; }

case $action in
install)
  rm -rf "$state"
  debs=("$build"/pruvo-screenshot_*.deb)
  [ -f "${debs[0]}" ] || { echo "skipped: no package in $build (bash scripts/package.sh)"; exit 77; }
  if [ ${#sudo[@]} -gt 0 ] && ! sudo -n true 2>/dev/null; then
    echo "skipped: installing needs root or sudo without a password"
    exit 77
  fi
  if installed | grep -qx pruvo-screenshot; then
    echo "skipped: pruvo-screenshot is installed already, and the test would replace it"
    exit 77
  fi
  mkdir -p "$state"
  # What the installation brings is taken right after it, not at removal, so that packages
  # installed meanwhile by someone else stay.
  installed >"$state/before"
  "${apt_get[@]}" install "$(readlink -f "${debs[0]}")"
  installed | comm -13 "$state/before" - >"$state/brought"
  touch "$state/installed"
  ;;
remove)
  [ -f "$state/installed" ] || exit 0
  mapfile -t brought <"$state/brought"
  [ ${#brought[@]} -eq 0 ] || "${apt_get[@]}" purge "${brought[@]}"
  rm -rf "$state"
  if installed | grep -qx pruvo-screenshot; then echo "pruvo-screenshot is still installed" >&2; exit 1; fi
  ;;
*)
  echo "usage: $0 install|remove BUILD_DIR" >&2
  exit 2
  ;;
esac
