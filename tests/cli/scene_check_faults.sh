#!/usr/bin/env bash
# The scene check on scenes with one fault each (tests/cli/scene_check/): it fails, names
# every faulty scene with its fault, and leaves the clean scenes alone.
# Usage: scene_check_faults.sh <path-to-zephlume-binary>
set -euo pipefail
game="$1"
cd "$(dirname "$0")/../.."
set +e
out="$(bash tests/cli/scenes.sh "$game" tests/cli/scene_check)"
status=$?
set -e
python3 - "$status" "$out" <<'PY'
import sys

status, out = int(sys.argv[1]), sys.argv[2]
# The check prints "scene NAME:" and then that scene's problems, indented.
named, current = {}, None
for line in out.splitlines():
    if line.startswith("scene ") and line.endswith(":"):
        current = line[len("scene "):-1]
        named[current] = ""
    elif line.startswith("  ") and current:
        named[current] += line + "\n"

expected = {
    "unknown_sprite": 'SpriteRenderer "crate": sprite "no_such_crate" not found',
    "unknown_sound": 'sound "sound/no_such_sound" not found',
    "misspelt_handler": 'Button "Canvas/btnPlay": receiver "speaker" has no handler "plya"',
    "unknown_type": 'unknown component type "NoSuchComponent"',
    "unknown_field": 'unknown field "volumme"',
    "bad_reference": 'reference "@nobody" leads to no object',
    "unknown_template": 'template "NoSuchTemplate" not found',
    "sandbox/unlisted.json": "not in assets/scenes/build.json",
    # Data that makes an object copy itself ends with a line instead of filling the memory.
    "copies_itself_fan": 'FanSwitch "fan/forceRay" copies "fan/forceRay", which holds that FanSwitch itself',
    "copies_itself_dot": 'LevelMenu "Canvas/menu": "dot" names "Canvas", which holds this LevelMenu',
}
failures = []
if status != 1:
    failures.append(f"the check ended with status {status}, expected 1")
for scene, fragment in expected.items():
    if scene not in named:
        failures.append(f"{scene}: not named by the check")
    elif fragment not in named[scene]:
        failures.append(f"{scene}: named without {fragment!r}:\n{named[scene]}")
for clean in ("clean", "sandbox_listed"):
    if clean in named:
        failures.append(f"{clean}: a clean scene was named:\n{named[clean]}")
if failures:
    print("\n".join(failures))
    print("--- the check's output:\n" + out)
    sys.exit(1)
print(f"the scene check named all {len(expected)} faulty scenes and no clean one")
PY
