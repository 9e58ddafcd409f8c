#!/usr/bin/env bash
# The front door, headless and from the first scene of the build, with the two shipped
# replays:
# - front_door.txt: the publisher's home and loading bar, the splash, the main menu, level
#   select swiped to the second page and back, level 1 opened and won;
# - front_door_video.txt, with the simulated host and levels 1 to 4 open: the locked level
#   5 asks for a rewarded video, the host plays it to the end and reports the reward, and
#   the level is stored open and entered.
# Usage: front_door.sh <path-to-zephlume-binary>
set -euo pipefail
game="$(realpath "$1")"
cd "$(dirname "$0")/../.."

logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
trap 'for f in "$logs"/*.log; do echo "--- $f:"; cat "$f"; done' ERR

"$game" --headless --prefs :memory: --replay assets/replays/front_door.txt --seconds 21 --report \
    >"$logs/won.json" 2>"$logs/won.log"
"$game" --headless --host sim --prefs :memory: --pref-int levelPassed=4 \
    --replay assets/replays/front_door_video.txt --seconds 20 --report >"$logs/video.json" 2>"$logs/video.log"

python3 - "$logs" <<'PY'
import json, sys
logs = sys.argv[1]
def run(name):
    report = json.loads(open(f"{logs}/{name}.json").read().strip().splitlines()[-1])
    log = open(f"{logs}/{name}.log", encoding="utf-8").read().splitlines()
    return report, log
failures = []

report, log = run("won")
if report.get("scene") != "level1":
    failures.append(f"won: ends in {report.get('scene')!r}, expected level1")
if report.get("prefs", {}).get("levelPassed") != 2:
    failures.append(f"won: levelPassed {report.get('prefs', {}).get('levelPassed')!r}: level 1 was not won")
pages = [l for l in log if l.startswith("level select: page")]
if pages != ["level select: page 2 of 3", "level select: page 1 of 3"]:
    failures.append(f"won: the pages turned {pages!r}, expected to the second page and back")
errors = [l for l in log if l.startswith("error")]
if errors:
    failures.append(f"won: errors in the log: {errors}")

report, log = run("video")
build = [s["name"] for s in json.load(open("assets/scenes/build.json"))["scenes"]]
if not any(l.startswith("sim host: video watched to the end") for l in log):
    failures.append("video: the simulated video was not watched to its reward")
if "激励启动" not in log:
    failures.append("video: the reward did not reach level select")
if report.get("prefs", {}).get("levelPassed") != 5:
    failures.append(f"video: levelPassed {report.get('prefs', {}).get('levelPassed')!r}, expected 5 (level 5 stored open)")
if "level5" in build and report.get("scene") != "level5":
    failures.append(f"video: ends in {report.get('scene')!r}, expected level 5 entered")

for f in failures:
    print("front door:", f)
sys.exit(1 if failures else 0)
PY
echo "front door: home, splash, menu, level select paged there and back and level 1 won; level 5 unlocked by a simulated video and entered"
