#!/usr/bin/env bash
# Whole-process benchmarks of the demo run (not tests):
#   1. ten minutes of machine time in virtual time, recording both WAVs: wall time and the ratio
#      to real time;
#   2. host CPU per second of real-time playback with --audio=none.
# Usage: bench/whole_run.sh [build dir]   (default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${1:-build}/srnd"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/ten_minutes.txt" <<'SCRIPT'
1 key a
+1 key Up
600 key Esc
SCRIPT
start=$(date +%s.%N)
"$bin" --clock=virtual --console=text --audio=none --wav="$work/out.wav" --speakers-wav="$work/sp.wav" \
    --script="$work/ten_minutes.txt" -- -K -Fsamples/voice.raw >/dev/null
end=$(date +%s.%N)
wall=$(echo "$end - $start" | bc -l)
printf 'virtual time, 600 s of machine time with both WAVs: %.2f s wall, %.0fx real time\n' \
    "$wall" "$(echo "600 / $wall" | bc -l)"

seconds=10
printf '%s key Esc\n' "$seconds" >"$work/real.txt"
times=$( { /usr/bin/time -f '%U %S' "$bin" --clock=real --console=text --audio=none \
    --script="$work/real.txt" -- -K -Fsamples/voice.raw >/dev/null; } 2>&1 | tail -1)
read -r user sys <<<"$times"
printf 'real time, %d s of playback with --audio=none: %.3f s CPU (user %.2f, sys %.2f), %.1f%% of one core\n' \
    "$seconds" "$(echo "$user + $sys" | bc -l)" "$user" "$sys" "$(echo "($user + $sys) * 100 / $seconds" | bc -l)"
