#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# One entry point for players and contributors:
#   ./build.sh play   install what building and playing need, build the game
#                     and its data in build/, start it (game options follow)
#   ./build.sh build  the same, without starting it
#   ./build.sh test   install the test tools as well, build everything and run
#                     every test in build-test/ (warnings are errors), again
#                     against sdl12-compat, under AddressSanitizer and UBSan
#                     in build-sanitize/, and the install, licence and
#                     launcher tests in a packager's build, obj-<triplet>/
# The player's build/ and the test builds never share a folder, so neither
# rebuilds the other's files or inherits its settings. Safe to run again: it
# installs only missing packages and rebuilds only what changed.
set -euo pipefail
cd "$(dirname "$0")"

# What building and playing need (Debian package names).
# libpng-dev for the asset tool, which writes the icons; the X libraries
# for the monitors of a desktop of several and the window manager's
# keyboard grab.
PLAY_PACKAGES=(build-essential cmake pkg-config
               libsdl1.2-dev libsdl-mixer1.2-dev libvorbis-dev libpng-dev
               libx11-dev libxrandr-dev libxinerama-dev)
# What the tests need on top: GoogleTest; Xvfb, xdotool and ImageMagick's
# import for the end-to-end tests; the desktop entry and manual page
# checkers for the install test; xmessage (x11-utils), a second window to
# take the focus; SDL 2, under the sdl12-compat run of the suite; libopenmpt,
# a second module player that the asset tests load every module with;
# xrandr (x11-xserver-utils) to declare monitors, openbox and wmctrl for a
# window manager and its requests; weston, a Wayland compositor, with the
# decorations SDL 2 draws on its windows there; setxkbmap (x11-xkb-utils)
# with the layouts (xkb-data) for the keyboard-layout test; appstream, the
# metainfo's checker; ccache, so a repeated run recompiles only what changed.
TEST_PACKAGES=(googletest libgtest-dev libopenmpt-dev
               xvfb xdotool imagemagick x11-utils
               desktop-file-utils mandoc appstream libsdl2-2.0-0
               x11-xserver-utils openbox wmctrl
               weston libdecor-0-plugin-1-cairo
               x11-xkb-utils xkb-data ccache)
# The browser build on top of PLAY_PACKAGES: Debian's emscripten (its
# optimiser needs acorn), dpkg-dev to unpack SDL 1.2's Debian source.
WEB_PACKAGES=(emscripten node-acorn dpkg-dev)
# And to test it: a headless browser driven by a script of the suite's own.
WEB_TEST_PACKAGES=(chromium python3)

