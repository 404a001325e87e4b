#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A root of another Debian release (a row of debian_roots in scripts/lib.sh: Debian 13, testing)
# with its desktops and build tools, made once per machine and kept in a cache folder outside the
# work tree; made again when its list of packages changes (the stamp holds the list's hash) and,
# for a root that follows a moving suite, when it is older than its row allows. Its package
# sources are the machine's own with the suite changed, so it comes from the archive the machine
# trusts.
#
# Usage: scripts/debian-root.sh ROOT make
#        scripts/debian-root.sh ROOT current          (whether the root is made and up to date)
#        scripts/debian-root.sh ROOT run [COMMAND...]   (a shell without one)
# ROOT is a row's name (debian13, testing). "run" makes the root if needed, then runs COMMAND in
# it as root, in the work tree (bind-mounted at its own path), with /proc, /sys, /dev, /dev/pts,
# a tmpfs on /dev/shm, an empty tmpfs on /run and the root's own system bus. Everything happens
# in mount and PID namespaces of its own, on an overlay of the root that goes with the run: two
# runs at once never unmount each other's mounts nor see each other's changes, the kept root
# never changes, and every process started inside ends with the command. PRUVO_ROOTS sets the
# folder the roots are kept in (by default /var/cache/pruvo-screenshot), each in a folder named
# after its row. One root is made at a time, beside the one in use; a run holds a shared lock, so
# that a new root replaces the old one only between runs.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$(pwd)
. scripts/lib.sh
name=${1:-}
shift || true
usage() { echo "usage: $0 ROOT make | current | run [COMMAND...]; ROOT one of: $(root_names)" >&2; exit 2; }
root_row "$name" || usage
root=${PRUVO_ROOTS:-/var/cache/pruvo-screenshot}/$name

# Neither documentation nor translations: nothing here reads them, and unpacking them is much
# of the time it takes to make the root.
lean='path-exclude=/usr/share/doc/*
path-include=/usr/share/doc/*/copyright
path-exclude=/usr/share/locale/*
path-exclude=/usr/share/help/*
path-exclude=/usr/share/man/*'

list_hash() { printf '%s\n' "$suite" "${packages[@]}" "$lean" | sha256sum | cut -d' ' -f1; }
stamp=$root/.pruvo-packages

# The machine's entries of its own release, with the suite changed: a one-line or deb822 file on
# stdout, by the format of the file read.
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:?}")
mirror_entries() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    sed -n -E "/^deb[[:space:]].*[[:space:]]$codename(-[a-z]+)?[[:space:]]/{s/([[:space:]])$codename(-[a-z]+)?([[:space:]])/\1$suite\2\3/;p}" "$file"
  done >"$1.list"
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    # One stanza at a time: kept when its suites name the machine's release.
    awk -v old="$codename" -v new="$suite" '
      function flush() { if (keep) { printf "%s\n", text } text = ""; keep = 0 }
      /^[[:space:]]*$/ { flush(); next }
      /^Suites:/ { if ($0 ~ ("[[:space:]]" old "(-[a-z]+)?([[:space:]]|$)")) keep = 1
                   gsub(old, new) }
      { text = text $0 "\n" }
      END { flush() }' "$file"
  done >"$1.sources"
}

# The archive's address for debootstrap: the first entry of the machine's release itself.
first_mirror() {
  local uri
  uri=$(sed -n -E "s/^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?([^[:space:]]+)[[:space:]]+${suite}[[:space:]].*/\2/p" "$1.list" | head -n 1)
  [ -n "$uri" ] || uri=$(awk -v s="$suite" '
      /^[[:space:]]*$/ { if (u != "" && m) { print u; exit } u = ""; m = 0; next }
      /^URIs:/ { u = $2 }
      /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == s) m = 1 }
      END { if (u != "" && m) print u }' "$1.sources" | head -n 1)
  echo "$uri"
}

