# Sourced by the DOSBox checks: compares what one program left on drive C: with what it should.
# compare_run NAME OUTPUT EXPECTED CODE_FILE WANT_CODE
#   OUTPUT, EXPECTED: the file the program wrote and the bytes it should hold;
#   CODE_FILE: where the batch wrote the program's exit code; WANT_CODE: the code it should be.
# Prints a line for each check; status 1 if either fails.
compare_run() {
    local name=$1 out=$2 expected=$3 code_file=$4 want=$5 result=0 got
    if [ ! -f "$out" ]; then
        echo "FAIL: $name: no output file in DOSBox"
        result=1
    elif ! cmp -s "$expected" "$out"; then
        echo "FAIL: $name: DOSBox writes other bytes than $expected:"
        diff <(od -c "$expected") <(od -c "$out") | head -20 || true
        result=1
    else
        echo "ok: $name: the same $(wc -c <"$out") bytes"
    fi
    got=$(tr -d '\r\n ' <"$code_file" 2>/dev/null || echo none)
    if [ "$got" != "$want" ]; then
        echo "FAIL: $name: exit code $got in DOSBox, not $want"
        result=1
    else
        echo "ok: $name: exit code $got"
    fi
    return $result
}
