#!/usr/bin/env bash
# The publisher's home screen, headless from build index 0: the replay presses start, the
# loading bar holds the splash back for its minimum time with play frozen, the pause panel
# lets the player in, and the main menu runs beneath. With the simulated host answering
# "-1", the policy and more-games buttons disappear and the mail label stays.
# Usage: home.sh <path-to-zephlume-binary>
set -euo pipefail
game="$(realpath "$1")"
cd "$(dirname "$0")/../.."

logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
trap 'echo "--- log of the run:"; cat "$logs/run"; cat "$logs/sim" 2>/dev/null' ERR

report="$("$game" --headless --prefs :memory: --lang zh --replay assets/replays/home.txt --seconds 8 --report \
    --dump "$logs/tree.json" 2>"$logs/run")"
sim="$("$game" --headless --host sim --prefs :memory: --lang zh --pref-string simPolicy=-1 --pref-string simMoreGame=-1 \
    --seconds 1 --dump "$logs/simtree.json" --report 2>"$logs/sim")"

python3 - "$report" "$logs/run" "$logs/tree.json" "$sim" "$logs/simtree.json" <<'PY'
import json, sys
report = json.loads(sys.argv[1].strip().splitlines()[-1])
log = open(sys.argv[2], encoding="utf-8").read().splitlines()
tree = json.load(open(sys.argv[3], encoding="utf-8"))
sim_tree = json.load(open(sys.argv[5], encoding="utf-8"))
failures = []

def find(dump, name):
    return next((o for o in dump["objects"] if o["name"] == name), None)

if report.get("scene") != "MainMenu":
    failures.append(f"ends in {report.get('scene')!r}, expected the main menu")
frozen = report["real_time"] - report["game_time"]
# The bar holds 2 s less the load's own frames, the pause panel at least 2 s more.
if not 3.5 < frozen < 5.5:
    failures.append(f"play was frozen {frozen:.2f} s; expected the loading bar's and the pause panel's holds")
if report.get("prefs", {}).get("BGM_TYPE") != 1 or report.get("prefs", {}).get("BGM_VOLUME_TYPE") != 6:
    failures.append(f"music settings {report.get('prefs')!r}: expected on, volume 6")
if "BGM 开启" not in log:
    failures.append("the home music did not start")
for name in ("HomePanel", "LoadingPanel", "PausePanel"):
    node = find(tree, name)
    if node is None or node.get("active", True):
        failures.append(f"{name} is still shown over the main menu")
errors = [l for l in log if l.startswith("error")]
if errors:
    failures.append(f"errors in the log: {errors}")

sim_log = open(sys.argv[2].replace("run", "sim"), encoding="utf-8").read().splitlines()
for name in ("ZR_PolicyManager", "ZR_MoreGameManager"):
    if "隐藏" + name not in sim_log:
        failures.append(f"the simulated host's -1 did not hide {name}")
    node = find(sim_tree, name)
    if node is None or node.get("active", True):
        failures.append(f"{name} still shows after the host's -1")
mail = find(sim_tree, "ZR_EmailManager")
if mail is None or not mail.get("active", False):
    failures.append("the mail label hid, though the simulated host answered a number")
for f in failures:
    print("home:", f)
sys.exit(1 if failures else 0)
PY
echo "home: start, loading bar, pause panel into the main menu; the simulated host hides the compliance buttons it answers -1 for"