# in_root DIR COMMAND...: COMMAND in DIR as root, with the mounts and the system bus, in
# namespaces of its own. The mounts are undone by the trap however the command ends, and again
# by the kernel when the namespace's last process goes. With PRUVO_ROOT_OVERLAY set (a folder of the run's
# own), DIR is not written: the command sees DIR under an overlay whose changes go to PRUVO_ROOT_OVERLAY,
# so that what a run installs stays its own and two runs at once share nothing they write.
in_root() {
  local dir=$1
  shift
  unshare --mount --pid --fork --kill-child --propagation private \
    bash -c "$(declare -f mount_and_run)"'; mount_and_run "$@"' in-root "$dir" "$tree" \
    "${PRUVO_ROOT_OVERLAY:-}" "$@"
}
mount_and_run() {
  set -euo pipefail
  local dir=$1 tree=$2 overlay=$3
  shift 3
  mounted=()
  undo() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
      umount -R -l "${mounted[i]}" 2>/dev/null || true
    done
  }
  trap undo EXIT
  trap 'exit 130' INT TERM
  if [ -n "$overlay" ]; then
    mkdir -p "$overlay/upper" "$overlay/work" "$overlay/merged"
    mount -t overlay overlay \
      -o "lowerdir=$dir,upperdir=$overlay/upper,workdir=$overlay/work" "$overlay/merged" &&
      mounted+=("$overlay/merged")
    dir=$overlay/merged
  else
    # pivot_root takes a mount point.
    mount --bind "$dir" "$dir" && mounted+=("$dir")
  fi
  mount -t proc proc "$dir/proc" && mounted+=("$dir/proc")
  mount --rbind /sys "$dir/sys" && mounted+=("$dir/sys")
  # With /dev/pts, which the recursive bind brings along.
  mount --rbind /dev "$dir/dev" && mounted+=("$dir/dev")
  mount -t tmpfs -o mode=1777 tmpfs "$dir/dev/shm" && mounted+=("$dir/dev/shm")
  # Empty: what package scripts leave in /run (systemd's seats among them) makes gnome-shell
  # ask logind, which is not there, and stop.
  mount -t tmpfs -o mode=755 tmpfs "$dir/run" && mounted+=("$dir/run")
  mkdir -p "$dir$tree"
  mount --bind "$tree" "$dir$tree" && mounted+=("$dir$tree")
  # A linked work tree's repository lies outside it: git (for the package's time stamps) reads
  # it there.
  local common
  common=$(git -C "$tree" rev-parse --path-format=absolute --git-common-dir 2>/dev/null || true)
  if [ -n "$common" ] && [[ $common != "$tree"/* ]]; then
    mkdir -p "$dir$common"
    mount --bind -o ro "$common" "$dir$common" && mounted+=("$dir$common")
  fi
  if [ -n "${CCACHE_DIR:-}" ] && [ -d "$CCACHE_DIR" ]; then
    mkdir -p "$dir$CCACHE_DIR"
    mount --bind "$CCACHE_DIR" "$dir$CCACHE_DIR" && mounted+=("$dir$CCACHE_DIR")
  fi
  cp -L /etc/resolv.conf "$dir/etc/resolv.conf" 2>/dev/null || true
  if [ -x "$dir/usr/bin/dbus-daemon" ]; then
    mkdir -p "$dir/run/dbus"
    chroot "$dir" dbus-daemon --system --fork >/dev/null
  fi
  local keep=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root
    LANG=C.UTF-8 TERM="${TERM:-dumb}" DEBIAN_FRONTEND=noninteractive)
  local name
  for name in CCACHE_DIR CCACHE_BASEDIR CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER \
    SOURCE_DATE_EPOCH CTEST_OUTPUT_ON_FAILURE; do
    [ -z "${!name:-}" ] || keep+=("$name=${!name}")
  done
  [ $# -gt 0 ] || set -- bash
  # The root becomes the namespace's own (pivot_root), not a chroot: a process that joins
  # another's mount namespace (the sway tests' private /tmp, through nsenter) lands at that
  # namespace's root, which must be this root and not the machine's. The machine's root is
  # then let go; every mount left goes with the namespace.
  mkdir -p "$dir/.pruvo-machine"
  cd "$dir"
  pivot_root . .pruvo-machine
  umount -l /.pruvo-machine
  mounted=()
  /usr/bin/env -i "${keep[@]}" /bin/bash -c 'cd "$1" && shift && exec "$@"' run "$tree" "$@"
}

# Makes the root in a folder beside it; runs on the root there is go on meanwhile, and the new
# one takes its place once they are over.
make_root() {
  exec 8>"$root.make.lock"
  flock -x 8
  if current; then flock -u 8; return 0; fi
  local started=$SECONDS
  echo "== making the $name root ($suite) in $root"
  command -v debootstrap >/dev/null || install_packages debootstrap
  local new=$root.new
  local entries=$root.entries
  mirror_entries "$entries"
  # A base system made by an earlier try that failed later is taken as it is.
  if [ ! -f "$new/.pruvo-base" ]; then
    rm -rf "$new"
    mkdir -p "$new"
    local mirror
    mirror=$(first_mirror "$entries")
    [ -n "$mirror" ] || { echo "no package source of $codename to take $suite from" >&2; exit 1; }
    # In a mount namespace, so that nothing debootstrap mounts outlives it.
    unshare --mount --propagation private \
      debootstrap --variant=minbase --include=eatmydata,debian-archive-keyring \
      "$suite" "$new" "$mirror" >"$root.log" 2>&1 ||
      { tail -n 30 "$root.log" >&2; echo "debootstrap failed (log: $root.log)" >&2; exit 1; }
    touch "$new/.pruvo-base"
  fi
  rm -f "$new/etc/apt/sources.list"
  [ ! -s "$entries.list" ] || install -m 644 "$entries.list" "$new/etc/apt/sources.list.d/machine.list"
  [ ! -s "$entries.sources" ] ||
    install -m 644 "$entries.sources" "$new/etc/apt/sources.list.d/machine.sources"
  rm -f "$entries.list" "$entries.sources"
  echo "$lean" >"$new/etc/dpkg/dpkg.cfg.d/pruvo-lean"
  # A moving suite's Release file is valid for a week only, and a package source that serves a
  # snapshot of the archive (as these machines' does) keeps serving it after that: its date is
  # not checked, its signature still is.
  echo 'Acquire::Check-Valid-Until "false";' >"$new/etc/apt/apt.conf.d/pruvo-snapshot"
  # man-db's index, rebuilt after each package with pages, is not wanted either.
  echo "man-db man-db/auto-update boolean false" | chroot "$new" debconf-set-selections
  # No service starts in the root while packages are installed.
  printf '#!/bin/sh\nexit 101\n' >"$new/usr/sbin/policy-rc.d"
  chmod 755 "$new/usr/sbin/policy-rc.d"
  in_root "$new" apt-get update -qq >>"$root.log" 2>&1
  # What an earlier try cut short in the middle of an install is finished first.
  in_root "$new" dpkg --configure -a >>"$root.log" 2>&1
  in_root "$new" eatmydata apt-get install -y -q --no-install-recommends "${packages[@]}" \
    >>"$root.log" 2>&1 ||
    { tail -n 30 "$root.log" >&2; echo "installing in the root failed (log: $root.log)" >&2; exit 1; }
  in_root "$new" apt-get clean
  chroot "$new" dbus-uuidgen --ensure=/etc/machine-id
  list_hash >"$new/.pruvo-packages"
  flock -x 9
  rm -rf "$root"
  mv "$new" "$root"
  flock -u 8
  echo "== the $name root is made, in $((SECONDS - started)) s; $(du -sh "$root" | cut -f1)"
}

# Made from this list, and young enough when its row gives an age.
current() {
  [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$(list_hash)" ] &&
    { [ "$max_days" = 0 ] || [ -z "$(find "$stamp" -mmin "+$((max_days * 24 * 60))")" ]; }
}

command=${1:-}
shift || true
mkdir -p "$(dirname "$root")"
exec 9>"$root.lock"
case $command in
  make) make_root ;;
  current) current ;;
  run)
    # Shared while the command runs: other runs go on, and a new root takes the place of this
    # one only once they are all over.
    flock -s 9
    if ! current; then
      flock -u 9
      make_root
      flock -s 9
    fi
    mkdir -p "$root.runs"
    PRUVO_ROOT_OVERLAY=$(mktemp -d "$root.runs/run-XXXXXX")
    trap 'rm -rf "$PRUVO_ROOT_OVERLAY"' EXIT
    status=0
    PRUVO_ROOT_OVERLAY=$PRUVO_ROOT_OVERLAY in_root "$root" "$@" || status=$?
    exit $status
    ;;
  *) usage ;;
esac
