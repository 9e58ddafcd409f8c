#!/usr/bin/env bash
# Time from exec to the first frame shown in a window, under Xvfb, for the game and for the
# bare SDL program beside it (zephlume_bare_window: the same window and renderer, one frame),
# taken in turns in one run so that both see the same load. Each logs "first frame shown";
# the time until that line is taken from every run.
# The game runs twice a turn: "cold" with an empty data folder (nothing rasterised yet) and
# "warm" with the data folder of the runs before (the usual start).
# Usage: bench/first_frame.sh [game-binary] [runs] [display] [extra game options...]
# (display: empty or "auto" lets Xvfb pick a free one). BEFORE=<another game binary> (an
# earlier build, beside its own assets) runs it warm in the same turns too, for a before and
# after taken under the same load.
# Prints every run, then the minimum, median and maximum of each, and the warm game's
# median over the bare program's.
set -uo pipefail
game="${1:-build/zephlume}"
runs="${2:-20}"
display="${3:-auto}"
shift $(( $# < 3 ? $# : 3 ))
bare="$(dirname "$game")/zephlume_bare_window"
command -v Xvfb >/dev/null || { echo "first_frame: Xvfb is not installed"; exit 1; }
[ -x "$bare" ] || { echo "first_frame: no bare program at $bare (build the zephlume_bare_window target)"; exit 1; }
work="$(mktemp -d)"
if [ -z "$display" ] || [ "$display" = auto ]; then
    Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
    [ -s "$work/display" ] || { echo "first_frame: Xvfb did not start"; exit 1; }
    display=":$(head -1 "$work/display")"
    sleep 0.5
else
    Xvfb "$display" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    sleep 1
fi
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT

# Seconds from exec to the "first frame shown" line of one run; empty when none came.
time_one() {
    local start end="" line
    start=$EPOCHREALTIME
    coproc RUN { DISPLAY="$display" exec "$@" 2>&1; }
    while IFS= read -r line <&"${RUN[0]}"; do
        if [[ $line == *"first frame shown"* ]]; then end=$EPOCHREALTIME; break; fi
    done
    kill "$RUN_PID" 2>/dev/null
    wait "$RUN_PID" 2>/dev/null
    [ -n "$end" ] && awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }'
}

summary() {  # name, then the times
    local name="$1"
    shift
    [ $# -gt 0 ] || { echo "$name: no first frame in any run"; return; }
    printf '%s\n' "$@" | sort -n | awk -v n="$name" '{ v[NR] = $1 } END {
        printf "%s: min %.3f s, median %.3f s, max %.3f s over %d runs\n", n, v[1], v[int((NR + 1) / 2)], v[NR], NR }'
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

bare_times=() cold_times=() warm_times=() before_times=()
warm_data="$work/warm-data" before_data="$work/before-data"
mkdir -p "$warm_data" "$before_data"
before="${BEFORE:-}"
for ((i = 0; i < runs; i++)); do
    t=$(time_one "$bare")
    echo "run $i: bare ${t:-none}"
    [ -n "$t" ] && bare_times+=("$t")
    rm -rf "$work/cold-data" && mkdir -p "$work/cold-data"
    t=$(XDG_DATA_HOME="$work/cold-data" time_one "$game" --prefs "$work/settings.db" "$@")
    echo "run $i: game cold ${t:-none}"
    [ -n "$t" ] && cold_times+=("$t")
    t=$(XDG_DATA_HOME="$warm_data" time_one "$game" --prefs "$work/settings.db" "$@")
    echo "run $i: game warm ${t:-none}"
    [ -n "$t" ] && warm_times+=("$t")
    if [ -n "$before" ]; then
        t=$(XDG_DATA_HOME="$before_data" time_one "$before" --prefs "$work/before-settings.db" "$@")
        echo "run $i: before, warm ${t:-none}"
        [ -n "$t" ] && before_times+=("$t")
    fi
done
summary "bare SDL program" "${bare_times[@]}"
summary "game, cold data folder" "${cold_times[@]}"
summary "game, warm data folder" "${warm_times[@]}"
summary "first frame" "${warm_times[@]}"
[ -n "$before" ] && summary "before ($before), warm data folder" "${before_times[@]}"
[ ${#bare_times[@]} -gt 0 ] && [ ${#warm_times[@]} -gt 0 ] || exit 1
awk -v g="$(median "${warm_times[@]}")" -v c="$(median "${cold_times[@]:-0}")" -v b="$(median "${bare_times[@]}")" \
    'BEGIN { printf "game over bare program (medians): warm %.2fx, cold %.2fx\n", g / b, c / b }'
if [ -n "$before" ] && [ ${#before_times[@]} -gt 0 ]; then
    awk -v g="$(median "${before_times[@]}")" -v b="$(median "${bare_times[@]}")" \
        'BEGIN { printf "before over bare program (medians): warm %.2fx\n", g / b }'
fi
