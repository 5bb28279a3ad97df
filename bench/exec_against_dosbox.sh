#!/usr/bin/env bash
# CPU benchmark of --exec in real time (not a test), user and system seconds of the process:
#   REFPACE.COM (bench/refill_pace.s): the block refill's kind of work paced by the tick count for
#               20 s, run by DOSBox (cycles=auto, its default, with SDL's dummy drivers and no
#               sound devices) and by srnd --exec; each less the same emulator's start and end
#               with a program that ends at once;
#   SRND.COM    -K -Fsamples/voice.raw for 20 s by srnd --exec, against the built-in demo.
# DOSBox cannot play SRND.COM (it has no Tonalux card), hence the program of its own.
# Usage: bench/exec_against_dosbox.sh [build dir]   (build/; needs dosbox, as and ld)
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:-build}")"
bin="$build/srnd"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/c"
as --32 bench/refill_pace.s -o "$work/refpace.o"
ld -m elf_i386 -Ttext=0x100 -e _start --oformat binary "$work/refpace.o" -o "$work/c/REFPACE.COM"
printf '\xb8\x00\x4c\xcd\x21' >"$work/c/QUIT.COM" # mov ax,4C00h; int 21h

# CPU seconds (user + system) of a command, from the shell's own accounting of the child.
cpu_seconds() {
    local times user sys TIMEFORMAT='%3U %3S'
    times=$( { time "$@" >/dev/null 2>&1; } 2>&1 | tail -1)
    read -r user sys <<<"$times"
    echo "$user + $sys" | bc -l
}

dosbox_run() {
    echo "$1" >"$work/batch.txt"
    DOSBOX_CYCLES=auto bash tests/dosbox/run_in_dosbox.sh "$work/c" "$work/batch.txt"
}

exec_run() {
    "$bin" --exec="$work/c/$1" --clock=real --console=text --audio=none
}

if command -v dosbox >/dev/null; then
    dosbox_quit=$(cpu_seconds dosbox_run QUIT)
    dosbox_pace=$(cpu_seconds dosbox_run REFPACE)
    printf '%-52s %6.2f s CPU (start and end %.2f s)\n' "REFPACE.COM, 20 s, DOSBox cycles=auto" \
        "$(echo "$dosbox_pace - $dosbox_quit" | bc -l)" "$dosbox_quit"
else
    echo "REFPACE.COM under DOSBox: skipped, dosbox is not installed"
fi
exec_quit=$(cpu_seconds exec_run QUIT.COM)
exec_pace=$(cpu_seconds exec_run REFPACE.COM)
printf '%-52s %6.2f s CPU (start and end %.2f s)\n' "REFPACE.COM, 20 s, srnd --exec" \
    "$(echo "$exec_pace - $exec_quit" | bc -l)" "$exec_quit"

printf '20 key Esc\n' >"$work/keys.txt"
demo=("$bin" --clock=real --console=text --audio=none --script="$work/keys.txt")
host=$(cpu_seconds "${demo[@]}" -- -K -Fsamples/voice.raw)
exec=$(cpu_seconds "${demo[@]}" --exec="$build/SRND.COM" -- -K -Fsamples/voice.raw)
printf '%-52s %6.2f s CPU\n' "the demo -K, 20 s, built in" "$host"
printf '%-52s %6.2f s CPU\n' "the demo -K, 20 s, SRND.COM by --exec" "$exec"
