#!/usr/bin/env bash
# Checks that every file and folder the README and docs/ name in backticks exists: paths
# from the repository root ("engine/replay.h", "scripts/play --scene demo"), names in a
# folder's section of the README ("### engine/" then "runtime.*"), asset names
# ("scenes/build.json", "lang/cn") and build outputs ("build/zephlume", found next to the
# built game). Names with a "*" or "{a,b}" must match at least one file. The "Adding ..."
# sections name the files their example level and mechanic would make (level 19, a
# spring): those are not looked for.
# Usage: doc_paths.sh <path-to-zephlume-binary>
set -euo pipefail
game="$(realpath "$1")"
cd "$(dirname "$0")/../.."
exec python3 - "$(dirname "$game")" README.md docs/*.md <<'PY'
import glob, os, re, sys

build, docs = sys.argv[1], sys.argv[2:]
EXT = r"\.(h|cpp|json|sh|txt|md|java|wav|png|ttc|ttf|\*|\{[^}]*\})$"

def expand(name):
    m = re.search(r"\{([^}]*)\}", name)
    if not m:
        return [name]
    return [x for part in m.group(1).split(",") for x in expand(name[:m.start()] + part + name[m.end():])]

def exists(path):
    return any(glob.glob(p) if "*" in p else os.path.exists(p) for p in expand(path))

def candidates(name, section):
    if name.startswith("build/"):
        return [os.path.join(build, name[len("build/"):])]
    out = [name]
    if section:
        out.append(os.path.join(section, name))
    out += [os.path.join("assets", name), os.path.join("assets", name + ".*"), os.path.join("tests", name)]
    return out

problems, checked = [], 0
for doc in docs:
    section = None
    in_code = False
    examples = False
    for n, line in enumerate(open(doc, encoding="utf-8"), 1):
        if line.startswith("```"):
            in_code = not in_code
            continue
        if in_code:
            continue
        if line.startswith("## "):
            examples = line.startswith("## Adding")
        heading = re.match(r"#+ +`?([\w./-]+/)`?\s*$", line)
        if heading:
            section = heading.group(1)
            continue
        if line.startswith("#"):
            section = None
        for token in re.findall(r"`([^`]+)`", line):
            word = token.split()[0]
            if word.startswith(("/", "-", "$")) or word in ("grep",) or "=" in word or "@" in word:
                continue
            if not ("/" in word or re.search(EXT, word)) or re.fullmatch(r"\.\w+", word):
                continue
            if examples and re.search(r"level19|[Ss]pring", word):
                continue
            checked += 1
            if not any(exists(c) for c in candidates(word, section)):
                problems.append(f"{doc}:{n}: `{word}` names nothing that exists")

for p in problems:
    print(p)
print(f"{checked} paths named, {len(problems)} missing")
sys.exit(1 if problems else 0)
PY
