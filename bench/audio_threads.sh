#!/usr/bin/env bash
# Where a real-time run with SDL's dummy audio driver spends its CPU, thread by thread (not a test):
# for each of --listen=card, speakers and headphones, `runs` runs of -K -Fsamples/voice.raw,
# sampled `seconds` in (start-up included, the exit not): each thread's time on a CPU (the
# scheduler's own count, to the nanosecond) and how often it went to sleep, so the cost of one wake
# of each thread can be read off; then the same with --audio=none.
# Usage: bench/audio_threads.sh [build dir] [seconds] [runs]   (build/, 10, 3)
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$(realpath "${1:-build}")/srnd"
seconds="${2:-10}"
runs="${3:-3}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%s key Esc\n' "$((seconds + 2))" >"$work/keys.txt"

# One run: per thread, ms on a CPU, sleeps, and microseconds per sleep, at `seconds` in.
sample() {
    "$@" >/dev/null 2>&1 &
    local pid=$! total=0 line=""
    sleep "$seconds"
    for task in /proc/$pid/task/*; do
        local name run wait slices switches
        name=$(cat "$task/comm")
        read -r run wait slices <"$task/schedstat"
        switches=$(awk '/^voluntary_ctxt_switches/ {print $2}' "$task/status")
        total=$((total + run))
        line+=$(printf '  %s %.1f ms / %d wakes = %.0f us' "$name" "$(echo "$run / 1000000" | bc -l)" \
            "$switches" "$(echo "$run / 1000 / ($switches + 1)" | bc -l)")
    done
    wait "$pid" || true
    printf '%6.2f%% of one core:%s\n' "$(echo "$total / 10000000 / $seconds" | bc -l)" "$line"
}

for listen in card speakers headphones; do
    for _ in $(seq "$runs"); do
        printf '%-11s' "$listen"
        SDL_AUDIODRIVER=dummy sample "$bin" --clock=real --console=text --audio=auto --listen="$listen" \
            --script="$work/keys.txt" -- -K -Fsamples/voice.raw
    done
done
for _ in $(seq "$runs"); do
    printf '%-11s' "no audio"
    sample "$bin" --clock=real --console=text --audio=none --script="$work/keys.txt" -- -K -Fsamples/voice.raw
done
