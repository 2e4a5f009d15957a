#!/usr/bin/env bash
# One entry point for players and contributors:
#   ./build.sh play   install what is missing, build, start the game
#   ./build.sh test   install what is missing, build, run every test
#                     (a normal build, then one under AddressSanitizer and UBSan)
#   ./build.sh build  install what is missing and build only
# Safe to run again: it installs only missing packages and rebuilds only
# what changed.
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake pkg-config
          libsdl1.2-dev libsdl-mixer1.2-dev libvorbis-dev libpng-dev libopenmpt-dev
          googletest libgtest-dev
          xvfb xdotool x11-utils imagemagick)

install_missing() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

jobs() { nproc 2>/dev/null || echo 2; }

build() {
    local dir=$1; shift
    cmake -S . -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j"$(jobs)"
}

case "${1:-play}" in
    play)
        install_missing
        build build
        cd build && exec ./ploxitaner "${@:2}"
        ;;
    build)
        install_missing
        build build
        ;;
    test)
        install_missing
        build build -DPLOX_WERROR=ON
        (cd build && ctest --output-on-failure -j"$(jobs)" --timeout 600)
        build build-sanitize -DPLOX_WERROR=ON -DPLOX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
        (cd build-sanitize && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
            ctest --output-on-failure -j"$(jobs)" --timeout 900)
        ;;
    *)
        echo "usage: $0 [play|build|test] [game options]" >&2
        exit 2
        ;;
esac
