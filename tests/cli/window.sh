#!/usr/bin/env bash
# Level 1 in a real X window, driven by real X events: at 960 x 540, 800 x 600 and
# 1280 x 720 a tap on the hero lets him go and a tap on the hint button opens the hint;
# F11 twice puts the picture back where it was. Starts its own Xvfb; skips (exit 77,
# reported as skipped) only where Xvfb, xdotool or ImageMagick is missing.
# Usage: window.sh <path-to-zephlume-binary>
set -euo pipefail
game="$(realpath "$1")"
cd "$(dirname "$0")/../.."

source tests/cli/lib/xvfb.sh
need_tools "the windowed test" Xvfb xdotool import python3
# A screen larger than every window, so that fullscreen really changes the window's size.
start_xvfb 1920x1080x24 -br

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

shot() {  # shot <file>: the window's picture as a binary PPM
  import -display "$DISPLAY" -window "$win" "$work/$1.ppm" || { echo "FAIL: the window is gone"; cat "$work"/*.log; exit 1; }
}
# What the shots show: "middle F" prints the mean grey level (0-255) of the middle row of
# shot F; "same_top F G" fails unless the top 40 rows of F and G differ by little.
pictures() {
  python3 - "$work" "$@" <<'PY'
import sys

def ppm(path):
    data = open(path, "rb").read()
    fields, i = [], 0
    while len(fields) < 4:
        while data[i:i + 1].isspace(): i += 1
        if data[i:i + 1] == b"#":
            while data[i:i + 1] != b"\n": i += 1
            continue
        j = i
        while not data[j:j + 1].isspace(): j += 1
        fields.append(data[i:j]); i = j
    return int(fields[1]), int(fields[2]), data[i + 1:]

work, what, *names = sys.argv[1:]
shots = [ppm(f"{work}/{n}.ppm") for n in names]
if what == "middle":
    w, h, px = shots[0]
    row = px[(h // 2) * w * 3:(h // 2 + 1) * w * 3]
    print(sum(row) // max(len(row), 1))
else:
    (wa, ha, a), (wb, hb, b) = shots
    if (wa, ha) != (wb, hb):
        print(f"the window is {wb} x {hb} after F11 twice, {wa} x {ha} before"); sys.exit(1)
    rows = 40 * wa * 3
    diff = sum(abs(x - y) for x, y in zip(a[:rows], b[:rows])) / rows
    if diff > 8:
        print(f"the top of the picture changed by {diff:.1f} grey levels on average"); sys.exit(1)
PY
}

# Ends the run as closing the window would (SDL takes SIGTERM as a quit), so that the game
# writes its dump.
end_game() {
  kill -TERM "$game_pid" 2>/dev/null || true
  wait "$game_pid" || true
  game_pid=""
}

# Starts level 1 in a window of w x h; sets $win to the X window and returns once the level
# has faded in from black (the mask takes taps meanwhile). The run ends with end_game.
start_game() {
  local w=$1 h=$2 tag=$3
  win=""
  # A machine under heavy load may fail to open the window once; a second start is allowed.
  for attempt in 1 2; do
    "$game" --scene level1 --prefs :memory: --lang en --seconds 120 --dump "$work/$tag.json" \
      >"$work/$tag.log" 2>&1 &
    game_pid=$!
    for _ in $(seq 300); do
      # SDL makes the window anew when the renderer opens: it is looked for once drawn in.
      grep -q "first frame shown" "$work/$tag.log" &&
        win="$(xdotool search --name '^Zephlume$' 2>/dev/null | head -1 || true)"
      [ -n "$win" ] && break
      kill -0 "$game_pid" 2>/dev/null || break
      sleep 0.05
    done
    [ -n "$win" ] && break
    end_game
  done
  [ -n "$win" ] || { cat "$work/$tag.log"; echo "FAIL: no window appeared"; exit 1; }
  xdotool windowsize --sync "$win" "$w" "$h"
  xdotool windowmove --sync "$win" 100 100
  for _ in $(seq 100); do
    shot "$tag.start"
    if [ "$(pictures middle "$tag.start")" -gt 120 ]; then
      sleep 1  # the mask is nearly clear; it goes a second after the start
      return 0
    fi
    sleep 0.1
  done
  echo "FAIL: $w x $h: the level never faded in"; exit 1
}

# The window point (relative to the window) where the picture shows reference point x, y.
window_point() {
  python3 - "$1" "$2" "$3" "$4" <<'PY'
import sys
w, h, x, y = map(float, sys.argv[1:])
s = min(w / 1280, h / 720)
print(round(x * s + (w - 1280 * s) / 2), round(y * s + (h - 720 * s) / 2))
PY
}

tap() {  # tap <w> <h> <reference x> <reference y>
  read -r px py < <(window_point "$1" "$2" "$3" "$4")
  xdotool mousemove --window "$win" "$px" "$py" click 1
}

# What the dump at the end of a run says about an object: "y" of the torso, or "active".
dumped() {  # dumped <tag> <path> <field>
  python3 - "$work/$1.json" "$2" "$3" <<'PY'
import json, sys
objects = json.load(open(sys.argv[1]))["objects"]
o = next((o for o in objects if o["path"] == sys.argv[2]), None)
if o is None:
    print("missing")
elif sys.argv[3] == "y":
    print(o["position"][1])
else:
    print(str(o["active"]).lower())
PY
}

hero=(640 590)  # the hero's torso in reference pixels (1280 x 720, y down)
hint=(948 36)   # the hint button in the top bar

# At each size: F11 twice (at 1280 x 720) puts the same picture back; a tap on the hero lets
# him go; a tap on the hint button then opens the hint (which holds the game from there on).
for size in "960 540" "800 600" "1280 720"; do
  read -r w h <<<"$size"
  tag="level1_${w}x${h}"
  start_game "$w" "$h" "$tag"
  if [ "$w" = 1280 ]; then
    xdotool mousemove --window "$win" 640 360
    shot before
    xdotool key F11
    sleep 0.8
    xdotool key F11
    sleep 0.8
    shot after
    pictures same_top before after || fail "F11 twice did not put the picture back"
  fi
  tap "$w" "$h" "${hero[@]}"
  sleep 0.6
  tap "$w" "$h" "${hint[@]}"
  sleep 0.5
  end_game
  y="$(dumped "$tag" hero/torso y)"
  python3 -c "import sys; sys.exit(0 if float('$y') > -5.9 else 1)" 2>/dev/null \
    || fail "$w x $h: a tap on the hero did not let him go (torso at y $y)"
  [ "$(dumped "$tag" GameUI/PanelDisplayTip active)" = "true" ] \
    || fail "$w x $h: a tap on the hint button did not open the hint panel"
  [ "$(dumped "$tag" GameUI/pauseCover active)" = "false" ] \
    || fail "$w x $h: a tap on the hint button opened the pause cover"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "the window follows the taps at 960 x 540, 800 x 600 and 1280 x 720, and F11 twice puts the picture back"
