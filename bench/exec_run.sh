#!/usr/bin/env bash
# Whole-process benchmark of --exec (not a test): ten minutes of machine time in virtual time, the
# same script and options, by the host build and by SRND.COM on the machine's processor core;
# wall times and their ratio.
# Usage: bench/exec_run.sh [build dir] [SRND.COM]   (default build/ and build/SRND.COM)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
bin="$build/srnd"
com="${2:-$build/SRND.COM}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/ten_minutes.txt" <<'SCRIPT'
1 key a
+1 key Up
600 key Esc
SCRIPT
wall() {
    local start end
    start=$(date +%s.%N)
    "$bin" "$@" --clock=virtual --console=text --audio=none --wav="$work/out.wav" \
        --script="$work/ten_minutes.txt" -- -K -Fsamples/voice.raw >/dev/null
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}
host=$(wall)
exec_default=$(wall --exec="$com")
exec_500=$(wall --exec="$com" --instruction-ns=500)
printf '600 s of machine time: host build %.2f s wall\n' "$host"
printf '  --exec=SRND.COM (its default cost an instruction): %.2f s wall, %.1fx the host build\n' "$exec_default" \
    "$(echo "$exec_default / $host" | bc -l)"
printf '  --exec=SRND.COM --instruction-ns=500: %.2f s wall, %.1fx the host build\n' \
    "$exec_500" "$(echo "$exec_500 / $host" | bc -l)"
