#!/usr/bin/env bash
# Every C++ file of the tree as .clang-format has it. Prints the files that differ and how to mend them.
set -u
cd "$(dirname "$0")/../.."
if ! command -v clang-format >/dev/null 2>&1; then
    echo "skipped: clang-format is not installed (apt-get install clang-format)"
    exit 77
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c' '*.cc')
else
    mapfile -t files < <(find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
# One clang-format a file, as many at once as there are cores; each prints its file's name if it differs.
mapfile -t differ < <(printf '%s\0' "${files[@]}" | xargs -0 -P"$(nproc)" -I{} \
    sh -c '[ ! -f "$1" ] || clang-format --dry-run -Werror "$1" >/dev/null 2>&1 || echo "$1"' _ {} | sort)
if [ ${#differ[@]} -gt 0 ]; then
    echo "${#differ[@]} of ${#files[@]} files differ from .clang-format:"
    printf '  %s\n' "${differ[@]}"
    echo "mend with: clang-format -i ${differ[*]}"
    exit 1
fi
echo "all ${#files[@]} files as .clang-format has them"
