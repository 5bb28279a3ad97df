#!/usr/bin/env bash
# The memory --plot costs over a long run, in virtual time (not a test): the peak resident set of
# the whole process with --plot and without it, for -K (the keys, which set the levels only when
# pressed) and the joystick program (which sets both levels again each time it reads the stick),
# at each length given.
#   bench/plot_memory.sh [build dir] [hours ...]      (build/, 1 24 48)
# The picture itself is written as well (.svg); the series as text takes more memory at the end
# than the picture does, so it has a row of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$(realpath "${1:-build}")/srnd"
shift || true
hours=("$@")
[ ${#hours[@]} -gt 0 ] || hours=(1 24 48)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

peak_kb() {
    /usr/bin/time -f '%M' -o "$work/time" "$@" >/dev/null 2>&1 || true
    tail -1 "$work/time"
}
printf '%-9s %6s %14s %14s %14s\n' program hours "no plot (MB)" ".svg (MB)" ".txt (MB)"
for h in "${hours[@]}"; do
    end=$((h * 3600))
    printf '1 key Up\n%d key Esc\n' "$end" >"$work/keys.txt"
    # The stick plugged in and left at rest once the calibration has read it.
    printf '0.5 joy 400 300 1\n1.0 joy 400 300 0\n%d key Esc\n' "$end" >"$work/stick.txt"
    for program in keys stick; do
        if [ "$program" = keys ]; then args=(-K -Fsamples/voice.raw); else args=(-M5 -Fsamples/voice.raw); fi
        run=("$bin" --clock=virtual --console=text --audio=none --script="$work/$program.txt")
        none=$(peak_kb "${run[@]}" -- "${args[@]}")
        svg=$(peak_kb "${run[@]}" --plot="$work/p.svg" -- "${args[@]}")
        txt=$(peak_kb "${run[@]}" --plot="$work/p.txt" -- "${args[@]}")
        printf '%-9s %6s %14.1f %14.1f %14.1f\n' "$program" "$h" "$(echo "$none / 1024" | bc -l)" \
            "$(echo "$svg / 1024" | bc -l)" "$(echo "$txt / 1024" | bc -l)"
    done
done
