#!/usr/bin/env bash
# Makes the game's font: WenQuanYi Micro Hei (Debian's fonts-wqy-microhei) cut down to the
# characters the game draws (tools/font/texts.py), written to OUT. The build runs it whenever
# a text or source file changes (<build>/assets/fonts/wqy-microhei-subset.ttf).
# Needs fonts-wqy-microhei and python3-fonttools (scripts/bootstrap installs both).
# Usage: make_font.sh OUT
set -euo pipefail
out="$(realpath -m "$1")"
cd "$(dirname "$0")/../.."
source_font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
mkdir -p "$(dirname "$out")"
texts="$(mktemp)"
trap 'rm -f "$texts"' EXIT
/usr/bin/python3 tools/font/texts.py >"$texts"
/usr/bin/python3 -m fontTools.subset "$source_font" --font-number=0 --text-file="$texts" \
  --layout-features='*' --name-IDs='*' --name-languages='*' --notdef-outline --output-file="$out" 2>/dev/null
echo "make_font: $out holds $(($(wc -m <"$texts") - 1)) characters, $(stat -c %s "$out") bytes"
