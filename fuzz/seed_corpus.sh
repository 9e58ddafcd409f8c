#!/usr/bin/env bash
# Fills seed folders for the fuzz targets from the game's own files:
#   fuzz/seed_corpus.sh OUT  ->  OUT/scene    (scenes, templates as one-object scenes)
#                                OUT/text     (language files, stored values, sounds; first byte picks)
#                                OUT/replay   (replays; first byte picks the scene)
#                                OUT/settings (settings files as the game writes them)
#                                OUT/sprite   (sprite files; first byte picks SVG or PNG)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:?usage: fuzz/seed_corpus.sh OUT}
mkdir -p "$out/scene" "$out/text" "$out/replay" "$out/settings" "$out/sprite"
for f in assets/scenes/*.json; do
  [ "$(basename "$f")" = build.json ] || cp "$f" "$out/scene/"
done
for f in assets/templates/*.json; do
  { printf '{"objects": ['; cat "$f"; printf ']}'; } >"$out/scene/template_$(basename "$f")"
done
for f in assets/replays/*.txt; do
  { printf '\x00'; cat "$f"; } >"$out/replay/demo_$(basename "$f")"
  { printf '\x01'; cat "$f"; } >"$out/replay/level1_$(basename "$f")"
done
{ printf '\x01'; printf '0.1 click btnPause\n0.3 click btnRestart\n0.5 key escape\n0.6 down 640 360\n0.7 up\n'; } \
  >"$out/replay/level1_buttons.txt"
for f in assets/lang/*.txt; do { printf '\x00'; cat "$f"; } >"$out/text/lang_$(basename "$f")"; done
printf '\x01levelPassed=3\ncoin=5\ntipRemain=1\nlevelScore_1=15\nlevelStar_1=3\nsound=1\nsfx=1\ntickStartTime=0\n' \
  >"$out/text/settings_progress.txt"
for f in $(ls build*/assets/sound*/*.wav 2>/dev/null | head -n 2); do
  { printf '\x02'; head -c 4096 "$f"; } >"$out/text/sound_$(basename "$f")"
done
for f in $(ls assets/sprites/*.svg | head -n 12); do { printf '\x00'; cat "$f"; } >"$out/sprite/$(basename "$f")"; done
for f in $(ls assets/sprites/*.png 2>/dev/null | head -n 4); do { printf '\x01'; cat "$f"; } >"$out/sprite/$(basename "$f")"; done
# Settings files as the game writes them (needs the sqlite3 command; skipped without it):
# one whole file, and one whose last commits are still in its write-ahead log.
if command -v sqlite3 >/dev/null; then
  tmp=$(mktemp -d)
  sqlite3 "$tmp/a.db" "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;
                       INSERT INTO settings VALUES ('coin', 5), ('levelPassed', 3), ('tickStartTime', '0');"
  { printf '\x00\x00\x00'; cat "$tmp/a.db"; } >"$out/settings/file.db"
  cp "$tmp/a.db" "$tmp/b.db"
  sqlite3 "$tmp/b.db" "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;
                       INSERT INTO settings VALUES ('levelScore_1', 540); UPDATE settings SET value = 9 WHERE key = 'coin';
                       .save /dev/null" >/dev/null 2>&1 || true
  if [ -s "$tmp/b.db-wal" ]; then
    n=$(stat -c %s "$tmp/b.db")
    { printf '\x01'; printf "\\x$(printf %02x $((n >> 8 & 255)))\\x$(printf %02x $((n & 255)))"; cat "$tmp/b.db" "$tmp/b.db-wal"; } \
      >"$out/settings/file_with_log.db"
  fi
  rm -r "$tmp"
fi
