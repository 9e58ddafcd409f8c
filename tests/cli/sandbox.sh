#!/usr/bin/env bash
# Plays every machine's sandbox scene with its replay: each shows its machine doing its job
# (checked on the scene dump at the end), and two runs with the seed fixed end alike (the
# same bodies_hash).
# Usage: sandbox.sh <path-to-zephlume-binary>
set -euo pipefail
game="$(realpath "$1")"
cd "$(dirname "$0")/../.."
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# scene, replay and seconds of each sandbox; its outcome is checked below by name.
sandboxes=(
  "fan 9"
)

for entry in "${sandboxes[@]}"; do
  read -r name seconds <<<"$entry"
  for run in 1 2; do
    "$game" --headless --scene "sandbox_$name" --prefs :memory: --replay "assets/replays/sandbox/$name.txt" \
      --seconds "$seconds" --report --dump "$tmp/$name.dump$run.json" >"$tmp/$name.report$run.json" 2>"$tmp/$name.log$run" ||
      { echo "sandbox $name: the run failed"; cat "$tmp/$name.log$run"; exit 1; }
  done
done

python3 - "$tmp" "${sandboxes[@]}" <<'PY'
import json, sys
tmp, entries = sys.argv[1], sys.argv[2:]

def load(path):
    with open(path) as f:
        text = f.read().strip()
    return json.loads(text.splitlines()[-1]) if path.endswith(".report1.json") or path.endswith(".report2.json") else json.loads(text)

def objects(dump, name):
    return [o for o in dump["objects"] if o["name"] == name]

def fan(dump):
    # Blown by the fan facing right, then sucked by the fan facing left: the pair crossed
    # the line at x = 6 and the hero with it.
    fails = []
    for o in objects(dump, "balloon") + objects(dump, "torso"):
        if o["position"][0] <= 6:
            fails.append(f"{o['path']} ended at x {o['position'][0]:.2f}, not past the line at x 6")
    if len(objects(dump, "balloon")) != 2:
        fails.append("a balloon burst")
    return fails

checks = {"fan": fan}
failures = []
for entry in entries:
    name = entry.split()[0]
    r1, r2 = load(f"{tmp}/{name}.report1.json"), load(f"{tmp}/{name}.report2.json")
    if r1["bodies_hash"] != r2["bodies_hash"]:
        failures.append(f"{name}: two runs ended apart (bodies_hash {r1['bodies_hash']} and {r2['bodies_hash']})")
    for why in checks[name](load(f"{tmp}/{name}.dump1.json")):
        failures.append(f"{name}: {why}")
    for f in ("log1",):
        with open(f"{tmp}/{name}.{f}") as log:
            errors = [line.strip() for line in log if line.startswith("error: ")]
        if errors:
            failures.append(f"{name}: error lines in the log: {errors[:3]}")

for f in failures:
    print("sandbox", f)
if not failures:
    print("sandboxes:", ", ".join(e.split()[0] for e in entries), "do their jobs, alike on every run")
sys.exit(1 if failures else 0)
PY