install_missing() {
    local missing=()
    for p in "$@"; do
        [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ] || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

jobs() { nproc 2>/dev/null || echo 2; }
# The end-to-end tests mostly wait on a game under Xvfb, so two more tests
# than cores keep the processors busy meanwhile.
test_jobs() { echo $(( $(jobs) + 2 )); }

# ccache in front of the compilers where it is installed: a repeated run
# recompiles only what changed.
compiler_launcher() {
    command -v ccache >/dev/null 2>&1 || return 0
    echo -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
}

# pass NAME COMMAND...: runs one pass of the test command and says how long
# it took and how much processor time it used, so a slow pass shows where
# the time goes (on a machine of few cores the processor time is the bound).
pass() {
    local name=$1
    shift
    local TIMEFORMAT="== $name: %0R s, processor %0U s user + %0S s system"
    time "$@"
}

# The player's build: the game and its data only, no tests, no benchmark.
# The switches are spelt out so a build/ once configured otherwise (as the
# test build used to be) comes back to the player's settings.
build_play() {
    # shellcheck disable=SC2046
    cmake -S . -B build -DPLOX_TESTS=OFF -DPLOX_WERROR=OFF -DPLOX_SANITIZE=OFF $(compiler_launcher) >/dev/null
    cmake --build build -j"$(jobs)" --target ploxitaner
}

# The test build: everything, with warnings as errors, fortified as
# distributions build, so a result the C library marks as one to check
# (system(), write()) cannot go unchecked.
build_test() {
    # shellcheck disable=SC2046
    cmake -S . -B build-test -DPLOX_WERROR=ON "-DCMAKE_CXX_FLAGS=-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2" \
        $(compiler_launcher) >/dev/null
    cmake --build build-test -j"$(jobs)"
}

# The sanitizer build: the game's code instrumented; the asset tool, which
# is not, comes from the test build instead of being compiled again, and so
# does the data it wrote there.
build_sanitize() {
    # shellcheck disable=SC2046
    cmake -S . -B build-sanitize -DPLOX_WERROR=ON -DPLOX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
        "-DPLOX_ASSETGEN=$PWD/build-test/assetgen" "-DPLOX_DATA_FROM=$PWD/build-test/data" \
        $(compiler_launcher) >/dev/null
    cmake --build build-sanitize -j"$(jobs)"
}

# in_background JOB NAME COMMAND...: runs a pass beside the next ones at the
# lowest priority (idle scheduling where the system has it, else nice 19),
# so it takes only the processor time the passes in front leave; its output
# is kept in a log that finish_background JOB prints, with its outcome. A
# failure in front stops every job still running.
declare -A background_pid=() background_log=()
in_background() {
    local job=$1 name=$2
    shift 2
    background_log[$job]=$(mktemp)
    set -m  # a process group of its own, so that all of it can be stopped
    (
        renice -n 19 -p "$BASHPID" >/dev/null 2>&1 || true
        chrt --idle -p 0 "$BASHPID" >/dev/null 2>&1 || true
        pass "$name (behind the other passes)" "$@"
    ) >"${background_log[$job]}" 2>&1 &
    background_pid[$job]=$!
    set +m
    trap stop_background EXIT
}

stop_background() {
    local pid
    for pid in "${background_pid[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
}

finish_background() {
    local job=$1 status=0
    wait "${background_pid[$job]}" || status=$?
    unset "background_pid[$job]"
    cat "${background_log[$job]}"
    rm -f "${background_log[$job]}"
    return "$status"
}

# Behind the test passes: the instrumented build and its own tests. The
# end-to-end checks of its game run in front, once it is built (they wait
# on games, and waiting at the lowest priority would only make them slow).
SANITIZER_BUILT=build-sanitize/.built
sanitizer_behind() {
    build_sanitize
    touch "$SANITIZER_BUILT"
    run_tests build-sanitize 900
}

await_sanitizer_build() {
    while [ ! -e "$SANITIZER_BUILT" ]; do
        if ! kill -0 "${background_pid[sanitizer]}" 2>/dev/null; then
            finish_background sanitizer   # ended unbuilt: its log says why
            return 1
        fi
        sleep 1
    done
}

# The end-to-end checks of the test build (built plain: their own work is
# going over screenshots) against the instrumented game, whose errors end it
# with a failure the checks see.
test_sanitized_game() {
    PLOX_GAME_DIR=$PWD/build-sanitize run_tests build-test 900 -L '^e2e$'
}

# run_tests DIR TIMEOUT [CTEST ARGS...]: the tests of one build.
run_tests() {
    local dir=$1 timeout=$2
    shift 2
    (cd "$dir" && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --output-on-failure --no-tests=error -j"$(test_jobs)" --timeout "$timeout" "$@")
}

# A distribution's build, as Debian's tools make it: a build folder named
# after the machine's triplet, the games layout under /usr, the package
# flags with every hardening option, no -Werror. Only what its tests need is
# built, and only the tests that depend on how the tree was configured run:
# the install, version, licence and launcher tests.
packager_dir() {
    echo "obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE 2>/dev/null || gcc -dumpmachine)"
}

buildflag() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }

