#!/usr/bin/env bash
# Two copies of the game started together on one settings file, one winning level 5 and
# one winning level 1 (their replays): the second to reach the file says so and waits for
# the first, and the stored "levelPassed" is 6 every time, whichever goes first.
# Usage: two_copies.sh <path-to-zephlume-binary>
set -euo pipefail
game="$(realpath "$1")"
cd "$(dirname "$0")/../.."
rounds="${ROUNDS:-3}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

play() {  # play LEVEL: its replay, headless, on the shared file
  local last
  last=$(awk '!/^#/ && NF { t = $1 } END { print int(t) + 12 }' "assets/replays/level$1.txt")
  "$game" --headless --scene "level$1" --prefs "$work/settings.db" --replay "assets/replays/level$1.txt" \
    --seconds "$last" >/dev/null 2>"$work/level$1.log"
}

waited=0
for ((r = 1; r <= rounds; r++)); do
  rm -f "$work"/settings.db*
  play 5 & a=$!
  play 1 & b=$!
  wait $a || { echo "round $r: the copy playing level 5 failed"; cat "$work/level5.log"; exit 1; }
  wait $b || { echo "round $r: the copy playing level 1 failed"; cat "$work/level1.log"; exit 1; }
  passed=$(python3 -c 'import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
row = db.execute("SELECT value FROM settings WHERE key = ?", ("levelPassed",)).fetchone()
print(row[0] if row else "absent")' "$work/settings.db")
  if [ "$passed" != 6 ]; then
    echo "round $r: levelPassed is $passed, not 6"
    cat "$work/level5.log" "$work/level1.log"
    exit 1
  fi
  # On a busy machine one copy may be done before the other starts: then none waits.
  if grep -qh "another copy of the game is using $work/settings.db; this one waits until it has ended" \
      "$work/level5.log" "$work/level1.log"; then waited=$((waited + 1)); fi
done
echo "two copies on one settings file: levelPassed 6 in all $rounds rounds; one copy waited for the other in $waited"
