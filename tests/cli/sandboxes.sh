#!/usr/bin/env bash
# Plays every sandbox scene of the build list (its file under assets/scenes/sandbox/) headless
# with its replay (assets/replays/sandbox/, same file name, .txt) and checks that the replay
# exists, the run ends in that scene without an error in the log, and that two runs end with
# the same hash of every body (with the fixed seed the game is deterministic).
# Usage: sandboxes.sh <path-to-zephlume-binary> [scene names...]
set -euo pipefail
game="$(realpath "$1")"
shift
cd "$(dirname "$0")/../.."
exec python3 - "$game" "$@" <<'PY'
import json, os, subprocess, sys

game, only = sys.argv[1], set(sys.argv[2:])
TAIL_SEC = 8

def sandboxes():
    with open("assets/scenes/build.json") as f:
        for s in json.load(f)["scenes"]:
            if s["file"].startswith("sandbox/") and (not only or s["name"] in only):
                yield s["name"], "assets/replays/" + os.path.splitext(s["file"])[0] + ".txt"

def last_event_time(path):
    times = [float(l.split()[0]) for l in open(path) if l.strip() and not l.lstrip().startswith("#")]
    return max(times, default=0)

def play(scene, replay, seconds):
    args = [game, "--headless", "--scene", scene, "--prefs", ":memory:", "--replay", replay,
            "--seconds", str(seconds), "--report"]
    run = subprocess.run(args, capture_output=True, text=True, timeout=120)
    lines = run.stdout.strip().splitlines()
    if run.returncode != 0 or not lines:
        return None, run.stderr
    return json.loads(lines[-1]), run.stderr

failures, checked = [], 0
for scene, replay in sandboxes():
    checked += 1
    if not os.path.exists(replay):
        failures.append(f"{scene}: no replay {replay}")
        continue
    seconds = last_event_time(replay) + TAIL_SEC
    first, log = play(scene, replay, seconds)
    second, _ = play(scene, replay, seconds)
    if first is None or second is None:
        failures.append(f"{scene}: the run gave no report; its log:\n{log}")
        continue
    if first.get("scene") != scene:
        failures.append(f"{scene}: ended in scene {first.get('scene')!r}")
    errors = [l for l in log.splitlines() if l.startswith("error: ")]
    if errors:
        failures.append(f"{scene}: errors in the log:\n" + "\n".join(errors))
    if first.get("bodies_hash") != second.get("bodies_hash"):
        failures.append(f"{scene}: the same replay ended with two different bodies hashes")

for f in failures:
    print(f)
print(f"{checked} sandbox scenes checked, {len(failures)} problems")
sys.exit(1 if failures else 0)
PY
