#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The GNOME Shell extension's code against the rules GJS and GNOME Shell keep for their own
# (gnome-extension/lint/eslint.config.mjs), with the ESLint that gnome-extension/lint's
# package-lock.json pins. The tools are installed with `npm ci` into a folder of this run's own,
# which goes with it: two runs at once never share one.
set -euo pipefail
cd "$(dirname "$0")/.."
lint=$(mktemp -d /tmp/pruvo-eslint-XXXXXX)
trap 'rm -rf "$lint"' EXIT
cp gnome-extension/lint/package.json gnome-extension/lint/package-lock.json \
  gnome-extension/lint/eslint.config.mjs "$lint/"
(cd "$lint" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
# ESLint reads only what lies beside its configuration.
mkdir "$lint/gnome-extension"
cp gnome-extension/*.js "$lint/gnome-extension/"
(cd "$lint" && ./node_modules/.bin/eslint --max-warnings 0 gnome-extension)
