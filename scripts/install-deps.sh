#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs every Debian 12 package the build, the package, the tests and the benchmarks need,
# and the locales the tests read. Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git ccache
  qt6-base-dev libgl-dev
  libx11-dev libxext-dev libxrandr-dev libxfixes-dev libxi-dev libx11-xcb-dev libxcb-shm0-dev
  zlib1g-dev libjpeg62-turbo-dev libjpeg-turbo-progs libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth openbox trayer xdotool xclip x11-utils x11-apps x11-xserver-utils
  librsvg2-bin dpkg-dev file desktop-file-utils man-db lintian appstream
  fonts-wine fonts-dejavu-core fontconfig libfontconfig-dev
  locales
)

# The Wayland backend and its tests: the session bus (QtDBus, and libdbus for the quick --shot),
# a headless sway with swaybar's tray, the desktop portal with its wlroots backend (which needs
# PipeWire and calls grim) and the GTK backend (the portal offers Screenshot only with an Access
# backend), the toolkit's Wayland platform, wtype for keys and gdbus for calls.
packages+=(
  libdbus-1-dev sway grim wtype pipewire dbus-daemon dbus-bin libglib2.0-bin
  xdg-desktop-portal xdg-desktop-portal-wlr xdg-desktop-portal-gtk qt6-wayland
)

# wlroots' screencopy on sway and the other wlroots desktops: libwayland-client, wayland-scanner
# (libwayland-bin) for the protocols' client code, and xdg-output's definition
# (wayland-protocols); screencopy's own is kept in platform/wayland/wlroots/protocols/.
packages+=(libwayland-dev libwayland-bin wayland-protocols)

# The GNOME tests and benchmark: a headless gnome-shell with GNOME's portal backend, GNOME's own
# screenshot tool to compare with, and the AppIndicator extension, a tray on GNOME.
packages+=(
  gnome-shell xdg-desktop-portal-gnome gnome-screenshot gnome-shell-extension-appindicator
)

# The Windows packages: zip for the program's archive (the cross-build, Wine and NSIS come with
# scripts/windows-deps.sh).
packages+=(zip)

# The Plasma tests and benchmark: KWin's headless session, the portal's KDE backend (which
# builds its dialog even for shots without one, so it needs the toolkit's Wayland platform and
# Plasma's QML modules), kded for the tray watcher and kglobalaccel's shortcuts, spectacle for
# reference pictures, and kbuildsycoca5 (libkf5service-bin) for the desktop entry that lets a
# program use KWin's own screenshots.
packages+=(
  kwin-wayland xdg-desktop-portal-kde plasma-workspace qtwayland5 kded5 kde-spectacle
  libkf5service-bin
  qml-module-org-kde-kirigami2 qml-module-qtquick-layouts qml-module-qtquick-controls2
  qml-module-qtquick-window2
)

# The format stage's linter of the GNOME Shell extension's code (ESLint, from npm): Node.js and
# npm, unless a Node.js of another source is there already.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  packages+=(nodejs npm)
fi

want=("${packages[@]}")

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

# Another package manager (an unattended upgrade, a second run) may hold the lock for a while:
# wait for it rather than fail at once.
apt_get=($SUDO apt-get -o DPkg::Lock::Timeout=600)
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${apt_get[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive "${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi

# The locale tests read every locale the C library supports: locales-all has them all built,
# with no locale-gen run. It is taken at the C library's own version where the archive still has
# it, so the locale data match the library that reads them and no upgrade of the library comes
# with it.
if ! dpkg-query -W -f='${Status}' locales-all 2>/dev/null | grep -q "ok installed"; then
  libc_version=$(dpkg-query -W -f='${Version}' libc-bin)
  "${apt_get[@]}" update -qq
  if ! DEBIAN_FRONTEND=noninteractive "${apt_get[@]}" install -y -qq --no-install-recommends \
    "locales-all=$libc_version" 2>/dev/null; then
    DEBIAN_FRONTEND=noninteractive "${apt_get[@]}" install -y -qq --no-install-recommends locales-all
  fi
fi
