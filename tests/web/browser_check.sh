#!/usr/bin/env bash
# The browser check (ctest "web_browser"): builds the page with scripts/web, then plays it in
# Debian's headless Chromium through puppeteer-core (tests/web/check.mjs). Exits 77, which
# ctest reports as skipped, on a machine without emscripten, Chromium or npm.
set -euo pipefail
cd "$(dirname "$0")/../.."

for tool in emcc chromium node npm; do
  if ! command -v "$tool" >/dev/null; then
    echo "browser check skipped: no $tool on this machine (scripts/bootstrap --web installs it)"
    exit 77
  fi
done

bash scripts/web

# puppeteer-core (it downloads no browser) in a cache folder keyed by tests/web/package.json.
cache=${ZEPHLUME_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zephlume-web}
modules="$cache/npm-$(sha256sum tests/web/package.json | cut -c1-16)"
if [ ! -d "$modules/node_modules/puppeteer-core" ]; then
  rm -rf "$modules.partial"
  mkdir -p "$modules.partial"
  cp tests/web/package.json "$modules.partial/"
  PUPPETEER_SKIP_DOWNLOAD=1 npm install --prefix "$modules.partial" --no-audit --no-fund --loglevel=error
  rm -rf "$modules"
  mv "$modules.partial" "$modules"
fi

ZEPHLUME_NODE_MODULES="$modules/node_modules" node tests/web/check.mjs build-web
