#!/usr/bin/env bash
# The front door, headless and from the first scene of the build: the shipped replay passes
# the publisher's home and loading bar, goes from the splash through the main menu to level
# select, swipes to the second page and back, opens level 1 and wins it.
# Usage: front_door.sh <path-to-zephlume-binary>
set -euo pipefail
game="$(realpath "$1")"
cd "$(dirname "$0")/../.."

logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
trap 'echo "--- log of the run:"; cat "$logs/run"' ERR

report="$("$game" --headless --prefs :memory: --replay assets/replays/front_door.txt --seconds 21 --report 2>"$logs/run")"

python3 - "$report" "$logs/run" <<'PY'
import json, sys
report = json.loads(sys.argv[1].strip().splitlines()[-1])
log = open(sys.argv[2], encoding="utf-8").read().splitlines()
failures = []
if report.get("scene") != "level1":
    failures.append(f"ends in {report.get('scene')!r}, expected level1")
if report.get("prefs", {}).get("levelPassed") != 2:
    failures.append(f"levelPassed {report.get('prefs', {}).get('levelPassed')!r}: level 1 was not won")
pages = [l for l in log if l.startswith("level select: page")]
if pages != ["level select: page 2 of 3", "level select: page 1 of 3"]:
    failures.append(f"the pages turned {pages!r}, expected to the second page and back")
errors = [l for l in log if l.startswith("error")]
if errors:
    failures.append(f"errors in the log: {errors}")
for f in failures:
    print("front door:", f)
sys.exit(1 if failures else 0)
PY
echo "front door: home, splash, menu, level select paged there and back, level 1 won"
