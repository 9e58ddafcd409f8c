#!/usr/bin/env bash
# Plays every level of the build list (assets/scenes/build.json) headless and checks:
# - its replay (assets/replays/levelN.txt) wins it with three stars and opens the next level;
# - the same replay with every event 0.1 s later still wins with three stars;
# - the replay played twice ends with the same hash of every body (the game is deterministic);
# - with no input the level is not won;
# - from level 2 on, releasing the hero alone at any moment from 1 s to 15 s (every 0.5 s)
#   does not win (levels still being reworked are listed in SWEEP_PENDING: their wins are
#   printed, not failed);
# - its name and hint are in every language file, on one line each;
# - the build list holds levels 1 to the count of assets/data/levels.json, each once.
# Usage: levels.sh <path-to-zephlume-binary> [level numbers...]
set -euo pipefail
game="$(realpath "$1")"
shift
cd "$(dirname "$0")/../.."
exec python3 - "$game" "$@" <<'PY'
import json, os, re, subprocess, sys, tempfile
from concurrent.futures import ThreadPoolExecutor

game, only = sys.argv[1], set(sys.argv[2:])
# The level count and the par times, from the file the game reads them from.
with open("assets/data/levels.json") as f:
    LEVELS = json.load(f)
LAST_LEVEL = LEVELS["count"]
PAR = lambda n: LEVELS["parSeconds"].get(f"level{n}", LEVELS["defaultParSeconds"])
SHIFT = 0.1
SWEEP_TIMES = [1 + 0.5 * i for i in range(29)]  # 1 s to 15 s
SWEEP_SECONDS = 40
# Levels whose hero-alone wins are still being mended; take a level off once it passes.
SWEEP_PENDING = set()

def levels():
    with open("assets/scenes/build.json") as f:
        scenes = json.load(f)["scenes"]
    for s in scenes:
        m = re.fullmatch(r"level(\d+)", s["name"])
        if m and (not only or m.group(1) in only):
            yield int(m.group(1))

def shifted(replay_text, by):
    out = []
    for line in replay_text.splitlines():
        parts = line.split(None, 1)
        if parts and not line.lstrip().startswith("#"):
            line = f"{float(parts[0]) + by:.3f}" + (" " + parts[1] if len(parts) > 1 else "")
        out.append(line)
    return "\n".join(out) + "\n"

def last_event_time(replay_text):
    times = [float(l.split()[0]) for l in replay_text.splitlines() if l.strip() and not l.lstrip().startswith("#")]
    return max(times, default=0)

def play(level, replay_path, seconds):
    args = [game, "--headless", "--scene", f"level{level}", "--prefs", ":memory:", "--seconds", str(seconds), "--report"]
    if replay_path:
        args += ["--replay", replay_path]
    run = subprocess.run(args, capture_output=True, text=True, timeout=120)
    lines = run.stdout.strip().splitlines()
    if run.returncode != 0 or not lines:
        return None, run.stderr
    return json.loads(lines[-1]), run.stderr

def won_with(report, level):
    """What is wrong with a run that should have won with three stars, or None."""
    prefs = report.get("prefs", {})
    stars, score = prefs.get("levelStar_" + str(level)), prefs.get("levelScore_" + str(level))
    if stars != 3:
        return f"stars {stars!r}, score {score!r} (par {PAR(level)} s)"
    if level < LAST_LEVEL and prefs.get("levelPassed") != level + 1:
        return f"levelPassed {prefs.get('levelPassed')!r}, expected {level + 1}"
    if report.get("scene") != f"level{level}":
        return f"ended in scene {report.get('scene')!r}"
    return None

def texts(path):
    keys = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if "=" in line and not line.lstrip().startswith("#"):
                k, v = line.split("=", 1)
                keys[k.strip()] = v.strip()
    return keys

LANGS = {name: texts(f"assets/lang/{name}.txt") for name in ("en", "cn")}

def hero_alone_wins(level, tmp):
    """The release times at which pressing only the hero wins the level."""
    def run(t):
        path = os.path.join(tmp, f"level{level}_alone_{t}.txt")
        with open(path, "w") as f:
            f.write(f"{t:.2f} press @hero/torso\n{t + 0.1:.2f} release\n")
        report, log = play(level, path, SWEEP_SECONDS)
        if report is None:
            return t, f"no report; its log:\n{log}"
        prefs = report.get("prefs", {})
        return t, f"levelScore_{level}" in prefs or f"levelStar_{level}" in prefs
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        results = list(pool.map(run, SWEEP_TIMES))
    return results

failures = []
notes = []
checked = 0
if not only:
    listed = sorted(levels())
    if listed != list(range(1, LAST_LEVEL + 1)):
        failures.append(f"the build list has the levels {listed}, assets/data/levels.json counts {LAST_LEVEL}")
with tempfile.TemporaryDirectory() as tmp:
    for n in levels():
        checked += 1
        for lang, keys in LANGS.items():
            for key in (f"levelname{n}", f"level{n}tip"):
                if not keys.get(key):
                    failures.append(f"level{n}: no text for {key!r} in assets/lang/{lang}.txt")
        path = f"assets/replays/level{n}.txt"
        if not os.path.exists(path):
            failures.append(f"level{n}: no replay {path}")
            continue
        text = open(path).read()
        late_path = os.path.join(tmp, f"level{n}_late.txt")
        with open(late_path, "w") as f:
            f.write(shifted(text, SHIFT))
        seconds = max(20, last_event_time(text) + 12)
        runs = {"replay": (path, seconds), "again": (path, seconds), "late": (late_path, seconds), "idle": (None, 30)}
        reports = {}
        for name, (replay, secs) in runs.items():
            report, log = play(n, replay, secs)
            if report is None:
                failures.append(f"level{n}: the run '{name}' gave no report; its log:\n{log}")
            reports[name] = report
        if None in reports.values():
            continue
        for name, what in (("replay", "its replay"), ("late", f"its replay {SHIFT} s later")):
            problem = won_with(reports[name], n)
            if problem:
                failures.append(f"level{n}: {what} does not win with three stars: {problem}")
        if reports["replay"].get("bodies_hash") != reports["again"].get("bodies_hash"):
            failures.append(f"level{n}: the same replay ended with two different bodies hashes")
        idle_prefs = reports["idle"].get("prefs", {})
        if f"levelScore_{n}" in idle_prefs or f"levelStar_{n}" in idle_prefs:
            failures.append(f"level{n}: won without any input: {idle_prefs}")
        if n >= 2:
            results = hero_alone_wins(n, tmp)
            for t, r in results:
                if isinstance(r, str):
                    failures.append(f"level{n}: the hero released alone at {t} s gave {r}")
            wins = [t for t, r in results if r is True]
            if wins:
                line = f"level{n}: releasing the hero alone wins at {', '.join(map(str, wins))} s"
                (notes if n in SWEEP_PENDING else failures).append(line)

for note in notes:
    print("pending: " + note)
for f in failures:
    print(f)
if checked == 0:
    print("no level found in the build list")
    sys.exit(1)
print(f"{checked} levels checked, {len(failures)} problems")
sys.exit(1 if failures else 0)
PY
