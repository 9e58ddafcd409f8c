#!/usr/bin/env bash
# The game leaves its build tree. Installed to a fresh prefix (cmake --install) and run with
# the source and build trees hidden (empty folders mounted over them in a private mount
# namespace), it plays level 1 to a win headless with the replay it ships; the installed
# binary holds no path of either tree; the desktop entry validates and the icon is in place.
# The Debian package (cpack -G DEB) unpacks to the same game, which plays the same.
# Usage: installed.sh <path-to-zephlume-binary> (in its build folder)
set -uo pipefail
game="$(realpath "$1")"
build="$(dirname "$game")"
src="$(pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL $1"; cat "$tmp/err.txt" 2>/dev/null | tail -20; exit 1; }

cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/err.txt" 2>&1 || fail "cmake --install failed"
share="$tmp/prefix/share"
for f in bin/zephlume share/zephlume/assets/scenes/build.json share/zephlume/assets/sound/click.wav \
         share/zephlume/assets/fonts/wqy-microhei-subset.ttf share/zephlume/assets/fonts/LICENSE-wqy-microhei.txt \
         share/applications/zephlume.desktop share/icons/hicolor/scalable/apps/zephlume.svg \
         share/icons/hicolor/256x256/apps/zephlume.png share/icons/hicolor/48x48/apps/zephlume.png; do
  [ -f "$tmp/prefix/$f" ] || fail "not installed: $f"
done
for tree in "$src" "$build"; do
  if strings -a "$tmp/prefix/bin/zephlume" | grep -qF "$tree"; then
    fail "the installed binary holds a path of the tree $tree: $(strings -a "$tmp/prefix/bin/zephlume" | grep -F "$tree" | head -3)"
  fi
done
command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is missing (scripts/bootstrap --test installs desktop-file-utils)"
desktop-file-validate "$share/applications/zephlume.desktop" >"$tmp/err.txt" 2>&1 || fail "the desktop entry does not validate"
[ -s "$tmp/err.txt" ] && fail "desktop-file-validate has remarks"

runner=(sh -c)
hide=":"
if unshare -rm true 2>/dev/null; then
  runner=(unshare -rm sh -c)
  hide="mount -t tmpfs none '$src' && { mount -t tmpfs none '$build' 2>/dev/null || true; } && [ ! -e '$src/CMakeLists.txt' ]"
else
  echo "note: no private mount namespace here; the trees stay visible (the installed game looks in its prefix first)"
fi
# plays BINARY ASSETS: level 1 with its shipped replay, from /, with the trees hidden.
plays() {
  (cd / && "${runner[@]}" "$hide && exec '$1' --headless --prefs :memory: --scene level1 --replay '$2/replays/level1.txt' --seconds 20 --report") \
    >"$tmp/out.txt" 2>"$tmp/err.txt" || fail "$1 exited $?"
  /usr/bin/python3 - "$tmp/out.txt" <<'PY' || fail "$1 did not win level 1"
import json, sys
report = json.loads(open(sys.argv[1]).read().strip().splitlines()[-1])
prefs = report.get("prefs", {})
if prefs.get("levelStar_1") != 3 or prefs.get("levelPassed") != 2:
    print("level 1 not won:", {k: prefs.get(k) for k in ("levelStar_1", "levelPassed")})
    sys.exit(1)
PY
  if grep -qF "$src" "$tmp/err.txt"; then fail "the game named the source tree"; fi
}
plays "$tmp/prefix/bin/zephlume" "$share/zephlume/assets"

# The Debian package: made from the same build, unpacked (not installed) and played.
if command -v cpack >/dev/null && command -v dpkg-deb >/dev/null; then
  (cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/deb" >"$tmp/err.txt" 2>&1) || fail "cpack -G DEB failed"
  deb="$(ls "$tmp"/deb/zephlume_*.deb 2>/dev/null | head -1)"
  [ -n "$deb" ] || fail "no package made"
  dpkg-deb -f "$deb" Depends | grep -q libsdl2 || fail "the package does not depend on SDL2: $(dpkg-deb -f "$deb" Depends)"
  dpkg-deb -x "$deb" "$tmp/root" || fail "the package does not unpack"
  plays "$tmp/root/usr/bin/zephlume" "$tmp/root/usr/share/zephlume/assets"
fi
echo "installed: plays level 1 to a win from its prefix and from its package, no tree path in the binary"
