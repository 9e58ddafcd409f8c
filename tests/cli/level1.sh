#!/usr/bin/env bash
# Plays level 1 headless: the shipped replay wins it with its score and stars stored, and
# the same run without the replay leaves it unwon.
# Usage: level1.sh <path-to-zephlume-binary>
set -euo pipefail
game="$(realpath "$1")"
cd "$(dirname "$0")/../.."

logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
show_logs() { for f in won idle; do [ -f "$logs/$f" ] && { echo "--- log of the run $f:"; cat "$logs/$f"; }; done; }
trap show_logs ERR

won="$("$game" --headless --scene level1 --prefs :memory: --replay assets/replays/level1.txt --seconds 20 --report 2>"$logs/won")"
idle="$("$game" --headless --scene level1 --prefs :memory: --seconds 20 --report 2>"$logs/idle")"

python3 - "$won" "$idle" <<'PY'
import json, sys

def report(text):
    # The report is the last line on stdout.
    return json.loads(text.strip().splitlines()[-1])

won, idle = report(sys.argv[1]), report(sys.argv[2])
failures = []
prefs = won.get("prefs", {})
if prefs.get("levelPassed") != 2:
    failures.append(f"with the replay: levelPassed {prefs.get('levelPassed')!r}, expected 2")
score, stars = prefs.get("levelScore_1"), prefs.get("levelStar_1")
if not isinstance(score, int) or not 0 < score <= 600:
    failures.append(f"with the replay: levelScore_1 {score!r}")
if stars not in (1, 2, 3):
    failures.append(f"with the replay: levelStar_1 {stars!r}")
elif isinstance(score, int) and stars == 3 and score < 585:
    failures.append(f"three stars with a score of {score}: slower than the par of 15 s")
if won.get("scene") != "level1":
    failures.append(f"with the replay: scene {won.get('scene')!r}")
if "levelPassed" in idle.get("prefs", {}) or "levelScore_1" in idle.get("prefs", {}):
    failures.append(f"without the replay the level was won: {idle.get('prefs')}")

for f in failures:
    print("level1:", f)
sys.exit(1 if failures else 0)
PY
echo "level 1: won by the replay (levelPassed 2), not won without it"
