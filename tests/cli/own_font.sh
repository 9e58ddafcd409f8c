#!/usr/bin/env bash
# The game draws with its own font: with the machine's fonts hidden (an empty folder mounted
# over /usr/share/fonts in a private mount namespace), the Chinese main menu draws exactly as
# with them, and the font it draws with is the one in its assets.
# Usage: own_font.sh <path-to-zephlume-binary>
set -uo pipefail
game="$(realpath "$1")"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL $1"; cat "$tmp/err.txt" 2>/dev/null; exit 1; }
if ! unshare -rm true 2>/dev/null; then
  echo "SKIP no private mount namespace here (unshare -rm is not allowed); the fonts cannot be hidden"
  exit 77
fi
shot() {  # shot FILE [hide]: the Chinese main menu
  local hide=":"
  [ "${2:-}" = hide ] && hide="mount -t tmpfs none /usr/share/fonts"
  unshare -rm sh -c "$hide && ls /usr/share/fonts | wc -l >'$tmp/fonts.txt' &&
    exec '$game' --headless --prefs :memory: --lang zh --scene MainMenu --seconds 1 --screenshot '$1'" \
    >/dev/null 2>"$tmp/err.txt" || fail "the main menu screenshot ($2) exited $?"
}
shot "$tmp/with.png" shown
[ "$(cat "$tmp/fonts.txt")" -gt 0 ] || fail "the machine has no fonts to hide"
shot "$tmp/without.png" hide
[ "$(cat "$tmp/fonts.txt")" -eq 0 ] || fail "the machine's fonts are still seen"
grep -qi 'font' "$tmp/err.txt" && fail "a font line with the machine's fonts hidden"
cmp -s "$tmp/with.png" "$tmp/without.png" || fail "the Chinese main menu draws otherwise without the machine's fonts"
# And the menu does draw its labels: without any font at all it would draw otherwise.
mkdir -p "$tmp/nofont"
ZEPHLUME_FONT="$tmp/nofont" unshare -rm sh -c "mount -t tmpfs none /usr/share/fonts && mount -t tmpfs none '$(dirname "$game")/assets/fonts' &&
  exec '$game' --headless --prefs :memory: --lang zh --scene MainMenu --seconds 1 --screenshot '$tmp/none.png'" \
  >/dev/null 2>"$tmp/err.txt"
grep -qF 'no font found' "$tmp/err.txt" || fail "with no font anywhere, no line says so"
cmp -s "$tmp/with.png" "$tmp/none.png" && fail "the labels are not drawn at all"
echo "own font: the Chinese main menu draws the same with the machine's fonts hidden"
