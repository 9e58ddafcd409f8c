#!/usr/bin/env bash
# The headless runner on the demo scene: the report, a replay that drags the crate, the
# scene dump, repeatable runs, and the refusals of a bad scene name or replay line.
# Usage: demo.sh <path-to-zephlume-binary>
set -euo pipefail
game="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

run() { "$game" --headless --scene demo --prefs :memory: "$@"; }

run --seconds 2 --report >"$tmp/plain.json"
run --seconds 4 --replay assets/replays/demo_drag.txt --report --dump "$tmp/dragged_dump.json" >"$tmp/drag1.json"
run --seconds 4 --replay assets/replays/demo_drag.txt --report >"$tmp/drag2.json"
run --seconds 4 --report --dump "$tmp/still_dump.json" >"$tmp/still.json"
run --seconds 4 --replay assets/replays/demo_drag.txt --seed 7 --report >"$tmp/seed7.json"

python3 - "$tmp" <<'PY'
import json, sys
d = sys.argv[1]
def load(name):
    with open(f"{d}/{name}") as f:
        return json.load(f)

failures = []
def check(ok, why):
    if not ok:
        failures.append(why)

plain = load("plain.json")
check(set(plain) == {"scene", "frames", "real_time", "game_time", "prefs", "bodies_hash"}, f"report keys {sorted(plain)}")
check(plain["scene"] == "demo", f"scene {plain['scene']}")
check(plain["frames"] == 120, f"2 s at 60 frames a second ran {plain['frames']} frames")
check(abs(plain["real_time"] - 2.0) < 1e-6 and abs(plain["game_time"] - 2.0) < 1e-6, "times of a 2 s run")
check(isinstance(plain["prefs"], dict), "prefs is an object")

def crate(dump):
    for o in load(dump)["objects"]:
        if o["name"] == "crate":
            return o
    failures.append(f"no crate in {dump}")
    return {"position": [0, 0], "components": []}

moved, still = crate("dragged_dump.json"), crate("still_dump.json")
check("Rigidbody" in moved["components"], f"crate components {moved['components']}")
dx = moved["position"][0] - still["position"][0]
check(dx > 2, f"the dragged crate ended {dx:.2f} to the right of the undisturbed one")

a, b, s, q = load("drag1.json"), load("drag2.json"), load("still.json"), load("seed7.json")
check(a["bodies_hash"] == b["bodies_hash"], "the same replay gave two different bodies_hash")
check(a["bodies_hash"] != s["bodies_hash"], "the drag did not change bodies_hash")
check(a["bodies_hash"] != q["bodies_hash"], "another seed did not change bodies_hash")

for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)
PY

# An unknown scene is refused with the build list, before anything runs.
set +e
"$game" --headless --scene nowhere --seconds 1 2>"$tmp/err.txt"
status=$?
set -e
[ $status -eq 2 ] || { echo "FAIL unknown scene exited $status"; exit 1; }
grep -q 'no scene "nowhere" in the build list' "$tmp/err.txt" || { echo "FAIL no message"; cat "$tmp/err.txt"; exit 1; }
grep -q 'demo' "$tmp/err.txt" || { echo "FAIL the message does not list the build list"; exit 1; }

# A malformed replay line is refused with its line number.
printf '1 press 0 0\n2 wiggle\n' >"$tmp/bad.txt"
set +e
run --seconds 1 --replay "$tmp/bad.txt" 2>"$tmp/err2.txt"
status=$?
set -e
[ $status -eq 2 ] || { echo "FAIL bad replay exited $status"; exit 1; }
grep -q 'line 2: unknown event "wiggle"' "$tmp/err2.txt" || { echo "FAIL"; cat "$tmp/err2.txt"; exit 1; }

# Settings given on the command line are stored before the scene and reported.
run --seconds 0.1 --pref-int coins=42 --pref-string name=Ada --report >"$tmp/prefs.json"
python3 -c 'import json,sys; p=json.load(open(sys.argv[1]))["prefs"]; sys.exit(0 if p.get("coins")==42 and p.get("name")=="Ada" else 1)' "$tmp/prefs.json" \
  || { echo "FAIL prefs not reported"; cat "$tmp/prefs.json"; exit 1; }
echo "demo checks passed"