build_packager() {
    local dir cppflags
    dir=$(packager_dir)
    cppflags=$(buildflag CPPFLAGS)  # CMake has no CPPFLAGS: on each compiler's flags, as debhelper does
    # shellcheck disable=SC2046
    cmake -S . -B "$dir" -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE=None \
        -DCMAKE_INSTALL_BINDIR=games -DCMAKE_INSTALL_DATADIR=share/games \
        "-DCMAKE_C_FLAGS=$(buildflag CFLAGS) $cppflags" "-DCMAKE_CXX_FLAGS=$(buildflag CXXFLAGS) $cppflags" \
        "-DCMAKE_EXE_LINKER_FLAGS=$(buildflag LDFLAGS)" $(compiler_launcher) >/dev/null
    cmake --build "$dir" -j"$(jobs)" --target ploxitaner test_dist test_e2e 2>&1 | tee "$dir/build.log"
    # Without -Werror a warning would pass unseen; a packager's log must be clean.
    if grep -q "warning:" "$dir/build.log"; then
        echo "the packager's build warns (see $dir/build.log)" >&2
        return 1
    fi
}

test_packager() {
    run_tests "$(packager_dir)" 600 \
        -R '^(Install\.|Version\.|licence_identifiers$|GameUnderX\.InstalledLauncherRunsFromAnyDirectory$)'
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
    # The loader's answer is read whole first: grep -q leaving a pipe early
    # would make ldd fail on a busy machine (pipefail), as if it were wrong.
    local loads
    loads=$(LD_LIBRARY_PATH="$lib" ldd "$dir/ploxitaner")
    if [[ "$loads" != *"$lib/libSDL-1.2"* ]]; then
        echo "sdl12-compat from $lib is not what the game loads" >&2
        return 1
    fi
    echo "Testing again against sdl12-compat ($lib)"
    # Not again: the tests that never load SDL (text, install and licence
    # checks, and the asset tool, which does not link it).
    # Nor the random-play soak, a check of the game's own rules that draws
    # through the same blits the picture tests compare on both libraries
    # (its seeded replay, which compares a picture, does run again).
    # Nor the mix check, which measures the project's own music and effects
    # through the same mixer on either library.
    LD_LIBRARY_PATH="$lib" run_tests "$dir" 600 -E \
        '^(licence_identifiers|(Docs|Version|Install|MixCheck)\..*|Images\.(RegenerationWritesTheSameBytes|ToolWritesThePngExtrasWithoutADataTree)|Audio\.(RegenerationWritesTheSameSoundsAndMusic|ToolRejectsBrokenSoundAndSongSources)|Cases/SoakTest\..*)$'
}

# The browser build in build-web/: classic SDL 1.2 from Debian's source (kept
# unpacked in build-web/src, fetched through a private source list so the
# machine's own apt configuration is left alone), the data tree and the
# music rendered for the page by a native build in build-web/native, and
# the page itself in build-web/wasm, copied to build-web/ as a static site.
fetch_sdl12_source() {
    local src=build-web/src
    SDL12_SOURCE=$(echo "$PWD/$src"/libsdl1.2-*/)
    [ -e "$SDL12_SOURCE/src/video/SDL_surface.c" ] && return 0
    local codename mirror apt=$PWD/$src/apt
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    # The archive this machine already installs its packages from.
    # (awk reads to the end: leaving the pipe early would fail apt-get.)
    mirror=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 2>/dev/null |
             awk -v r="$codename" '$2 == r && $3 == "main" && !found { print $1; found = 1 }')
    if [ -z "$mirror" ]; then
        echo "no apt source for Debian $codename main to fetch SDL 1.2's source from" >&2
        return 1
    fi
    mkdir -p "$apt/lists/partial"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $codename main" \
        >"$apt/sources.list"
    local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/none"
                -o "Dir::State::Lists=$apt/lists" -o "Debug::NoLocking=1")
    apt-get "${opts[@]}" update >/dev/null
    (cd "$src" && apt-get "${opts[@]}" source libsdl1.2 >/dev/null)
    SDL12_SOURCE=$(echo "$PWD/$src"/libsdl1.2-*/)
    [ -e "$SDL12_SOURCE/src/video/SDL_surface.c" ] || { echo "SDL 1.2 source not unpacked in $src" >&2; return 1; }
}

