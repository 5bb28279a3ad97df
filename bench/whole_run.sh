#!/usr/bin/env bash
# Whole-process benchmarks of the demo (not tests): one row per figure, each measured in this run.
#   virtual time: 600 s of machine time, -K -Fsamples/voice.raw, with and without the two WAVs,
#                 as machine seconds per wall second;
#   real time:    CPU seconds per wall second of playback (start-up left out) with --audio=none
#                 (keys, joystick), the same with
#                 the screen console on a pseudo-terminal of 120x40 (`script`, the meter beside
#                 the screen), the window under Xvfb (with the X server's share), and with SDL's
#                 dummy audio driver (--audio=auto);
#   start-up:     -H with a script that answers its pages, start to exit (hyperfine's median when
#                 it is installed), and the shared libraries
#                 the process loaded;
#   memory:       the peak resident set of the first row.
# Usage: bench/whole_run.sh [build dir] [seconds of real-time playback per row]   (build/, 20)
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$(realpath "${1:-build}")/srnd"
seconds="${2:-20}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Wall seconds of a command, best of three (the machine's other work only ever adds).
best_wall() {
    local best=""
    for _ in 1 2 3; do
        local start end t
        start=$(date +%s.%N)
        "$@" >/dev/null
        end=$(date +%s.%N)
        t=$(echo "$end - $start" | bc -l)
        if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
    done
    echo "$best"
}

cat >"$work/ten_minutes.txt" <<'SCRIPT'
1 key a
+1 key Up
600 key Esc
SCRIPT
virtual=("$bin" --clock=virtual --console=text --audio=none --script="$work/ten_minutes.txt")
program=(-- -K -Fsamples/voice.raw)

wall=$(best_wall "${virtual[@]}" --wav="$work/out.wav" --speakers-wav="$work/sp.wav" "${program[@]}")
printf '%-58s %7.3f s wall  %6.0fx\n' "600 s machine time, --wav and --speakers-wav" "$wall" "$(echo "600 / $wall" | bc -l)"
wall=$(best_wall "${virtual[@]}" "${program[@]}")
printf '%-58s %7.3f s wall  %6.0fx\n' "600 s machine time, no WAVs" "$wall" "$(echo "600 / $wall" | bc -l)"

# CPU share of one core in the steady state: the time on a CPU of all of srnd's threads (their
# schedstat in /proc, in nanoseconds) over `seconds` of playback from SETTLE seconds in, so that the
# start-up (libraries, the first screen, the calibration) is left out. (The shell's own `time` of
# the whole run put the start-up's 20-30 ms of CPU into a 20 s row, 0.1-0.15% that playback does
# not cost.)
SETTLE=2
task_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ns += $1} END {print ns + 0}'; }
now_ns() { date +%s%N; }
share_of_pid() {
    local pid=$1 before after t0 t1
    sleep "$SETTLE"
    before=$(task_ns "$pid")
    t0=$(now_ns)
    sleep "$seconds"
    after=$(task_ns "$pid")
    t1=$(now_ns)
    echo "($after - $before) * 100 / ($t1 - $t0)" | bc -l
}
cpu_share() {
    "$@" >/dev/null 2>&1 &
    local pid=$! share
    share=$(share_of_pid "$pid")
    wait "$pid" || true
    echo "$share"
}
run_for=$((SETTLE + seconds + 1))
printf '%s key Esc\n' "$run_for" >"$work/real_keys.txt"
{
    echo "0.5 joy 400 300 1"
    echo "1.0 joy 400 300 0"
    for i in $(seq 2 2 "$run_for"); do echo "$i joy $((i * 7 % 300)) 148"; done
    echo "$run_for key Esc"
} >"$work/real_joy.txt"
real=("$bin" --clock=real --console=text)
keys=$(cpu_share "${real[@]}" --audio=none --script="$work/real_keys.txt" "${program[@]}")
joy=$(cpu_share "${real[@]}" --audio=none --script="$work/real_joy.txt" -- -M5 -Fsamples/voice.raw)
printf '%-58s %6.2f%% / %.2f%% of one core\n' "real time, --audio=none, -K / joystick" "$keys" "$joy"
# The screen console draws on a terminal: `script` (bsdutils) runs it on a pseudo-terminal, whose
# output it copies to /dev/null; the script tells srnd's pid, which is sampled as above.
cat >"$work/on_terminal.sh" <<'TERMINAL'
#!/usr/bin/env bash
echo $$ >"$1"
shift
stty cols 120 rows 40
export TERM=xterm-256color
exec "$@" 2>/dev/null
TERMINAL
screen_share() {
    rm -f "$work/screen_pid"
    script -qfec "$(printf '%q ' bash "$work/on_terminal.sh" "$work/screen_pid" "$@")" /dev/null \
        </dev/null >/dev/null 2>&1 &
    local wrapper=$! share
    for _ in $(seq 100); do [ -s "$work/screen_pid" ] && break; sleep 0.02; done
    share=$(share_of_pid "$(cat "$work/screen_pid")")
    wait "$wrapper" || true
    echo "$share"
}
if command -v script >/dev/null; then
    screen=("$bin" --clock=real --console=screen --audio=none)
    keys=$(screen_share "${screen[@]}" --script="$work/real_keys.txt" "${program[@]}")
    joy=$(screen_share "${screen[@]}" --script="$work/real_joy.txt" -- -M5 -Fsamples/voice.raw)
    printf '%-58s %6.2f%% / %.2f%% of one core\n' "real time, screen console 120x40, --audio=none, -K / joy" "$keys" "$joy"
