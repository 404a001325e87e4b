#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds and runs the tests, in the stages of the list below.
# Usage: scripts/test.sh [stage...]; the stages run in the list's order, and no stage runs them
# all. scripts/test.sh --list prints the list as a Markdown table.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
. scripts/lib.sh

# The stages, in order, written here alone (`scripts/test.sh --list` prints them for the docs):
# name | what it runs | what it checks. What it runs is one of
#   stage_NAME      a function below
#   desktop LABEL   the default build, then the tests of one Wayland desktop (label LABEL, its
#                   folder tests/LABEL), with `ctest --preset wayland`
#   script FILE ARG bash FILE [ARG] from the top of the tree, for a stage kept in a script of its
#                   own
stage_list=(
  "format  | stage_format   | product code, tests, benchmarks and fuzz targets against \`.clang-format\`, the layers' includes (\`scripts/check-layers.sh\`); the GNOME Shell extension's code against ESLint with GJS's and GNOME Shell's own rules (\`scripts/lint-gnome-extension.sh\`)"
  "unit    | stage_unit     | the unit tests (no display)"
  "desktop | stage_desktop  | the X11 desktop tests, each on an Xvfb of its own (\`tests/desktop\`)"
  "sway    | desktop sway   | the sway tests, each on a headless sway with a \`/tmp\` of its own (\`tests/sway\`)"
  "gnome   | desktop gnome  | the GNOME tests, on a headless gnome-shell shared by the tests of each program (\`tests/gnome\`)"
  "plasma  | desktop plasma | the Plasma tests, on one headless KWin session for each test program (\`tests/plasma\`)"
  "package | stage_package  | the Debian package, made, checked, installed, started on both kinds of desktop and removed"
  "asan    | stage_asan     | the unit and desktop tests (X11, sway, GNOME, Plasma) again under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer"
  "soak    | stage_soak     | 500 shots under the sanitizers"
  "fuzz    | stage_fuzz     | the fuzz targets for a bounded time"
  "windows  | script scripts/windows-stage.sh  | the 64-bit and 32-bit Windows builds (mingw-w64), each with its unit tests, the program on X desktops of one and two monitors, at 96 and 144 dots per inch, and its installer under Wine, in a fresh Wine prefix"
  "debian13 | script scripts/debian-stage.sh debian13 | the build, the unit, sway, labwc, GNOME and package tests in a Debian 13 root (GCC 14, Qt 6.8, sway 1.10, labwc 0.8, GNOME 48)"
  "testing  | script scripts/debian-stage.sh testing  | the same in a Debian testing root, made again weekly (at the end of 2026: GCC 16, Qt 6.11, sway 1.12, labwc 0.20, GNOME 50); the stage prints the versions it tested"
)

names=() runs=() descriptions=()
for line in "${stage_list[@]}"; do
  IFS='|' read -r name run description <<<"$line"
  # read without IFS trims the spaces around each column.
  read -r name <<<"$name"; read -r run <<<"$run"; read -r description <<<"$description"
  names+=("$name") runs+=("$run") descriptions+=("$description")
done
if [ "${1:-}" = --list ]; then
  echo "| Stage | What it checks |"
  echo "| --- | --- |"
  for i in "${!names[@]}"; do echo "| \`${names[$i]}\` | ${descriptions[$i]} |"; done
  exit 0
fi
wanted=()
for stage in "$@"; do
  [ "$stage" != wayland ] || stage=sway  # the sway stage's former name
  if [[ " ${names[*]} " != *" $stage "* ]]; then
    echo "unknown stage $stage; the stages:" >&2
    for i in "${!names[@]}"; do printf '  %-8s %s\n' "${names[$i]}" "${descriptions[$i]}" >&2; done
    exit 2
  fi
  wanted+=("$stage")
done
[ ${#wanted[@]} -gt 0 ] || wanted=("${names[@]}")
wants() { [[ " ${wanted[*]} " == *" $1 "* ]]; }

# The builds, each made once, by the first stage that needs it: build PRESET [WHAT].
built=" "
build() {
  [[ $built != *" $1 "* ]] || return 0
  echo "== build${2:+ $2}"
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
  built+="$1 "
}

stage_format() {
  local folders=(app core platform shot formats tests bench fuzz) patterns=() folder
  for folder in "${folders[@]}"; do patterns+=("$folder/*.cpp" "$folder/*.h"); done
  mapfile -t sources < <(git ls-files "${patterns[@]}")
  clang-format --dry-run --Werror "${sources[@]}"
  bash scripts/check-layers.sh
  bash scripts/lint-gnome-extension.sh
}

stage_unit() {
  build default
  ctest --preset unit -j "$jobs"
}

stage_desktop() {
  build default
  ctest --preset desktop
}

stage_package() {
  bash scripts/package.sh
  # Installs the package as a user does, starts it from its menu entry on both desktops, and
  # removes it again (skipped without root or sudo).
  (cd build && ctest -L package --output-on-failure)
}

# The asan test preset sets the sanitizers' options, with the file that names the leaks at exit
# inside libraries that are not ours.
stage_asan() {
  build asan "under the sanitizers"
  echo "== unit tests under the sanitizers"
  ctest --preset asan -L unit -j "$jobs"
  echo "== desktop, sway, GNOME and Plasma tests under the sanitizers"
  # The program's output stays in each test's own folder, so every sanitizer report of any
  # process goes to a file here (added to the preset's sanitizer options), and any report fails
  # the run.
  reports=$(mktemp -d /tmp/pruvo-sanitizer-reports-XXXXXX)
  desktop_status=0
  ASAN_OPTIONS=print_suppressions=0:log_path=$reports/asan UBSAN_OPTIONS=log_path=$reports/ubsan \
    ctest --preset asan -L desktop -j 2 --timeout 300 || desktop_status=1
  if compgen -G "$reports/*" >/dev/null; then
    for report in "$reports"/*; do echo "--- $report"; head -n 80 "$report"; done
    desktop_status=1
  fi
  rm -rf "$reports"
  [ $desktop_status -eq 0 ] || { echo "desktop tests under the sanitizers failed"; exit 1; }
}

stage_soak() {
  build asan "under the sanitizers"
  bench/soak.sh -n 500 build-asan
}

stage_fuzz() {
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$jobs" --target fuzz_datetime_format fuzz_png_reader
  # 30 seconds in all, shared by the targets.
  echo "== fuzzing the date-time formatter"
  mkdir -p build-fuzz/corpus
  build-fuzz/fuzz/fuzz_datetime_format -max_total_time=15 -print_final_stats=1 build-fuzz/corpus 2>&1 | tail -n 5
  echo "== fuzzing the portal picture reader"
  mkdir -p build-fuzz/corpus-png
  build-fuzz/fuzz/fuzz_png_reader -max_total_time=15 -print_final_stats=1 build-fuzz/corpus-png 2>&1 | tail -n 5
}

bash scripts/install-deps.sh
use_compiler_cache
for i in "${!names[@]}"; do
  wants "${names[$i]}" || continue
  echo "== ${names[$i]}: ${descriptions[$i]}"
  read -r -a run <<<"${runs[$i]}"
  case ${run[0]} in
    desktop)
      build default
      ctest --preset wayland -L "^${run[1]}\$"
      ;;
    script) bash "${run[@]:1}" ;;
    *) "${run[0]}" ;;
  esac
done
echo "== passed: ${wanted[*]}"
