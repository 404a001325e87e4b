#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The product's layers, each using only those below it: app -> shot -> platform -> formats -> core.
# Fails on an include that runs back up, naming the file and the line.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each layer and the layers it may include from (its own first).
layers=(
  "core     | core"
  "formats  | formats core"
  "platform | platform formats core"
  "shot     | shot platform formats core"
  "app      | app shot platform formats core"
)
all="app shot platform formats core"
status=0
for line in "${layers[@]}"; do
  IFS='|' read -r layer allowed <<<"$line"
  read -r layer <<<"$layer"
  while IFS=: read -r file number include; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^/"]+)\/.*/\1/' <<<"$include")
    # Generated headers and the moc's files name no folder of the tree.
    [[ " $all " == *" $target "* ]] || continue
    if [[ " $allowed " != *" $target "* ]]; then
      echo "$file:$number: $layer includes $target, a layer above it:$include" >&2
      status=1
    fi
  done < <(git grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' -- "$layer/*.cpp" "$layer/*.h")
done
[ $status -eq 0 ] && echo "layers: no include runs back up ($all, each above the next)"
exit $status
