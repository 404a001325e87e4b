#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes a Windows icon file holding PNG pictures, one a size (Windows Vista and later read
# them; 256 is written as 0 in the directory).
# Usage: make_icon.sh OUTPUT SIZE:PNG...
set -euo pipefail
out=$1
shift
byte() { printf "\\$(printf %03o "$(($1 & 255))")"; }
le16() { byte "$1"; byte "$(($1 >> 8))"; }
le32() { le16 "$(($1 & 65535))"; le16 "$(($1 >> 16))"; }
{
  le16 0
  le16 1
  le16 $#
  offset=$((6 + 16 * $#))
  for entry in "$@"; do
    size=${entry%%:*}
    bytes=$(stat -c %s "${entry#*:}")
    byte $((size >= 256 ? 0 : size))
    byte $((size >= 256 ? 0 : size))
    byte 0
    byte 0
    le16 1
    le16 32
    le32 "$bytes"
    le32 "$offset"
    offset=$((offset + bytes))
  done
  for entry in "$@"; do cat "${entry#*:}"; done
} >"$out.part"
mv "$out.part" "$out"
