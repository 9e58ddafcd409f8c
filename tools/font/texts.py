#!/usr/bin/env python3
"""Prints every character the game can draw, once each: printable ASCII, every character of
the text and data files under assets/ (language files, scenes, templates, data), and every
character of the string literals in the game's C++ sources (such as the publisher's labels).
Run from the repository root. The build cuts the game's font down to these (tools/font/make_font.sh)
and tests/cli/font_coverage.sh checks that it holds them all."""
import os
import re
import sys

SOURCE_FOLDERS = ["engine", "state", "panels", "level", "objects", "frontend", "publisher", "util", "editor", "app"]
STRING_LITERAL = re.compile(r'u8"(?:[^"\\\n]|\\.)*"|"(?:[^"\\\n]|\\.)*"')
# Drawn where a text has a byte that is no UTF-8, and where a Latin-only font lacks a glyph.
ALWAYS = "\ufffd?"


def asset_texts(root):
    for folder, subfolders, names in os.walk(os.path.join(root, "assets")):
        if "fonts" in subfolders:
            subfolders.remove("fonts")  # the font's licence is not drawn
        for name in sorted(names):
            if name.endswith((".json", ".txt")):
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    yield f.read()


def code_texts(root):
    for top in SOURCE_FOLDERS:
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if name.endswith((".cpp", ".h")):
                    with open(os.path.join(folder, name), encoding="utf-8") as f:
                        for line in f:
                            code = line.split("//", 1)[0] if '"' not in line else line
                            for literal in STRING_LITERAL.findall(code):
                                yield literal


def characters(root):
    chars = set(chr(c) for c in range(0x20, 0x7F)) | set(ALWAYS)
    for text in list(asset_texts(root)) + list(code_texts(root)):
        chars.update(c for c in text if c.isprintable() and ord(c) >= 0x20)
    return "".join(sorted(chars))


if __name__ == "__main__":
    sys.stdout.write(characters(sys.argv[1] if len(sys.argv) > 1 else "."))
    sys.stdout.write("\n")