fi
# The window under an X server of its own (Xvfb picks a free display: -displayfd); srnd's time, and
# the X server's for what srnd sends it (from its /proc stat, in clock ticks).
if command -v Xvfb >/dev/null; then
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
    server_ticks() { awk '{print $14 + $15}' "/proc/$xvfb/stat"; }
    window_share() {
        local before after share
        before=$(server_ticks)
        share=$(DISPLAY=":$(cat "$work/display")" cpu_share "$@")
        after=$(server_ticks)
        # (The X server's share is over the whole run, its start-up included: ticks are coarse.)
        printf '%.2f%% (Xvfb %.2f%%)' "$share" "$(echo "($after - $before) * 100 / $(getconf CLK_TCK) / $run_for" | bc -l)"
    }
    window=("$bin" --clock=real --console=window --audio=none)
    keys=$(window_share "${window[@]}" --script="$work/real_keys.txt" "${program[@]}")
    joy=$(window_share "${window[@]}" --script="$work/real_joy.txt" -- -M5 -Fsamples/voice.raw)
    printf '%-58s %s / %s of one core\n' "real time, the window (Xvfb, 2x), --audio=none, -K / joy" "$keys" "$joy"
    kill "$xvfb"
    wait "$xvfb" 2>/dev/null || true
fi
export SDL_AUDIODRIVER=dummy
keys=$(cpu_share "${real[@]}" --audio=auto --script="$work/real_keys.txt" "${program[@]}")
joy=$(cpu_share "${real[@]}" --audio=auto --script="$work/real_joy.txt" -- -M5 -Fsamples/voice.raw)
unset SDL_AUDIODRIVER
printf '%-58s %6.2f%% / %.2f%% of one core\n' "real time, SDL dummy audio (--audio=auto), -K / joystick" "$keys" "$joy"

printf '1 key Enter\n2 key a\n3 key Esc\n' >"$work/pages.txt"
help=("$bin" --clock=virtual --console=text --script="$work/pages.txt" -- -H)
# A few milliseconds: timed by hyperfine, without a shell, over many runs (two `date` processes
# around one run cost more than the run itself); by the best of three without it.
if command -v hyperfine >/dev/null; then
    wall=$(hyperfine -N --warmup 10 --runs 200 --export-json "$work/help.json" "$(printf '%q ' "${help[@]}")" \
        >/dev/null 2>&1 && python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' \
        "$work/help.json")
else
    wall=$(best_wall "${help[@]}")
fi
libs=$(LD_DEBUG=libs "${help[@]}" 2>&1 >/dev/null | grep -c 'calling init:' || true)
printf '%-58s %7.2f ms, %d shared libraries loaded\n' "-H start to exit (median)" "$(echo "$wall * 1000" | bc -l)" "$libs"

rss=$( { /usr/bin/time -f '%M' "${virtual[@]}" --wav="$work/out.wav" --speakers-wav="$work/sp.wav" \
    "${program[@]}" >/dev/null; } 2>&1 | tail -1)
printf '%-58s %7.1f MB\n' "peak RSS (the first row)" "$(echo "$rss / 1024" | bc -l)"
