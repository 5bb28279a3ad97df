#!/usr/bin/env bash
# Runs the DOS commands of BATCH in DOSBox, with FOLDER as drive C: (and the current drive), no sound
# devices and no window, and ends when they have run. Exit 0, or DOSBox's status (124: it did not
# finish within 60 s) with the end of its log. DOSBOX_CYCLES sets its cycles (max: as fast as it
# can; a benchmark takes auto, DOSBox's default).
# Usage: run_in_dosbox.sh FOLDER BATCH
set -euo pipefail

folder=$1
batch=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/dosbox.conf" <<EOF2
[sdl]
output=surface
[cpu]
cycles=${DOSBOX_CYCLES:-max}
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
[autoexec]
mount c $folder
c:
$(cat "$batch")
exit
EOF2
set +e
HOME="$work" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 dosbox -conf "$work/dosbox.conf" \
    >"$work/dosbox.log" 2>&1
status=$?
set -e
if [ "$status" -ne 0 ]; then
    echo "FAIL: dosbox ended with $status (124: it did not finish within 60 s)"
    tail -20 "$work/dosbox.log"
fi
exit $status
