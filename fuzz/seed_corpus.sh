#!/usr/bin/env bash
# Fills seed folders for the fuzz targets from the game's own files:
#   fuzz/seed_corpus.sh OUT  ->  OUT/scene (scenes, templates as one-object scenes)
#                                OUT/text  (replays, language files, settings; first byte picks)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:?usage: fuzz/seed_corpus.sh OUT}
mkdir -p "$out/scene" "$out/text"
for f in assets/scenes/*.json; do
  [ "$(basename "$f")" = build.json ] || cp "$f" "$out/scene/"
done
for f in assets/templates/*.json; do
  { printf '{"objects": ['; cat "$f"; printf ']}'; } >"$out/scene/template_$(basename "$f")"
done
for f in assets/replays/*.txt; do { printf '\x00'; cat "$f"; } >"$out/text/replay_$(basename "$f")"; done
{ printf '\x04'; cat assets/replays/level1.txt; printf '2 click btnPause\n2.5 click btnRestart\n4 key escape\n'; } \
  >"$out/text/replay_level1_buttons.txt"
for f in assets/lang/*.txt; do { printf '\x01'; cat "$f"; } >"$out/text/lang_$(basename "$f")"; done
printf '\x02levelPassed=3\ncoin=5\ntipRemain=1\nlevelScore_1=15\nlevelStar_1=3\nsound=1\nsfx=1\ntickStartTime=0\n' \
  >"$out/text/settings_progress.txt"
for f in $(ls build*/assets/sound*/*.wav 2>/dev/null | head -n 2); do
  { printf '\x05'; head -c 4096 "$f"; } >"$out/text/sound_$(basename "$f")"
done
# A settings file as the game writes it (needs the sqlite3 command; skipped without it).
if command -v sqlite3 >/dev/null; then
  db=$(mktemp -d)/settings.db
  sqlite3 "$db" "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;
                 INSERT INTO settings VALUES ('coin', 5), ('levelPassed', 3), ('tickStartTime', '0');"
  { printf '\x03'; cat "$db"; } >"$out/text/settings_file.db"
  rm -r "$(dirname "$db")"
fi