# build_web [DATA]: DATA is a page's data tree a native build already wrote
# (the test command's own build has one); without it build-web/native
# writes one.
build_web() {
    install_missing "${PLAY_PACKAGES[@]}" "${WEB_PACKAGES[@]}"
    fetch_sdl12_source
    local data=${1:-}
    if [ -z "$data" ]; then
        cmake -S . -B build-web/native -DPLOX_TESTS=OFF -DPLOX_WERROR=OFF -DPLOX_SANITIZE=OFF >/dev/null
        cmake --build build-web/native -j"$(jobs)" --target web-music
        data=$PWD/build-web/native/web-data
    fi
    # Debian's emscripten runs its optimiser with the system's node, which
    # finds Debian's JavaScript packages here.
    export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
    emcmake cmake -S . -B build-web/wasm -DCMAKE_BUILD_TYPE=Release -DPLOX_SDL12_SOURCE="$SDL12_SOURCE" \
        -DPLOX_WEB_DATA="$data" >/dev/null
    cmake --build build-web/wasm -j"$(jobs)"
    local f
    for f in index.html ploxitaner.js ploxitaner.wasm ploxitaner.data; do
        cp -p "build-web/wasm/$f" "build-web/$f"
    done
    echo "The web build is in build-web/: index.html ploxitaner.js ploxitaner.wasm ploxitaner.data"
}

# The web pass of the tests: the page built as `web` builds it, from the
# data tree build-test writes for it, the native pictures drawn by
# build-test's web_reference, then a headless browser driven over the
# DevTools protocol (tests/web/web_test.py).
test_web() {
    install_missing "${WEB_TEST_PACKAGES[@]}"
    cmake --build build-test -j"$(jobs)" --target web-music
    mkdir -p build-test/web-reference
    (cd build-test && SDL_VIDEODRIVER=dummy ./web_reference web-reference) &
    local reference=$!
    build_web "$PWD/build-test/web-data"
    wait "$reference"
    python3 tests/web/web_test.py build-web build-test/web-reference build-test/ploxitaner
}

case "${1:-play}" in
    play)
        install_missing "${PLAY_PACKAGES[@]}"
        build_play
        cd build && exec ./ploxitaner "${@:2}"
        ;;
    build)
        install_missing "${PLAY_PACKAGES[@]}"
        build_play
        ;;
    test)
        install_missing "${PLAY_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
        started=$SECONDS
        pass "test build" build_test
        # The other builds, and the instrumented tests, take the processor
        # time the passes in front leave while they wait on games under Xvfb
        # and on the browser.
        rm -f "$SANITIZER_BUILT"
        in_background sanitizer "sanitizer build and tests" sanitizer_behind
        in_background packager "packager's build" build_packager
        # The random-play soak runs under the sanitizers only: there it
        # checks every rule it checks here, and memory and undefined
        # behaviour besides.
        pass "tests" run_tests build-test 600 -E '^Cases/SoakTest\.'
        pass "web" test_web
        pass "tests against sdl12-compat" test_against_sdl12_compat build-test
        await_sanitizer_build
        pass "the instrumented game under the end-to-end checks" test_sanitized_game
        finish_background sanitizer
        finish_background packager
        pass "packager's tests" test_packager
        echo "== all: $((SECONDS - started)) s"
        times_file=$(mktemp)
        times >"$times_file"   # not in a pipe: a subshell would count only itself
        echo "== processor time of all passes (user, system): $(tail -1 "$times_file")"
        rm -f "$times_file"
        ;;
    web)
        build_web
        if [ "${2:-}" = "--serve" ]; then
            exec python3 tests/web/serve.py build-web "${3:-8000}"
        fi
        ;;
    *)
        echo "usage: $0 [play|build|test|web [--serve [PORT]]] [game options]" >&2
        exit 2
        ;;
esac
