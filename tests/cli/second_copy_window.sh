#!/usr/bin/env bash
# A copy of the game started in a window while another holds the settings file says so and
# waits with no window shown; once the first has ended, its window opens and draws.
# Starts its own Xvfb; skips (exit 77) only where Xvfb, xdotool or flock is missing.
# Usage: second_copy_window.sh <path-to-zephlume-binary>
set -euo pipefail
game="$(realpath "$1")"
cd "$(dirname "$0")/../.."

source tests/cli/lib/xvfb.sh
need_tools "the second-copy window test" Xvfb xdotool flock
start_xvfb 1280x720x24

fail() { echo "FAIL: $*"; cat "$work/second.log"; exit 1; }

# The first copy: the lock the game takes on its settings file, held for a few seconds.
flock "$work/settings.db.lock" sleep 4 &
first=$!
for _ in $(seq 100); do
  [ -e "$work/settings.db.lock" ] && ! flock -n "$work/settings.db.lock" true && break
  sleep 0.05
done
flock -n "$work/settings.db.lock" true && fail "the lock was never taken"

"$game" --prefs "$work/settings.db" --lang en >"$work/second.log" 2>&1 &
game_pid=$!
for _ in $(seq 100); do
  grep -q "another copy of the game is using $work/settings.db; this one waits until it has ended" "$work/second.log" && break
  sleep 0.05
done
grep -q "another copy of the game is using" "$work/second.log" || fail "the second copy did not say that it waits"
kill -0 "$first" 2>/dev/null || fail "the first copy ended before the second was seen waiting"
sleep 0.5
[ -z "$(xdotool search --name '^Zephlume$' 2>/dev/null || true)" ] || fail "a window was shown while the copy waited"
grep -q "first frame shown" "$work/second.log" && fail "the waiting copy drew a frame"

wait "$first" || fail "the lock holder failed"
for _ in $(seq 300); do
  grep -q "first frame shown" "$work/second.log" && break
  sleep 0.1
done
grep -q "first frame shown" "$work/second.log" || fail "the second copy did not draw once the first had ended"
[ -n "$(xdotool search --name '^Zephlume$' 2>/dev/null || true)" ] || fail "the second copy shows no window"
echo "a second copy in a window waited with no window for the first, then opened and drew"
