#!/usr/bin/env bash
# Makes docs/pictures/window.png, the README's picture of the window: the screen and the meter
# while the shipped voice plays behind and to the left (window.script's keys). Virtual time and no
# window needed: the picture is painted by the window's own code, the same on every machine.
# The headphones' sound goes to /dev/null, so that the meter says what would be heard.
#   docs/pictures/make_window.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
./build.sh >/dev/null
build/srnd --clock=virtual --console=text --audio=none --listen-wav=/dev/null \
    --script=docs/pictures/window.script -- -K -Fsamples/voice.raw >/dev/null
echo docs/pictures/window.png
