#!/usr/bin/env bash
# Makes docs/pictures/voice_run.svg, the README's picture: the shipped voice sample moved
# front-left -> centre -> rear -> right by the keys of voice_run.script. Virtual time, so the
# picture comes out the same on every machine (and in a fraction of a second).
#   docs/pictures/make_voice_run.sh [OUTPUT]    OUTPUT: .svg (default), .png or .txt
# SRND=BINARY makes it with that srnd instead of building build/srnd first (the test that the
# committed picture is what this script makes does so).
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${1:-docs/pictures/voice_run.svg}
srnd=${SRND:-}
if [ -z "$srnd" ]; then
    ./build.sh >/dev/null
    srnd=build/srnd
fi
"$srnd" --clock=virtual --console=text --audio=none --decoder=active \
    --script=docs/pictures/voice_run.script --plot="$out" -- -K -Fsamples/voice.raw >/dev/null
echo "$out"
