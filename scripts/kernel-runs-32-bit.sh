#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Exits 0 when this kernel runs 32-bit x86 programs, which the 32-bit Wine (wine32) is made of.
# A kernel built without IA32 emulation (some virtual machines' kernels) refuses them with "Exec
# format error": no 32-bit Windows program can run under Wine there.
# Usage: scripts/kernel-runs-32-bit.sh
set -uo pipefail
probe=$(mktemp)
trap 'rm -f "$probe"' EXIT
# The smallest such program: an ELF header, one loadable segment at 0x08048000 and the code
# mov eax, 1; xor ebx, ebx; int 0x80 (exit with 0).
printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x5d\x00\x00\x00\x5d\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00\xb8\x01\x00\x00\x00\x31\xdb\xcd\x80' >"$probe"
chmod +x "$probe"
"$probe" 2>/dev/null
