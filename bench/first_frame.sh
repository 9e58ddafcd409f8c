#!/usr/bin/env bash
# Time from exec to the first frame shown in a window, under Xvfb: the game is started
# RUNS times and the time until it logs "first frame shown" is taken from each.
# Usage: bench/first_frame.sh [game-binary] [runs] [display] [extra game options...]
# Prints every run and then the minimum, median and maximum in seconds.
set -uo pipefail
game="${1:-build/zephlume}"
runs="${2:-20}"
display="${3:-:79}"
shift $(( $# < 3 ? $# : 3 ))
command -v Xvfb >/dev/null || { echo "first_frame: Xvfb is not installed"; exit 1; }
Xvfb "$display" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null' EXIT
sleep 1
prefs="$(mktemp -d)"
times=()
for ((i = 0; i < runs; i++)); do
    start=$EPOCHREALTIME
    end=""
    coproc GAME { DISPLAY="$display" exec "$game" --prefs "$prefs/settings.db" "$@" 2>&1; }
    while IFS= read -r line <&"${GAME[0]}"; do
        if [[ $line == *"first frame shown"* ]]; then end=$EPOCHREALTIME; break; fi
    done
    kill "$GAME_PID" 2>/dev/null
    wait "$GAME_PID" 2>/dev/null
    [ -n "$end" ] || { echo "run $i: no first frame"; continue; }
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
    echo "run $i: $t s"
    times+=("$t")
done
rm -rf "$prefs"
[ ${#times[@]} -gt 0 ] || exit 1
printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { printf "first frame: min %.3f s, median %.3f s, max %.3f s over %d runs\n", v[1], v[int((NR + 1) / 2)], v[NR], NR }'
