#!/usr/bin/env bash
# The game's own font holds every character the game draws (tools/font/texts.py gathers them
# from the language, scene and data files and the texts in the code). A text that gains a
# character the font lacks fails here, naming it.
# Usage: font_coverage.sh <path-to-zephlume-binary> (the font is in its build folder)
set -euo pipefail
font="$(dirname "$1")/assets/fonts/wqy-microhei-subset.ttf"
[ -f "$font" ] || { echo "FAIL no font $font"; exit 1; }
[ -f assets/fonts/LICENSE-wqy-microhei.txt ] || { echo "FAIL the font's licence is not beside it"; exit 1; }
if ! /usr/bin/python3 -c 'import fontTools' 2>/dev/null; then
  echo "FAIL python3-fonttools is missing (scripts/bootstrap installs it)"
  exit 1
fi
/usr/bin/python3 - "$font" <<'PY'
import subprocess, sys
from fontTools.ttLib import TTFont
chars = subprocess.run(["/usr/bin/python3", "tools/font/texts.py"], check=True, capture_output=True,
                       text=True).stdout.rstrip("\n")
cmap = TTFont(sys.argv[1]).getBestCmap()
missing = [c for c in chars if ord(c) not in cmap]
if missing:
    print("FAIL the font lacks %d characters the game draws: %s" % (len(missing), " ".join(
        "%s (U+%04X)" % (c, ord(c)) for c in missing)))
    print("the build remakes it when a text changes: build again")
    sys.exit(1)
print("font coverage: all %d characters the game draws are in the font" % len(chars))
PY
