#!/usr/bin/env bash
# The hint's "show me" and the assist options, played headless:
# - level 5 with 100 coins: buy the hint, press "btnShowMe": a "GhostHand" plays the shipped
#   solution, nothing is stored (progress, coins less the hint's 20, no score), and the level
#   starts again for the player; a tap of the player's, or the back key, stops the show;
# - with clear hazards, a calm screen and larger touch areas on, every shipped replay still
#   wins; the hazards carry their marks;
# - a slower game runs game time at 0.7 of real time in a level.
# Usage: assist.sh <path-to-zephlume-binary>
set -euo pipefail
game="$(realpath "$1")"
cd "$(dirname "$0")/../.."
exec python3 - "$game" <<'PY'
import json, os, re, subprocess, sys, tempfile
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, "tests/cli/lib")
from headless import failures, fail, level_numbers

game = sys.argv[1]

def run(scene, replay_text, seconds, prefs=(), dump=False):
    with tempfile.TemporaryDirectory() as d:
        rp = os.path.join(d, "r.txt"); open(rp, "w").write(replay_text)
        cmd = [game, "--headless", "--prefs", ":memory:", "--scene", scene, "--replay", rp,
               "--seconds", str(seconds), "--report"]
        for p in prefs: cmd += ["--pref-int", p]
        if dump: cmd += ["--dump", os.path.join(d, "dump.json")]
        out = subprocess.run(cmd, capture_output=True, text=True, timeout=300)
        tree = json.load(open(os.path.join(d, "dump.json"))) if dump else None
    report = json.loads(out.stdout.strip().splitlines()[-1])
    return out.stderr, report, tree

def active(tree, name): return any(o["path"] == name and o["active"] for o in tree["objects"])

BUY_AND_SHOW = "1.0 click btnTip\n2.0 click btnYes\n3.0 click btnShowMe\n"
START = ["levelPassed=5", "coin=100"]

log, report, tree = run("level5", BUY_AND_SHOW, 7, START, dump=True)
if not active(tree, "GhostHand"): fail("show me: no active GhostHand during the show")
if "show me: level 5 plays its solution" not in log: fail("show me: the solution did not start: " + log[-300:])

log, report, tree = run("level5", BUY_AND_SHOW, 24, START, dump=True)
prefs = report["prefs"]
if prefs.get("levelPassed") != 5: fail(f"show me changed levelPassed: {prefs.get('levelPassed')}")
if prefs.get("coin") != 80: fail(f"show me: coin is {prefs.get('coin')}, not 100 less the hint's 20")
if any(k.startswith(("levelScore", "levelStar", "guideUsed")) for k in prefs): fail(f"show me stored: {prefs}")
if "the solution ends; the level starts again" not in log: fail("show me: the level did not start again")
if active(tree, "GhostHand") or report["scene"] != "level5": fail("show me: the level is not playing again for the player")
if "panelWin" in log: pass

for what, stopper in (("a tap", "6.0 press 10 -8\n6.1 release\n"), ("the back key", "6.0 key escape\n")):
    log, report, _ = run("level5", BUY_AND_SHOW + stopper, 8, START)
    if "the solution ends" not in log or report["scene"] != "level5":
        fail(f"show me: {what} does not stop the show (scene {report['scene']}): {log[-300:]}")

# Every level's own replay still wins with the clear, calm and larger-touch assists on.

ASSISTS = ["assistContrast=1", "assistCalm=1", "assistTouch=1"]
def wins_with_assists(n):
    text = open(f"assets/replays/level{n}.txt").read()
    log, report, tree = run(f"level{n}", text, 25, [f"levelPassed={n}"] + ASSISTS, dump=(n == 12))
    if report["prefs"].get(f"levelScore_{n}") is None: return f"level {n}: its replay does not win with the assists on"
    if tree is not None and not any(o["path"].endswith("/assistMark") for o in tree["objects"]):
        return f"level {n}: no hazard is marked with clear hazards on"
    return None
with ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
    for problem in pool.map(wins_with_assists, level_numbers()):
        if problem: fail(problem)

# The pause panel's assist panel: a tap on a switch stores it and the level shows it at once.
TAP_CONTRAST = "1.0 click btnPause\n1.5 click btnAssist\n2.0 touch-begin 830 332\n2.05 touch-end 830 332\n"
log, report, tree = run("level12", TAP_CONTRAST, 3, ["levelPassed=12"], dump=True)
if report["prefs"].get("assistContrast") != 1: fail(f"the assist panel did not store clear hazards: {report['prefs']}")
if not any(o["path"].endswith("/assistMark") and o["active"] for o in tree["objects"]):
    fail("clear hazards switched on in the pause panel marks nothing at once")

# A slower game: 10 s of real time in level 1 are 7 s of game time.
_, report, _ = run("level1", "", 10, ["assistSpeed=1"])
if abs(report["game_time"] - 7.0) > 0.1: fail(f"slower game: {report['game_time']:.2f} s of game time in 10 s")

if failures:
    print(f"{len(failures)} assist checks failed"); sys.exit(1)
print("assist: every check passed")
PY
