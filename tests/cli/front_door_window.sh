#!/usr/bin/env bash
# The front door in a real X window of 960 x 540, worked with the mouse by real X events:
# from the first scene of the build, the publisher's home (start, the loading bar, the
# pause panel's 进入游戏), then the main menu's Start opens level select, a drag to the left turns to
# the second page and a drag to the right back to the first, and a click opens level 1.
# Starts its own Xvfb; skips (exit 0 with a message) only where Xvfb or xdotool is missing.
# Usage: front_door_window.sh <path-to-zephlume-binary>
set -euo pipefail
game="$(realpath "$1")"
cd "$(dirname "$0")/../.."

for tool in Xvfb xdotool python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (scripts/bootstrap installs it); the windowed front-door test did not run"
    exit 0
  fi
done

work="$(mktemp -d)"
xvfb_pid=""
game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"
export SDL_AUDIODRIVER=dummy

w=960; h=540  # three quarters of the reference screen: every reference pixel is 0.75 here
"$game" --prefs :memory: --lang en --seconds 19 --report >"$work/report" 2>"$work/log" &
game_pid=$!
win=""
for _ in $(seq 200); do
  win="$(xdotool search --name '^Zephlume$' 2>/dev/null | head -1 || true)"
  [ -n "$win" ] && break
  sleep 0.05
done
[ -n "$win" ] || { cat "$work/log"; echo "FAIL: no window appeared"; exit 1; }
xdotool windowsize --sync "$win" "$w" "$h"
xdotool windowmove --sync "$win" 100 100

at() { echo $(( $1 * 3 / 4 )) $(( $2 * 3 / 4 )); }  # reference point to window point
move() { read -r px py < <(at "$1" "$2"); xdotool mousemove --window "$win" "$px" "$py"; }
drag() {  # drag <from x> <to x> <y>: held down, in steps of 40 reference pixels
  move "$1" "$3"; xdotool mousedown 1
  local step=$(( $2 > $1 ? 40 : -40 ))
  for ((x = $1 + step; (step > 0 && x <= $2) || (step < 0 && x >= $2); x += step)); do
    move "$x" "$3"; sleep 0.02
  done
  xdotool mouseup 1
}

sleep 1
move 640 360; xdotool click 1   # the home's start: the loading bar holds 2 s
sleep 4.6                 # the pause panel slides in; its button answers after 2 s
move 640 572; xdotool click 1   # Enter the Game
sleep 1.4                 # the main menu clears from black
move 640 406; xdotool click 1   # Start
sleep 2.6                 # level select loads and clears
drag 1040 520 430; sleep 1
drag 240 760 430; sleep 1
move 280 250; xdotool click 1   # level 1
wait "$game_pid" || true
game_pid=""

python3 - "$work/report" "$work/log" <<'PY'
import json, sys
report = json.loads(open(sys.argv[1]).read().strip().splitlines()[-1])
log = open(sys.argv[2], encoding="utf-8").read().splitlines()
failures = []
pages = [l for l in log if l.startswith("level select: page")]
if pages != ["level select: page 2 of 3", "level select: page 1 of 3"]:
    failures.append(f"the mouse turned the pages {pages!r}, expected to the second page and back")
if report.get("scene") != "level1":
    failures.append(f"the click on level 1 left the game in {report.get('scene')!r}")
for f in failures:
    print("FAIL:", f)
if failures:
    print("--- log:"); print("\n".join(log))
sys.exit(1 if failures else 0)
PY
echo "front door in a 960 x 540 window: the mouse drags the pages there and back and opens level 1"
