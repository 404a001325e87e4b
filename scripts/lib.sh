# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2034  # the lists are read by the scripts that source this
# Sourced by the scripts: the Debian packages each of them needs, named once; the installer of
# those missing; the compiler cache.

# --- The package groups. A name shared by several lists is in one group they all take.

# Building the program: the compilers come with build-essential.
build_tools=(cmake pkg-config)
# The toolkit, with its Wayland platform for running on a Wayland desktop.
toolkit=(qt6-base-dev libgl-dev qt6-wayland)
x11_libraries=(libx11-dev libxext-dev libxrandr-dev libxfixes-dev libxi-dev libx11-xcb-dev
  libxcb-shm0-dev)
image_libraries=(zlib1g-dev libjpeg62-turbo-dev libjpeg-turbo-progs libpng-dev)
# fontconfig for the stamp's face; the session bus (QtDBus, and libdbus for the quick --shot);
# libwayland-client, wayland-scanner (libwayland-bin) for the protocols' client code and
# xdg-output's definition (wayland-protocols) for wlroots' screencopy: screencopy's own is kept
# in platform/wayland/wlroots/protocols/.
desktop_libraries=(libfontconfig-dev libdbus-1-dev libwayland-dev libwayland-bin wayland-protocols)
# GoogleTest: the default build configures the tests with the program.
test_libraries=(libgtest-dev libgmock-dev)
fonts=(fonts-dejavu-core fontconfig)
# An X desktop: Xvfb (with xauth), openbox, xdotool for keys, and xprop and xdpyinfo
# (x11-utils) to wait for them; with a trayer panel as its tray.
x11_session=(xvfb xauth openbox xdotool x11-utils)
x11_desktop=("${x11_session[@]}" trayer)
# Git for the package's time stamps, the compiler cache for the builds.
developer_tools=(git ccache)
# Making and checking the Debian package.
package_tools=(dpkg-dev file desktop-file-utils man-db lintian appstream)
# A headless sway with swaybar's tray, grim and wtype for pictures and keys, PipeWire for the
# portal's wlroots backend.
sway_session=(sway grim wtype pipewire)
# The session bus, and gdbus (libglib2.0-bin) for calls.
bus_tools=(dbus-daemon dbus-bin libglib2.0-bin)
# The desktop portal with its wlroots backend (which calls grim) and the GTK one (the portal
# offers Screenshot only with an Access backend).
wlroots_portals=(xdg-desktop-portal xdg-desktop-portal-wlr xdg-desktop-portal-gtk)
# A headless gnome-shell with GNOME's portal backend.
gnome_session=(gnome-shell xdg-desktop-portal-gnome)
# GNOME's own screenshot tool to compare with, and the AppIndicator extension, a tray on GNOME.
gnome_peers=(gnome-screenshot gnome-shell-extension-appindicator)

# --- The lists.

# Debian 12: building and running the program, on its desktop or on the embedded X desktop of
# scripts/run.sh. The default build configures the benchmarks too (libbenchmark-dev);
# rsvg-convert (librsvg2-bin) draws the icons; the interface was laid out for Tahoma's metrics,
# whose twin fonts-wine ships.
debian12_program=(build-essential "${build_tools[@]}" "${toolkit[@]}" "${x11_libraries[@]}"
  "${image_libraries[@]}" "${desktop_libraries[@]}" "${test_libraries[@]}" libbenchmark-dev
  librsvg2-bin "${fonts[@]}" fonts-wine "${x11_desktop[@]}")

# Debian 12: what the tests and the benchmarks add, the program's list taken as given.
debian12_tests=("${developer_tools[@]}" "${package_tools[@]}" locales
  # The fuzz targets, with clang's libFuzzer.
  clang libclang-rt-14-dev
  # The X desktop tests' clipboard, pictures (xwd) and monitors (xrandr).
  xclip x11-apps x11-xserver-utils
  # zip for the Windows program's archive (the cross-build, Wine and NSIS come with
  # scripts/windows-deps.sh).
  zip
  "${sway_session[@]}" "${bus_tools[@]}" "${wlroots_portals[@]}"
  "${gnome_session[@]}" "${gnome_peers[@]}"
  # Plasma: KWin's headless session, the portal's KDE backend (which builds its dialog even for
  # shots without one, so it needs the toolkit's Wayland platform and Plasma's QML modules), kded
  # for the tray watcher and kglobalaccel's shortcuts, spectacle for reference pictures, and
  # kbuildsycoca5 (libkf5service-bin) for the desktop entry that lets a program use KWin's own
  # screenshots.
  kwin-wayland xdg-desktop-portal-kde plasma-workspace qtwayland5 kded5 kde-spectacle
  libkf5service-bin
  qml-module-org-kde-kirigami2 qml-module-qtquick-layouts qml-module-qtquick-controls2
  qml-module-qtquick-window2)

