#!/usr/bin/env bash
# The web page's size as served compressed (gzip -9, what a server's compression gives at most)
# and its time to the first drawn screen in headless chromium on this machine.
#   bench/page_start.sh [PAGE_FOLDER] [RUNS]     (build-web/ by default: ./build.sh web)
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-build-web}
total=0
for f in $(cd "$folder" && find . -type f | sort); do
    raw=$(stat -c %s "$folder/$f")
    packed=$(gzip -9 -c "$folder/$f" | wc -c)
    total=$((total + packed))
    printf '%-24s %9d bytes, %8d compressed\n' "${f#./}" "$raw" "$packed"
done
printf '%-24s %29d compressed\n' "all" "$total"
node web/tests/first_draw.mjs "$folder" "${2:-10}"
