#!/usr/bin/env bash
# The front door in a real X window of 960 x 540, worked with the mouse by real X events:
# from the first scene of the build, the publisher's home (start, the loading bar, the
# pause panel's 进入游戏), then the main menu's Start opens level select, a drag to the left
# turns to the second page and a drag to the right back to the first, and a click opens
# level 1.
# Starts its own Xvfb; skips (exit 77, reported as skipped) only where Xvfb or xdotool is missing.
# Usage: front_door_window.sh <path-to-zephlume-binary>
set -euo pipefail
game="$(realpath "$1")"
cd "$(dirname "$0")/../.."

source tests/cli/lib/xvfb.sh
need_tools "the windowed front-door test" Xvfb xdotool python3
start_xvfb 1600x900x24

w=960; h=540  # three quarters of the reference screen: every reference pixel is 0.75 here
"$game" --prefs :memory: --lang en >"$work/out" 2>"$work/log" &
game_pid=$!
win=""
for _ in $(seq 200); do
  # SDL makes the window anew when the renderer opens: it is looked for once drawn in.
  grep -q "first frame shown" "$work/log" && win="$(xdotool search --name '^Zephlume$' 2>/dev/null | head -1 || true)"
  [ -n "$win" ] && break
  sleep 0.05
done
[ -n "$win" ] || { cat "$work/log"; echo "FAIL: no window appeared"; exit 1; }
xdotool windowsize --sync "$win" "$w" "$h"
xdotool windowmove --sync "$win" 100 100

# Waits (up to 30 s, the machine may be busy) for a line of the game's log.
wait_for() {
  for _ in $(seq 300); do
    grep -qF "$1" "$work/log" && return 0
    sleep 0.1
  done
  echo "FAIL: $2 (no \"$1\" in the log)"; echo "--- log:"; cat "$work/log"; exit 1
}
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

wait_for "first frame shown" "the window showed nothing"
sleep 1
move 640 360; xdotool click 1    # the home's start: the loading bar holds 2 s
sleep 4.6                        # the pause panel slides in; its button answers after 2 s
move 640 572; xdotool click 1    # Enter the Game
wait_for "main menu: open" "the home did not lead to the main menu"
sleep 1.5                        # it clears from black
move 640 406; xdotool click 1    # Start
wait_for "level select: open" "Start did not open level select"
sleep 1.5
drag 1040 520 430
wait_for "level select: page 2 of 3" "a drag to the left did not turn to the second page"
sleep 0.3
drag 240 760 430
wait_for "level select: page 1 of 3" "a drag to the right did not turn back to the first page"
sleep 0.3
move 280 250; xdotool click 1    # level 1
wait_for "1111" "a click on level 1 did not open it"
if grep -q '^error' "$work/log"; then
  echo "FAIL: errors in the log:"; grep '^error' "$work/log"; exit 1
fi
echo "front door in a 960 x 540 window: the mouse drags the pages there and back and opens level 1"
