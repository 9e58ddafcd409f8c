#!/usr/bin/env bash
# Checks that the source folders form floors: no include between two folders runs both
# ways, directly or round a loop through others (the runtime, engine/, is among them, so
# it never includes a game header). Prints the floors found, lowest first, and on a loop
# the include lines that make it.
# Usage: layers.sh [anything] (run from the repository root; the argument is ignored)
set -euo pipefail
folders=(engine state panels publisher level objects util frontend editor app)

edges=()    # "lower upper" pairs for tsort
details=()  # the include lines behind each pair
for upper in "${folders[@]}"; do
  [ -d "$upper" ] || continue
  for lower in "${folders[@]}"; do
    [ "$lower" = "$upper" ] && continue
    lines=$(grep -Hn "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$lower/" "$upper"/*.h "$upper"/*.cpp 2>/dev/null || true)
    [ -z "$lines" ] && continue
    edges+=("$lower $upper")
    details+=("$lower <- $upper:"$'\n'"$lines")
  done
done

# Every folder takes part, even one that includes nothing of the others.
pairs=$(printf '%s\n' "${edges[@]}"; for f in "${folders[@]}"; do [ -d "$f" ] && echo "$f $f"; done)
if order=$(printf '%s\n' "$pairs" | tsort 2>"${TMPDIR:-/tmp}/layers.$$"); then
  rm -f "${TMPDIR:-/tmp}/layers.$$"
  echo "floors, lowest first: $(echo $order)"
  exit 0
fi

loop=$(grep -v '^tsort: .*loop' "${TMPDIR:-/tmp}/layers.$$" | sed 's/^tsort: //' | sort -u)
rm -f "${TMPDIR:-/tmp}/layers.$$"
echo "FAIL: the includes of these folders run round a loop: $(echo $loop)"
for d in "${details[@]}"; do
  lower=${d%% <- *}
  rest=${d#* <- }
  upper=${rest%%:*}
  if grep -qx "$lower" <<<"$loop" && grep -qx "$upper" <<<"$loop"; then
    echo "$d"
  fi
done
exit 1
