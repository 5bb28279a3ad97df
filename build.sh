#!/usr/bin/env bash
# Builds srnd, installing the Debian packages it needs first.
#   ./build.sh          release build in build/ (build/srnd)
#   ./build.sh test     AddressSanitizer + UBSan build in build-check/, then every test
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake g++ make pkg-config libncurses-dev libsdl2-dev libsndfile1-dev libcairo2-dev libcli11-dev libgtest-dev libbenchmark-dev libfftw3-dev libmysofa-dev libx86emu-dev dosbox)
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
    ctest --test-dir build-check --output-on-failure -j"$jobs"
else
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build -j"$jobs"
fi