# The Windows program's cross-build: mingw-w64 (posix threads, 64 and 32 bits), zlib for mingw,
# nasm for libjpeg-turbo's SIMD code, GoogleTest's sources, dpkg-dev for apt-get source, Wine to
# run the tests, NSIS for the installer, and the X server's dummy video driver with xrandr
# (x11-xserver-utils) for a desktop of two monitors that Wine sees as two.
windows_cross=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  gcc-mingw-w64-i686-posix libz-mingw-w64-dev nasm
  wine wine64 nsis googletest dpkg-dev cmake
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils)

# What the roots of newer releases share (scripts/debian-root.sh): the build (that release's GCC
# and Qt, and the libraries the program links), the package and its checks, sway with its portal
# and the tools the tests use, labwc with waybar (a panel labwc's users run, whose tray is a
# StatusNotifierWatcher), wlr-randr and wlrctl (outputs and windows from the command line), GNOME
# with the settings' dialog that binds a global shortcut, and the X11 desktop the installed
# package is also started on (its tray below, by release).
newer_root=(
  build-essential "${build_tools[@]}" "${developer_tools[@]}"
  "${toolkit[@]}" "${x11_libraries[@]}" "${image_libraries[@]}" "${desktop_libraries[@]}"
  "${test_libraries[@]}"
  locales-all "${fonts[@]}" python3
  "${package_tools[@]}" librsvg2-bin
  "${sway_session[@]}" labwc waybar wlr-randr wlrctl dbus "${bus_tools[@]}" fuse3 "${wlroots_portals[@]}"
  "${gnome_session[@]}" gnome-control-center "${gnome_peers[@]}"
  "${x11_session[@]}" xclip
)
# Debian 13: GCC 14, Qt 6.8, sway 1.10, labwc 0.8, GNOME 48.
debian13_root=("${newer_root[@]}" trayer)
# Debian testing: GCC 16, Qt 6.11, sway 1.12, labwc 0.20, GNOME 50 at the end of 2026. It has no
# trayer: stalonetray is the X11 desktop's tray there.
testing_root=("${newer_root[@]}" stalonetray)

# The roots: name | Debian suite | its list above | days after which it is made again (0: only
# when the list changes). Testing moves every day; a root a week old is near enough to it. A
# later release is one more line.
debian_roots=(
  "debian13 | trixie  | debian13_root | 0"
  "testing  | testing | testing_root  | 7"
)

# The names of the roots, on one line.
root_names() {
  local row name
  for row in "${debian_roots[@]}"; do read -r name _ <<<"$row"; printf '%s ' "$name"; done
}

# root_row NAME: sets suite, packages (an array) and max_days from the row named; false when no
# row has that name.
root_row() {
  local row name list
  for row in "${debian_roots[@]}"; do
    IFS='|' read -r name suite list max_days <<<"$row"
    read -r name <<<"$name"; read -r suite <<<"$suite"; read -r list <<<"$list"
    read -r max_days <<<"$max_days"
    [ "$name" = "$1" ] || continue
    local -n chosen=$list
    packages=("${chosen[@]}")
    return 0
  done
  return 1
}

# --- Installing.

# The command given, as root: through sudo unless root already.
as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

# apt-get as root, never asking. Another package manager (an unattended upgrade, a second run,
# another stage) may hold the lock for a while: it is waited for rather than failed at.
apt_get() {
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 "$@"
}

# The packages of the arguments that are not installed, one a line.
missing_packages() {
  local name
  for name; do
    dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "ok installed" || echo "$name"
  done
}

# install_packages NAME...: installs those of the packages named that are missing, with no
# recommended ones, in one apt-get run. A name with an architecture (wine32:i386) adds that
# architecture first.
install_packages() {
  local missing architecture
  mapfile -t missing < <(missing_packages "$@")
  [ ${#missing[@]} -gt 0 ] || return 0
  for architecture in $(printf '%s\n' "${missing[@]}" | sed -n 's/.*://p' | sort -u); do
    if [ "$architecture" != "$(dpkg --print-architecture)" ] &&
      ! dpkg --print-foreign-architectures | grep -qx "$architecture"; then
      echo "Adding the $architecture architecture"
      as_root dpkg --add-architecture "$architecture"
    fi
  done
  echo "Installing: ${missing[*]}"
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
}

# --- The compiler cache.

# Every build goes through the compiler cache, kept outside the work tree with paths taken from
# it, so that a later run (and any clone) compiles only what changed. The Debian 13 root sees
# the same folder; its compiler is another, so nothing is shared by mistake.
use_compiler_cache() {
  export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
  export CCACHE_DIR=${CCACHE_DIR:-/var/cache/pruvo-screenshot/ccache}
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
  mkdir -p "$CCACHE_DIR"
}
