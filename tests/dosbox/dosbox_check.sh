#!/usr/bin/env bash
# SRND.COM on DOSBox (no sound card, no driver) against the host build on the same machine:
#   SRND -K   the same bytes, the driver message and the setup failure, exit code 255
#   SRND -H   the same bytes: the pages and the usage, each page prompt answered by KEYFEED.COM
#   SEAMCHK   the 16-bit seam itself on the processor: the lines of seam_check.expected, exit code 7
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
command -v dosbox >/dev/null || skip "dosbox is not installed (./build.sh installs it)"
[ -f "$srnd_com" ] || skip "no SRND.COM (the compiler cannot build 16-bit code)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/c"
cp "$srnd_com" "$work/c/SRND.COM"
cp "$keyfeed_com" "$work/c/KEYFEED.COM"
cp "$seamchk_com" "$work/c/SEAMCHK.COM"
# Its output is a DOS text: CR LF line ends.
sed 's/$/\r/' "$seam_expected" >"$work/seam_expected.txt"

# What the host build writes: its exact console bytes, on a machine without card and driver.
host=(--console=cp437 --clock=virtual --card=none --driver=none)
set +e
"$host_srnd" "${host[@]}" -K >"$work/host_k.txt"
host_k_status=$?
printf '1 key Enter\n2 key Enter\n3 key Enter\n' >"$work/keys.txt"
"$host_srnd" "${host[@]}" --script="$work/keys.txt" -H >"$work/host_h.txt"
host_h_status=$?
set -e
[ "$host_k_status" -eq 255 ] || { echo "FAIL: the host build's -K ended with $host_k_status, not 255"; exit 1; }
[ "$host_h_status" -eq 0 ] || { echo "FAIL: the host build's -H ended with $host_h_status, not 0"; exit 1; }

# DOSBox without sound devices; the batch records each exit code as IF ERRORLEVEL sees it. -K runs
# before KEYFEED is resident, so no key reaches it.
cat >"$work/dosbox.conf" <<EOF
[sdl]
output=surface
[cpu]
cycles=max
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
mount c $work/c
c:
SEAMCHK > S.TXT
IF ERRORLEVEL 8 GOTO SBAD
IF ERRORLEVEL 7 GOTO S7
:SBAD
ECHO other> SCODE.TXT
GOTO K
:S7
ECHO 7> SCODE.TXT
:K
SRND -K > K.TXT
IF ERRORLEVEL 255 GOTO K255
ECHO other> KCODE.TXT
GOTO H
:K255
ECHO 255> KCODE.TXT
:H
KEYFEED
SRND -H > H.TXT
IF ERRORLEVEL 1 GOTO HBAD
ECHO 0> HCODE.TXT
GOTO END
:HBAD
ECHO other> HCODE.TXT
:END
exit
EOF
set +e
HOME="$work" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 dosbox -conf "$work/dosbox.conf" \
    >"$work/dosbox.log" 2>&1
dosbox_status=$?
set -e
if [ "$dosbox_status" -ne 0 ]; then
    echo "FAIL: dosbox ended with $dosbox_status (124: it did not finish within 60 s)"
    tail -20 "$work/dosbox.log"
    exit 1
fi

failed=0
check_same() {  # what, host file, DOSBox file
    if [ ! -f "$3" ]; then
        echo "FAIL: $1: no output file in DOSBox"
        failed=1
    elif ! cmp -s "$2" "$3"; then
        echo "FAIL: $1: the bytes in DOSBox differ from what was expected:"
        cmp "$2" "$3" || true
        diff <(od -c "$2") <(od -c "$3") | head -20 || true
        failed=1
    else
        echo "ok: $1: the same $(wc -c <"$3") bytes"
    fi
}
check_code() {  # what, expected, DOSBox file
    local got
    got=$(tr -d '\r\n ' <"$3" 2>/dev/null || echo none)
    if [ "$got" != "$2" ]; then
        echo "FAIL: $1: exit code $got, not $2"
        failed=1
    else
        echo "ok: $1: exit code $2"
    fi
}
check_same "SEAMCHK" "$work/seam_expected.txt" "$work/c/S.TXT"
check_code "SEAMCHK" 7 "$work/c/SCODE.TXT"
check_same "SRND -K" "$work/host_k.txt" "$work/c/K.TXT"
check_code "SRND -K" 255 "$work/c/KCODE.TXT"
check_same "SRND -H" "$work/host_h.txt" "$work/c/H.TXT"
check_code "SRND -H" 0 "$work/c/HCODE.TXT"
grep -q "Cannot find TXSOUND.SYS" "$work/c/K.TXT" 2>/dev/null || { echo "FAIL: -K: no driver message"; failed=1; }
grep -q "Unable to setup the sound routines!" "$work/c/K.TXT" 2>/dev/null || { echo "FAIL: -K: no setup failure"; failed=1; }
exit $failed
