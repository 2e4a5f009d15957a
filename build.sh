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
          libsdl1.2-dev libsdl-mixer1.2-dev libvorbis-dev
          googletest libgtest-dev
          xvfb xdotool x11-utils imagemagick libsdl2-2.0-0)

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

# Runs a built tree's tests again against sdl12-compat, the SDL 1.2 interface
# over SDL 2 that newer distributions ship as their only SDL 1.2. Debian's
# package is fetched and unpacked inside the tree, never installed, so both
# libraries are tested on one machine; a repeat run reuses the unpacked copy.
test_against_sdl12_compat() {
    local dir=$1 root lib
    root="$(cd "$dir" && pwd)/sdl12-compat"
    lib=$(echo "$root"/usr/lib/*/sdl12-compat)
    if [ ! -e "$lib/libSDL-1.2.so.0" ]; then
        mkdir -p "$root"
        rm -f "$root"/libsdl1.2-compat_*.deb
        if ! (cd "$root" && apt-get download libsdl1.2-compat >/dev/null 2>&1); then
            local sudo=()
            [ "$(id -u)" -ne 0 ] && sudo=(sudo)
            "${sudo[@]}" apt-get update
            (cd "$root" && apt-get download libsdl1.2-compat)
        fi
        dpkg -x "$root"/libsdl1.2-compat_*.deb "$root"
        lib=$(echo "$root"/usr/lib/*/sdl12-compat)
    fi
    if ! LD_LIBRARY_PATH="$lib" ldd "$dir/ploxitaner" | grep -q "$lib/libSDL-1.2"; then
        echo "sdl12-compat from $lib is not what the game loads" >&2
        return 1
    fi
    echo "Testing again against sdl12-compat ($lib)"
    (cd "$dir" && LD_LIBRARY_PATH="$lib" ctest --output-on-failure -j"$(jobs)" --timeout 600)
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
        test_against_sdl12_compat build
        build build-sanitize -DPLOX_WERROR=ON -DPLOX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
        (cd build-sanitize && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
            ctest --output-on-failure -j"$(jobs)" --timeout 900)
        ;;
    *)
        echo "usage: $0 [play|build|test] [game options]" >&2
        exit 2
        ;;
esac
