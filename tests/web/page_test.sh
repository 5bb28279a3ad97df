#!/usr/bin/env bash
# The web page's browser tests (web/tests/): builds the page from this build's native tools with
# Debian's emscripten, then drives it in Debian's chromium through puppeteer-core (from npm, into
# web/node_modules). Skipped (77) with the reason when emscripten, chromium or node is not there
# (./build.sh test installs them).
#   tests/web/page_test.sh BUILD_DIR [SOURCE_DIR]
set -euo pipefail
build=$(realpath "$1")
tree=$(realpath "${2:-$(dirname "$0")/../..}")
skip() {
    echo "web page tests skipped: $1 (./build.sh test or ./build.sh web-test installs it)"
    exit 77
}
command -v emcc >/dev/null || skip "emscripten (emcc) is not installed"
command -v node >/dev/null || skip "node is not installed"
command -v npm >/dev/null || skip "npm is not installed"
chromium=${SRND_CHROMIUM:-$(command -v chromium || true)}
[ -n "$chromium" ] || skip "chromium is not installed"
[ -x "$build/make_head_table" ] || { echo "$build/make_head_table is missing: build the tree first"; exit 1; }

# puppeteer-core as the lock file has it (no browser download: it has none).
if [ ! -d "$tree/web/node_modules/puppeteer-core" ] || [ "$tree/web/package-lock.json" -nt "$tree/web/node_modules" ]; then
    npm ci --prefix "$tree/web" --no-audit --no-fund --loglevel=error
fi
page="$build/web-page"
"$tree/web/build_page.sh" "$build" "$page"
cd "$tree/web"
SRND_PAGE="$page" SRND_BINARY="$build/srnd" SRND_SOURCE_DIR="$tree" SRND_CHROMIUM="$chromium" \
    node --test tests/
