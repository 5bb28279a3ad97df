#!/usr/bin/env bash
# The tree's own C++ (not the tests) against .clang-tidy, with the compile commands of a build folder
# (the 16-bit build's left out: clang has no target for it). Prints each warning once and how to see
# them again; status 1 when there is any.
#   tests/style/tidy_check.sh [BUILD_DIR]      (build-check)
set -u
cd "$(dirname "$0")/../.."
build="${1:-build-check}"
for tool in clang-tidy run-clang-tidy python3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed (apt-get install clang-tidy)"
        exit 77
    fi
done
if [ ! -f "$build/compile_commands.json" ]; then
    echo "no $build/compile_commands.json: configure the build with cmake first"
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$build/compile_commands.json" "$work/compile_commands.json" "$PWD" <<'PY'
import json, sys
commands, out, root = sys.argv[1], sys.argv[2], sys.argv[3] + "/"
own = ("app/", "card/", "driver/", "emu/", "host/", "lazy/", "pc/", "render/", "stream/", "tools/")
kept = [e for e in json.load(open(commands))
        if e["file"].startswith(root) and e["file"][len(root):].startswith(own)
        and "-m16" not in e.get("command", " ".join(e.get("arguments", [])))]
json.dump(kept, open(out, "w"))
PY
# gcc's own warning options are unknown to clang; the sanitizers' and the rest are the build's.
run-clang-tidy -p "$work" -quiet -j"$(nproc)" -extra-arg=-Wno-unknown-warning-option >"$work/out" 2>&1
mapfile -t found < <(sed 's/\x1b\[[0-9;]*m//g' "$work/out" | grep -E '^/[^ ]+:[0-9]+:[0-9]+: (warning|error):' |
    sed "s|^$PWD/||" | sort -u)
if [ ${#found[@]} -gt 0 ]; then
    echo "${#found[@]} places against .clang-tidy:"
    printf '  %s\n' "${found[@]}"
    echo "see them with: run-clang-tidy -p $build FILE"
    exit 1
fi
echo "the tree's C++ is clean against .clang-tidy"
