#!/usr/bin/env bash
# Makes docs/pictures/page.png again: the web page during the playback, as its browser test leaves
# it after the arrow keys (./build.sh web-test, with the picture asked for).
set -euo pipefail
cd "$(dirname "$0")/../.."
SRND_PAGE_SCREENSHOT="$PWD/docs/pictures/page.png" ./build.sh web-test
