#!/usr/bin/env bash
# Builds the web page: web/build_page.sh NATIVE_BUILD OUT. NATIVE_BUILD is a native build folder
# with srnd and make_head_table built (./build.sh web makes build/); OUT gets the static page:
# index.html, the module (srnd.wasm and its loader srnd.js), the page's scripts, the samples and
# the head-related responses.
set -euo pipefail
native=$(realpath "$1")
out=$2
web=$(cd "$(dirname "$0")" && pwd)
tree=$(dirname "$web")
# Debian's emscripten runs its optimiser with node and Debian's own node modules (acorn).
export NODE_PATH=/usr/share/nodejs
objects="$native/web-obj"
emcmake cmake -S "$web" -B "$objects" -DCMAKE_BUILD_TYPE=Release -DNATIVE_BUILD="$native" >/dev/null
cmake --build "$objects" -j"$(nproc)"
rm -rf "$out.partial"
mkdir -p "$out.partial/samples"
cp "$objects/srnd.js" "$objects/srnd.wasm" "$web"/page/*.html "$web"/page/*.js "$out.partial/"
cp "$tree"/samples/*.raw "$out.partial/samples/"
"$native/make_head_table" "$out.partial/head_responses.bin"
rm -rf "$out"
mv "$out.partial" "$out"
