#!/usr/bin/env bash
# Hostile and damaged input at the command line: an endless --seconds, replays that are a
# device, a pipe, a folder, too large or hold numbers past any screen, a missing scene list and a font file
# that is no font. Each is refused or told with a line naming it, quickly, and the game
# still draws its labels with the installed fonts.
# Usage: damaged_input.sh <path-to-zephlume-binary>
set -uo pipefail
game="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL $1"; [ -f "$tmp/err.txt" ] && cat "$tmp/err.txt"; exit 1; }

# Runs the game headless with a time limit; $status is its exit status.
run() { timeout 60 "$game" --headless --prefs :memory: "$@" >"$tmp/out.txt" 2>"$tmp/err.txt"; status=$?; }
expect_refused() {  # expect_refused "message fragment" args...
    local fragment="$1"; shift
    run "$@"
    [ $status -eq 2 ] || fail "$* exited $status, not 2"
    grep -qF -- "$fragment" "$tmp/err.txt" || fail "$*: no line \"$fragment\""
}

expect_refused '--seconds takes at most 86400' --scene demo --seconds 1e308
expect_refused 'replay /dev/zero: is not a regular file (a device, pipe or socket); refused' --scene demo --replay /dev/zero
mkfifo "$tmp/pipe"
expect_refused "replay $tmp/pipe: is not a regular file (a device, pipe or socket); refused" --scene demo --replay "$tmp/pipe"
truncate -s 9M "$tmp/huge.txt"
expect_refused "replay $tmp/huge.txt: larger than 8 MB; refused" --scene demo --replay "$tmp/huge.txt"
expect_refused "replay $tmp: is a folder, not a replay file" --scene demo --replay "$tmp"
printf '1e300 release\n' >"$tmp/late.txt"
expect_refused 'line 1: time 1e300 is past the longest replay' --scene demo --replay "$tmp/late.txt"
printf '1 press 0 0\n2 drag 3e38 0\n' >"$tmp/far.txt"
expect_refused 'line 2: coordinate 3e+38 is out of range' --scene demo --replay "$tmp/far.txt"
printf '1 key entr\n' >"$tmp/key.txt"
expect_refused 'line 1: unknown key "entr"' --scene demo --replay "$tmp/key.txt"

# No scene list: the message names build.json and the folder it was looked for in.
mkdir -p "$tmp/assets"
ZEPHLUME_ASSETS="$tmp/assets" run --scene level1 --seconds 1
[ $status -eq 2 ] || fail "a missing build list exited $status"
grep -qF "build.json not found in $tmp/assets/scenes" "$tmp/err.txt" || fail "the missing build list is not named"

# A font named by hand that is no font: told, and the labels drawn as without it.
run --scene widgets --seconds 1 --screenshot "$tmp/plain.png"
[ $status -eq 0 ] || fail "the widgets screenshot exited $status"
printf 'no font here' >"$tmp/bad.ttf"
ZEPHLUME_FONT="$tmp/bad.ttf" run --scene widgets --seconds 1 --screenshot "$tmp/badfont.png"
[ $status -eq 0 ] || fail "the widgets screenshot with a bad font exited $status"
grep -qF "ZEPHLUME_FONT: $tmp/bad.ttf is not a TrueType or OpenType font" "$tmp/err.txt" || fail "the bad font is not told"
cmp -s "$tmp/plain.png" "$tmp/badfont.png" || fail "the labels are not drawn as with the installed fonts"
echo "damaged input: all refused or told"
