#!/usr/bin/env bash
# The coin shop's rewarded video, headless in level 1. With the simulated host, a video
# watched to the end credits the free coins and one closed early credits nothing; on the
# desktop host there is no video, the call fails with its line and the no-video notice shows.
# Usage: host_sim.sh <path-to-zephlume-binary>
set -euo pipefail
game="$(realpath "$1")"
cd "$(dirname "$0")/../.."

logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

run() {  # name host replay
    "$game" --headless --scene level1 --prefs :memory: --pref-int coin=50 --host "$2" \
        --replay "assets/replays/$3" --seconds 14 --report --dump "$logs/$1.dump" 2>"$logs/$1.log" | tail -n 1 >"$logs/$1.report"
}
if "$game" --headless --host android --seconds 0 2>"$logs/bad" >/dev/null || ! grep -q 'takes desktop or sim' "$logs/bad"; then
    echo "host sim: --host android was not refused with a clear message"; exit 1
fi
run watched sim shop_video_watched.txt
run closed sim shop_video_closed.txt
run desktop desktop shop_video_watched.txt

python3 - "$logs" <<'PY'
import json, sys, os
logs = sys.argv[1]
failures = []
def report(name):
    return json.load(open(os.path.join(logs, name + ".report")))
def log(name):
    return open(os.path.join(logs, name + ".log"), encoding="utf-8").read().splitlines()
def shown(name, object_name):
    objects = json.load(open(os.path.join(logs, name + ".dump"))).get("objects", [])
    return any(o.get("name") == object_name and o.get("active") for o in objects)
expect = {"watched": 70, "closed": 50, "desktop": 50}
for name, coins in expect.items():
    got = report(name).get("prefs", {}).get("coin")
    if got != coins:
        failures.append(f"{name}: {got!r} coins stored, expected {coins}")
    errors = [l for l in log(name) if l.startswith("error")]
    if errors:
        failures.append(f"{name}: errors in the log: {errors}")
if "sim host: video watched to the end; reward reported to \"ZR_RewardManager\"" not in log("watched"):
    failures.append("watched: the video did not report its reward")
if not any(l.startswith("sim host: video closed after") for l in log("closed")):
    failures.append("closed: the video was not closed")
if "接口：ShowVideo(String GameObjectName,String Method,String CallbackValue)没有实现" not in log("desktop"):
    failures.append("desktop: the failed video request was not logged")
if not shown("desktop", "PanelNoAds"):
    failures.append("desktop: the no-video notice is not shown")
for f in failures:
    print("host sim:", f)
sys.exit(1 if failures else 0)
PY
echo "host sim: a watched video credits 20 coins, a closed one nothing, the desktop shows the no-video notice"
