#!/usr/bin/env bash
# The level editor and the levels players make, played headless:
# - assets/replays/editor.txt builds a level (hero, a fan with its switch, the goal), plays it
#   to a win inside the editor, stops and saves it into --user-dir; --level plays that file
#   to a win with the same presses, and it stores no progress, stars or coins;
# - every shipped level opens in the editor (--edit) and saves back with the same meaning: the
#   saved copy, played with --level, is won by the level's own replay;
# - a level the check refuses (no goal) is not saved and the editor says why;
# - a level file that is not a level gets a named line, and the game goes on;
# - the editor, "My levels" and a player's level with no file load with no error line.
# Usage: editor.sh <path-to-zephlume-binary>
set -euo pipefail
game="$(realpath "$1")"
cd "$(dirname "$0")/../.."
exec python3 - "$game" <<'PY'
import json, os, re, subprocess, sys, tempfile
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, "tests/cli/lib")
from headless import failures, fail, level_numbers

game = sys.argv[1]

def run(*args, seconds, replay_text=None):
    with tempfile.TemporaryDirectory() as d:
        cmd = [game, "--headless", "--prefs", ":memory:", "--seconds", str(seconds), "--report", *args]
        if replay_text is not None:
            rp = os.path.join(d, "r.txt"); open(rp, "w").write(replay_text); cmd += ["--replay", rp]
        out = subprocess.run(cmd, capture_output=True, text=True, timeout=300)
    report = None
    try: report = json.loads(out.stdout.strip().splitlines()[-1])
    except (ValueError, IndexError): pass
    return out, report

def won(out): return re.search(r'user level "[^"]*" won', out.stdout + out.stderr) is not None

# The editor's own replay, and its level played on its own.
with tempfile.TemporaryDirectory() as user:
    out, report = run("--scene", "Editor", "--user-dir", user, "--replay", "assets/replays/editor.txt", seconds=15)
    saved = os.path.join(user, "my-level.json")
    if out.returncode != 0: fail(f"editor replay: exit {out.returncode}: {out.stderr[-400:]}")
    if not won(out): fail("editor replay: the level built in the editor was not won in the editor")
    if not os.path.exists(saved): fail(f"editor replay: no level file in {user}: {os.listdir(user)}")
    else:
        doc = json.load(open(saved))
        names = [o.get("name") for o in doc["objects"]]
        for n in ("hero", "goal", "fanRight", "GameUI"):
            if n not in names: fail(f"saved level: no {n} ({names})")
        presses = "1.5 press @hero/torso\n1.6 release\n2.0 press @fanRight/switch\n2.1 drag -9.7 2.5\n7.0 release\n"
        out, report = run("--level", saved, seconds=14, replay_text=presses)
        if not won(out): fail("--level: the saved level was not won: " + out.stderr[-400:])
        prefs = (report or {}).get("prefs", {})
        touched = sorted(k for k in prefs if k.startswith(("levelScore", "levelStar")) or k in ("levelPassed",))
        if report and any(prefs.get(k) for k in touched):
            fail(f"--level: a player's level stored progress: { {k: prefs[k] for k in touched} }")
    # "My levels" lists it.
    out, _ = run("--scene", "MyLevels", "--user-dir", user, "--dump", os.path.join(user, "dump.json"), seconds=1)
    tree = json.load(open(os.path.join(user, "dump.json")))
    if not any(o["path"].endswith("level_my-level") and o["active"] for o in tree["objects"]):
        fail("My levels does not list my-level")

# Every shipped level opens in the editor and saves back with the same meaning.

def round_trip(n):
    with tempfile.TemporaryDirectory() as user:
        out, _ = run("--edit", f"assets/scenes/level{n}.json", "--user-dir", user, seconds=1.5,
                     replay_text="1.0 key ctrl+s\n")
        saved = os.path.join(user, f"level{n}.json")
        if not os.path.exists(saved):
            return f"level {n}: not saved from the editor: {out.stderr[-300:]}"
        errors = [l for l in out.stderr.splitlines() if l.startswith("error")]
        if errors: return f"level {n}: error lines in the editor: {errors[:3]}"
        out, _ = run("--level", saved, "--replay", f"assets/replays/level{n}.txt", seconds=25)
        if not won(out): return f"level {n}: the saved copy is not won by its replay: {out.stderr[-300:]}"
    return None

with ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
    for problem in pool.map(round_trip, level_numbers()):
        if problem: fail(problem)

# A level with no goal is refused, and nothing is written.
with tempfile.TemporaryDirectory() as user:
    out, _ = run("--scene", "Editor", "--user-dir", user, seconds=1.5,
                 replay_text="0.5 click pieceHeroPair\n1.0 key ctrl+s\n")
    if os.listdir(user): fail(f"a level without a goal was saved: {os.listdir(user)}")
    if "Not saved: it has no goal" not in out.stderr: fail("the refused save does not say why: " + out.stderr[-300:])

# A file that is no level: a named line, and the game goes on.
with tempfile.TemporaryDirectory() as d:
    bad = os.path.join(d, "broken.json"); open(bad, "w").write('{"objects": [ {"template": "NoSuchPiece"} ]}')
    out, report = run("--level", bad, seconds=1)
    if out.returncode != 0 or report is None: fail(f"--level on a broken file: exit {out.returncode}")
    if "broken.json" not in out.stderr: fail("--level on a broken file names no file: " + out.stderr[-300:])
    out, report = run("--edit", bad, seconds=1)
    if out.returncode != 0 or report is None or "broken.json" not in out.stderr:
        fail(f"--edit on a broken file: exit {out.returncode}: {out.stderr[-300:]}")

for scene in ("Editor", "MyLevels", "UserLevel"):
    out, report = run("--scene", scene, seconds=1)
    errors = [l for l in out.stderr.splitlines() if l.startswith("error")]
    if out.returncode != 0 or errors: fail(f"scene {scene}: exit {out.returncode}, errors {errors[:3]}")

if failures:
    print(f"{len(failures)} editor checks failed"); sys.exit(1)
print("editor: every check passed")
PY
