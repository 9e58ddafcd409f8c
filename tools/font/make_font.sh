#!/usr/bin/env bash
# Remakes the game's font, assets/fonts/wqy-microhei-subset.ttf: WenQuanYi Micro Hei (Debian's
# fonts-wqy-microhei) cut down to the characters the game draws (tools/font/texts.py). Run it
# from anywhere after a text gains a character; tests/cli/font_coverage.sh fails until then.
# Needs fonts-wqy-microhei and python3-fonttools (scripts/bootstrap --test installs both).
set -euo pipefail
cd "$(dirname "$0")/../.."
source_font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
out=assets/fonts/wqy-microhei-subset.ttf
texts="$(mktemp)"
trap 'rm -f "$texts"' EXIT
/usr/bin/python3 tools/font/texts.py >"$texts"
/usr/bin/python3 -m fontTools.subset "$source_font" --font-number=0 --text-file="$texts" \
  --layout-features='*' --name-IDs='*' --name-languages='*' --notdef-outline --output-file="$out"
echo "make_font: $out holds $(($(wc -m <"$texts") - 1)) characters, $(stat -c %s "$out") bytes"
