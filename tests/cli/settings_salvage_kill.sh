#!/usr/bin/env bash
# Kills the game's store (kill -9) while it salvages a damaged settings file, again and
# again: a 600-row file with "levelPassed" 9 and "coin" 500 and one page damaged at random,
# opened and killed 0 to 50 ms after the start. After every kill the next start must read
# every row that could be read from the damaged file. The test suite runs a short round;
# the full round:
#   KILLS=120 bash tests/cli/settings_salvage_kill.sh build/zephlume
# Usage: settings_salvage_kill.sh <path-to-zephlume-binary>   (the writer is built beside it)
set -euo pipefail
writer="$(dirname "$(realpath "$1")")/zephlume_settings_writer"
kills="${KILLS:-20}"
[ -x "$writer" ] || { echo "no settings writer at $writer"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

killed=0
SECONDS=0
for ((k = 1; k <= kills; k++)); do
  rm -rf "$work/run" && mkdir "$work/run"
  db="$work/run/settings.db"
  "$writer" damaged "$db" "$RANDOM" "$work/expect" 2>"$work/errors"
  "$writer" open "$db" 2>>"$work/errors" &
  pid=$!
  sleep "0.0$(printf '%02d' $((RANDOM % 50)))"
  if kill -9 "$pid" 2>/dev/null; then killed=$((killed + 1)); fi
  wait "$pid" 2>/dev/null || true
  if ! "$writer" salvaged "$db" "$work/expect" >"$work/verdict" 2>&1; then
    echo "kill $k: $(cat "$work/verdict")"
    echo "--- files:"; ls -la "$work/run"
    echo "--- errors:"; cat "$work/errors"
    exit 1
  fi
done

echo "settings salvage kill test: $kills starts on a damaged file, $killed killed before they ended," \
     "no readable row lost; ${SECONDS} s"
