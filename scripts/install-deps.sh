#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs every Debian 12 package the build, the package, the tests and the benchmarks need
# (the lists are in scripts/lib.sh), and the locales the tests read. Safe to run again: it
# installs only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

packages=("${debian12_program[@]}" "${debian12_tests[@]}")
# The format stage's linter of the GNOME Shell extension's code (ESLint, from npm): Node.js and
# npm, unless a Node.js of another source is there already.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  packages+=(nodejs npm)
fi
install_packages "${packages[@]}"

# The locale tests read every locale the C library supports: locales-all has them all built,
# with no locale-gen run. It is taken at the C library's own version where the archive still has
# it, so the locale data match the library that reads them and no upgrade of the library comes
# with it.
if [ -n "$(missing_packages locales-all)" ]; then
  libc_version=$(dpkg-query -W -f='${Version}' libc-bin)
  apt_get update -qq
  if ! apt_get install -y -qq --no-install-recommends "locales-all=$libc_version" 2>/dev/null; then
    apt_get install -y -qq --no-install-recommends locales-all
  fi
fi
