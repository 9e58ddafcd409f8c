#!/usr/bin/env bash
# Kills a settings writer (kill -9) at random points, again and again on the same file:
# after every kill the file must open, pass SQLite's integrity check and hold every write
# the writer was told was acknowledged. The test suite runs a short round; the full round:
#   KILLS=1000 bash tests/cli/settings_kill.sh build/zephlume
# Usage: settings_kill.sh <path-to-zephlume-binary>   (the writer is built beside it)
set -euo pipefail
writer="$(dirname "$(realpath "$1")")/zephlume_settings_writer"
kills="${KILLS:-25}"
[ -x "$writer" ] || { echo "no settings writer at $writer"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
db="$work/settings.db"

max_acked=0
during_start=0
SECONDS=0
for ((k = 1; k <= kills; k++)); do
  "$writer" write "$db" >"$work/acks" 2>"$work/errors" &
  pid=$!
  # Anywhere from the opening of the file to a few hundred frames in.
  sleep "0.$(printf '%03d' $((RANDOM % 300)))"
  kill -9 "$pid"
  wait "$pid" 2>/dev/null || true
  acked=$(awk '$1 == "ack" && NF == 2 { n = $2 } END { print n + 0 }' "$work/acks")
  if [ "$acked" -gt "$max_acked" ]; then max_acked=$acked; else during_start=$((during_start + 1)); fi
  if ! "$writer" check "$db" "$max_acked" >"$work/verdict" 2>&1; then
    echo "kill $k: $(cat "$work/verdict")"
    echo "--- writer's errors:"; cat "$work/errors"
    exit 1
  fi
done

echo "settings kill test: $kills kills, no acknowledged write lost; $(cat "$work/verdict");" \
     "$during_start kills before a new acknowledgement; ${SECONDS} s"
