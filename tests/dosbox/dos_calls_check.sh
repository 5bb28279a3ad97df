#!/usr/bin/env bash
# The DOS call programs (tests/emu/dos/programs/) in DOSBox: each NAME.com must write exactly
# EXPECTED/NAME.txt to its standard output (redirected to a file, as "NAME > NAME.TXT") and end
# with 0, which is what the same programs must do under srnd --exec (tests/emu/dos/). So the bytes
# committed there are DOSBox's own answers.
# Usage: dos_calls_check.sh PROGRAMS EXPECTED
# Exit 77 (skipped) without dosbox.
set -euo pipefail

programs=$1
expected=$2
command -v dosbox >/dev/null || { echo "SKIPPED: dosbox is not installed (./build.sh installs it)"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/c"
names=()
for file in "$expected"/*.txt; do
    name=$(basename "$file" .txt)
    names+=("$name")
done
for com in "$programs"/*.com; do
    base=$(basename "$com" .com)
    [ ${#base} -le 8 ] && cp "$com" "$work/c/$(echo "$base" | tr a-z A-Z).COM"
done
batch=""
for name in "${names[@]}"; do
    upper=$(echo "$name" | tr a-z A-Z)
    batch+="$upper > $upper.TXT
IF ERRORLEVEL 1 GOTO ${upper}BAD
ECHO 0> $upper.COD
GOTO ${upper}END
:${upper}BAD
ECHO other> $upper.COD
:${upper}END
"
done
printf '%s' "$batch" >"$work/batch.txt"
bash "$(dirname "$0")/run_in_dosbox.sh" "$work/c" "$work/batch.txt" || exit 1

. "$(dirname "$0")/compare_run.sh"
failed=0
for name in "${names[@]}"; do
    upper=$(echo "$name" | tr a-z A-Z)
    compare_run "$name" "$work/c/$upper.TXT" "$expected/$name.txt" "$work/c/$upper.COD" 0 || failed=1
done
exit $failed
