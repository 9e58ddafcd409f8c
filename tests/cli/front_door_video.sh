#!/usr/bin/env bash
# The rewarded unlock, headless with the simulated host: from the first scene of the build,
# level select asks for a video for the locked level 5, the simulated host plays it to the
# end and reports the reward, and the level opens, is stored as open and is entered.
# Usage: front_door_video.sh <path-to-zephlume-binary>
set -euo pipefail
game="$(realpath "$1")"
cd "$(dirname "$0")/../.."

logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
trap 'echo "--- log of the run:"; cat "$logs/run"' ERR

report="$("$game" --headless --host sim --prefs :memory: --pref-int levelPassed=4 \
    --replay assets/replays/front_door_video.txt --seconds 18 --report 2>"$logs/run")"

python3 - "$report" "$logs/run" <<'PY'
import json, sys
report = json.loads(sys.argv[1].strip().splitlines()[-1])
log = open(sys.argv[2], encoding="utf-8").read().splitlines()
build = [s["name"] for s in json.load(open("assets/scenes/build.json"))["scenes"]]
failures = []
if not any(l.startswith("sim host: video watched to the end") for l in log):
    failures.append("the simulated video was not watched to its reward")
if "激励启动" not in log:
    failures.append("the reward did not reach level select")
if report.get("prefs", {}).get("levelPassed") != 5:
    failures.append(f"levelPassed {report.get('prefs', {}).get('levelPassed')!r}, expected 5 (level 5 stored as open)")
if "level5" in build:
    if report.get("scene") != "level5":
        failures.append(f"ends in {report.get('scene')!r}, expected level 5 entered")
elif not any('"level5" is not in the build list' in l for l in log):
    failures.append("level 5 is not in the build, yet its opening was not refused")
for f in failures:
    print("front door video:", f)
sys.exit(1 if failures else 0)
PY
echo "front door video: level 5 unlocked by the simulated video and entered (when the build has it)"
