#!/usr/bin/env bash
# SRND.COM on DOSBox (no sound card, no driver) against the host build on the same machine: each
# run in the table below must write the host build's exact console bytes and end with its exit code
# (as IF ERRORLEVEL sees it). KEYFEED.COM answers the page prompts. SEAMCHK.COM, the seam's own
# check on the 16-bit seam, must write tests/support/seam_check.expected and end with 7.
# Usage: dosbox_check.sh HOST_SRND SRND.COM KEYFEED.COM SEAMCHK.COM seam_check.expected
# Exit 77 (skipped) without dosbox or without SRND.COM.
set -euo pipefail

host_srnd=$1
srnd_com=$2
keyfeed_com=$3
seamchk_com=$4
seam_expected=$5

skip() {
    echo "SKIPPED: $1"
    exit 77
}
command -v dosbox >/dev/null || skip "dosbox is not installed (./build.sh test installs it)"
[ -f "$srnd_com" ] || skip "no SRND.COM (the compiler cannot build 16-bit code)"

# name (the output file's), exit code, the program's arguments
runs=(
    "K|255|-K"                                   # the driver message and the setup failure
    "H|0|-H"                                     # the pages and the usage
    "NONE|255|"                                  # no arguments: the pages and the usage, then 255
    "OPTS|255|-M3 /r22050 -x -Fvoice.raw -M9 -R" # every option's line, then the setup failure
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/c"
cp "$srnd_com" "$work/c/SRND.COM"
cp "$keyfeed_com" "$work/c/KEYFEED.COM"
cp "$seamchk_com" "$work/c/SEAMCHK.COM"
# Its output is a DOS text: CR LF line ends.
sed 's/$/\r/' "$seam_expected" >"$work/SEAM.expected"
echo 7 >"$work/SEAM.code"

# What the host build writes: its exact console bytes, on a machine without card and driver, a key
# for each page prompt.
host=(--console=cp437 --clock=virtual --card=none --driver=none)
printf '1 key Enter\n2 key Enter\n3 key Enter\n' >"$work/keys.txt"
# DOSBox without sound devices. An exit code is exactly N when ERRORLEVEL N holds and N+1 does not.
batch="SEAMCHK > SEAM.TXT
IF ERRORLEVEL 8 GOTO SEAMBAD
IF ERRORLEVEL 7 GOTO SEAMOK
:SEAMBAD
ECHO other> SEAM.COD
GOTO SEAMEND
:SEAMOK
ECHO 7> SEAM.COD
:SEAMEND
KEYFEED
"
names=(SEAM)
for run in "${runs[@]}"; do
    IFS='|' read -r name code args <<<"$run"
    names+=("$name")
    # shellcheck disable=SC2086  # the arguments are words
    "$host_srnd" "${host[@]}" --script="$work/keys.txt" $args >"$work/$name.expected" && status=0 || status=$?
    echo "$status" >"$work/$name.code"
    [ "$status" -eq "$code" ] || { echo "FAIL: the host build's $name run ended with $status, not $code"; exit 1; }
    above=""
    [ "$code" -lt 255 ] && above="IF ERRORLEVEL $((code + 1)) GOTO ${name}BAD"
    batch+="SRND $args > $name.TXT
$above
IF NOT ERRORLEVEL $code GOTO ${name}BAD
ECHO $code> $name.COD
GOTO ${name}END
:${name}BAD
ECHO other> $name.COD
:${name}END
"
done

printf '%s' "$batch" >"$work/batch.txt"
bash "$(dirname "$0")/run_in_dosbox.sh" "$work/c" "$work/batch.txt" || exit 1

. "$(dirname "$0")/compare_run.sh"
failed=0
for name in "${names[@]}"; do
    compare_run "$name" "$work/c/$name.TXT" "$work/$name.expected" "$work/c/$name.COD" \
        "$(cat "$work/$name.code")" || failed=1
done
for line in "Cannot find TXSOUND.SYS" "Unable to setup the sound routines!"; do
    grep -q "$line" "$work/c/K.TXT" 2>/dev/null || { echo "FAIL: K: no \"$line\""; failed=1; }
done
exit $failed
