#!/usr/bin/env bash
# Builds srnd, installing the Debian packages it needs first.
#   ./build.sh          release build of the demo in build/ (build/srnd, build/SRND.COM, the tools)
#   ./build.sh test     the tests' packages too, AddressSanitizer + UBSan build in build-check/,
#                       then every test
#   ./build.sh web      the web page in build-web/ (emscripten), a static folder to serve
#   ./build.sh web-test the page's browser tests (chromium, puppeteer-core from npm)
#   ./build.sh fuzz [SECONDS]   libFuzzer build (clang) in build-fuzz/, then each target of
#                       tests/fuzz/ for SECONDS (60), all at once; new inputs go to
#                       build-fuzz/corpus/NAME, crashes to build-fuzz/crashes/NAME/
set -euo pipefail
cd "$(dirname "$0")"

# Two lists, so that the first command of the README installs only what the demo needs:
# - demo_packages: what builds and runs build/srnd, build/SRND.COM, rawconv and make_samples (a
#   library the host links or loads, a build tool). Every build installs these.
# - test_packages: what only the tests (and the benchmarks in bench/) use: a test framework, a
#   program a test starts (DOSBox, clang-format, clang-tidy), a server a test brings up. Installed by
#   `./build.sh test`.
# - web_packages: what builds the web page (emscripten; its optimiser needs Debian's acorn for
#   node) and what its browser tests drive (chromium). Installed by `./build.sh web`, `web-test`
#   and `test` (whose suite runs the page's tests).
# A new package goes into the first list if build/srnd cannot build or run without it, else into
# the second (or the third, for the page alone).
demo_packages=(cmake g++ make pkg-config libncurses-dev libsdl2-dev libsndfile1-dev libcairo2-dev libcli11-dev libfftw3-dev libmysofa-dev libspeexdsp-dev libx86emu-dev console-data)
test_packages=(libgtest-dev libbenchmark-dev libnetcdf-dev dosbox clang-format clang-tidy xvfb libxtst-dev hyperfine pulseaudio pulseaudio-utils libpulse-dev)
web_packages=(emscripten node-acorn chromium)
# The image's node and npm serve the page's tests; a machine without them gets Debian's.
command -v npm >/dev/null || web_packages+=(nodejs npm)
packages=("${demo_packages[@]}")
case "${1:-}" in
    test) packages+=("${test_packages[@]}" "${web_packages[@]}") ;;
    web | web-test) packages+=("${web_packages[@]}") ;;
    # Only the fuzz build needs clang and its libFuzzer runtime.
    fuzz) packages+=(clang libclang-rt-dev) ;;
esac
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi

jobs=$(nproc)
if [ "${1:-}" = "test" ]; then
    cmake -S . -B build-check -DSRND_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
    cmake --build build-check -j"$jobs"
    # (--timeout: the limit of a test that has none of its own; CMakeLists.txt gives every test one.)
    ctest --test-dir build-check --output-on-failure --timeout 600 -j"$jobs"
elif [ "${1:-}" = "web" ] || [ "${1:-}" = "web-test" ]; then
    # The native tools first: the page's head-related responses are made by them.
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSRND_TESTS=OFF >/dev/null
    cmake --build build -j"$jobs"
    if [ "$1" = "web" ]; then
        web/build_page.sh build build-web
        echo "The page is in build-web/: serve it, e.g. python3 -m http.server -d build-web 8000"
    else
        bash tests/web/page_test.sh build .
    fi
elif [ "${1:-}" = "fuzz" ]; then
    seconds="${2:-60}"
    CXX=clang++ CC=clang cmake -S . -B build-fuzz -DSRND_FUZZ=ON -DSRND_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build-fuzz -j"$jobs"
    export LSAN_OPTIONS="suppressions=$PWD/tests/fuzz/lsan.supp"
    pids=()
    for target in build-fuzz/fuzz_*; do
        name="${target#build-fuzz/fuzz_}"
        mkdir -p "build-fuzz/corpus/$name" "build-fuzz/crashes/$name"
        # New inputs into the first folder; the seeds in the tree are only read.
        "$target" -max_total_time="$seconds" -rss_limit_mb=4096 -print_final_stats=1 \
            -artifact_prefix="build-fuzz/crashes/$name/" \
            "build-fuzz/corpus/$name" "tests/fuzz/corpus/$name" >"build-fuzz/$name.log" 2>&1 &
        pids+=("$!:$name")
    done
    failed=0
    for entry in "${pids[@]}"; do
        name="${entry#*:}"
        if wait "${entry%%:*}"; then
            printf '%-12s %s\n' "$name" "$(grep -E '^stat::number_of_executed_units' "build-fuzz/$name.log" | awk '{print $2}') executions, no crash"
        else
            printf '%-12s FAILED: see build-fuzz/%s.log and build-fuzz/crashes/%s/\n' "$name" "$name" "$name"
            failed=1
        fi
    done
    exit "$failed"
else
    # The demo alone: the tests are built by `./build.sh test` in build-check/.
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSRND_TESTS=OFF >/dev/null
    cmake --build build -j"$jobs"
fi
