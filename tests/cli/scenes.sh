#!/usr/bin/env bash
# The scene check: every scene of assets/scenes/build.json and every scene file under
# assets/scenes/sandbox/ is loaded headless and run for two seconds. Any error line in its
# log (an unknown type, field, reference or template, a missing sprite or sound, a button
# wired to a handler that does not exist...), a failed load or a crash fails the check,
# naming the scene. A sandbox file that the build list does not name fails it too: the
# build list is how `--scene` finds a scene.
# Usage: scenes.sh <path-to-zephlume-binary> [asset folder (default: assets)]
set -euo pipefail
game="$(realpath "$1")"
cd "$(dirname "$0")/../.."
assets="$(realpath "${2:-assets}")"
exec python3 - "$game" "$assets" <<'PY'
import json, os, subprocess, sys

game, assets = sys.argv[1], sys.argv[2]
RUN_SEC = 2
scenes_dir = os.path.join(assets, "scenes")

def build_list():
    with open(os.path.join(scenes_dir, "build.json")) as f:
        return [(s["name"], s["file"]) for s in json.load(f)["scenes"]]

def sandbox_files():
    root = os.path.join(scenes_dir, "sandbox")
    for folder, _, files in os.walk(root):
        for name in sorted(files):
            if name.endswith(".json"):
                yield os.path.relpath(os.path.join(folder, name), scenes_dir).replace(os.sep, "/")

def run(scene):
    args = [game, "--headless", "--scene", scene, "--prefs", ":memory:", "--seconds", str(RUN_SEC)]
    env = dict(os.environ, ZEPHLUME_ASSETS=assets)
    try:
        done = subprocess.run(args, capture_output=True, text=True, timeout=120, env=env)
    except subprocess.TimeoutExpired:
        return [f"did not finish {RUN_SEC} seconds of play within two minutes"]
    problems = [l for l in done.stderr.splitlines() if l.startswith("error: ")]
    if done.returncode < 0:
        problems.append(f"crashed (signal {-done.returncode})")
    elif done.returncode != 0:
        problems.append(f"exited with status {done.returncode}")
        problems += [l for l in done.stderr.splitlines() if l.startswith("zephlume: ")]
    return problems

failures = {}
listed = build_list()
for name, _ in listed:
    problems = run(name)
    if problems:
        failures[name] = problems
listed_files = {f for _, f in listed}
for f in sandbox_files():
    if f not in listed_files:
        failures[f] = ["is under assets/scenes/sandbox/ but not in assets/scenes/build.json"]

for scene, problems in failures.items():
    print(f"scene {scene}:")
    for p in problems:
        print(f"  {p}")
print(f"{len(listed)} scenes run for {RUN_SEC} s, {len(failures)} with problems")
sys.exit(1 if failures else 0)
PY
