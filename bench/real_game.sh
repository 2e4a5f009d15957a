#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The real game under a private Xvfb, driven through its screens by key
# presses, with the CPU time of its main thread plus the X server noted at
# every push of a picture (the flipclock library, preloaded). Prints each
# screen's median and 99th-percentile frame against a bare fill and flip of
# the same window paced the same way, then the benchmark's own x11 rows for
# the same screens, measured on the same X server, for comparison.
#   bench/real_game.sh [BUILD_DIR]     (default: build)
# Needs Xvfb, xdotool and ImageMagick's convert and import.
set -eu

build=${1:-build}
cd "$build"
for tool in Xvfb xdotool import convert taskset; do
    command -v "$tool" >/dev/null || { echo "real_game.sh: $tool is missing" >&2; exit 1; }
done
[ -x ./ploxitaner ] && [ -x ./ploxitaner_bench ] && [ -f ./ploxitaner_flipclock.so ] || {
    echo "real_game.sh: build ploxitaner, ploxitaner_bench and ploxitaner_flipclock in $build first" >&2
    exit 1
}

tmp=$(mktemp -d /tmp/plox-real-XXXXXX)
game=
xpid=
cleanup() {
    [ -n "$game" ] && kill -9 "$game" 2>/dev/null || true
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT INT TERM

# The game, the X server and the benchmark share the last CPU, as in the
# benchmark's own passes.
cpu=$(($(nproc) - 1))
helper=$((cpu > 0 ? cpu - 1 : 0))

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$tmp/display" 2>/dev/null &
xpid=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
[ -s "$tmp/display" ] || { echo "real_game.sh: Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(cat "$tmp/display")
export DISPLAY
taskset -pc "$cpu" "$xpid" >/dev/null

./ploxitaner_bench --floor-only --frames 300 --x-server-pid "$xpid" --cpus "$cpu,$helper" >"$tmp/floor" 2>/dev/null
read -r _ floor floor99 <"$tmp/floor"

# A full table of scores no short game reaches: the game ends on the title.
mkdir "$tmp/home"
{
    echo "# Ploxitaner high scores"
    for _ in $(seq 10); do echo "ZZZ 999999 20"; done
} >"$tmp/home/.ploxitaner-scores"

HOME="$tmp/home" SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11 LD_PRELOAD="$PWD/ploxitaner_flipclock.so" \
    PLOX_FLIPCLOCK_OUT="$tmp/flips" PLOX_FLIPCLOCK_X_PID="$xpid" \
    taskset -c "$helper,$cpu" ./ploxitaner --scale 1 >"$tmp/game.log" 2>&1 &
game=$!
window=
for _ in $(seq 200); do
    window=$(xdotool search --name '^Ploxitaner$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.05
done
[ -n "$window" ] || { echo "real_game.sh: no game window" >&2; exit 1; }
# As in the benchmark: the main thread beside the X server, the mixer's and
# the music worker's threads on the other CPU, so their decoding neither
# takes the main thread's CPU nor turns over its caches between frames.
sleep 1
for task in /proc/"$game"/task/*; do
    tid=${task##*/}
    if [ "$tid" = "$game" ]; then taskset -pc "$cpu" "$tid" >/dev/null; else taskset -pc "$helper" "$tid" >/dev/null; fi
done
xdotool mousemove --window "$window" 400 240 windowfocus "$window" 2>/dev/null || true

now() { date +%s%3N; }
key() { xdotool key --delay 60 "$@" 2>/dev/null; }
# segment NAME SECONDS: the frames of the next SECONDS belong to NAME.
segment() {
    b=$(now)
    sleep "$2"
    printf '%s\t%s\t%s\n' "$b" "$(now)" "$1" >>"$tmp/segments"
}

sleep 2.5
segment "press-a-key screen" 3
key space
sleep 0.3
segment "title: entry and reveal (frames 0-127)" 3.5
sleep 14
segment "title: steady, 512 stars" 4
key Down Down Return
sleep 0.5
segment "options: blinking cursor" 4
key Escape
sleep 0.8
key Return
sleep 2.5
xdotool keydown 1 2>/dev/null
segment "game: flight, thrusting" 4
xdotool keyup 1 2>/dev/null
# Which of the four animations a pause shows is the game's random choice:
# each pause is named from a look at the screen (the spotlight leaves it
# nearly black, the ripple reaches the corners, the turning effects a disc).
for n in 1 2 3 4 5 6 7 8 9 10; do
    key p
    sleep 0.6
    import -window root -crop 800x480+0+0 -depth 8 "$tmp/pause.png" 2>/dev/null || true
    all=$(convert "$tmp/pause.png" -colorspace gray -threshold 1% -format '%[fx:mean]' info: 2>/dev/null || echo 0)
    # The status area's two ends lie outside the turning effects' disc.
    corner=$(convert "$tmp/pause.png" \( -clone 0 -crop 160x60+0+0 \) \( -clone 0 -crop 160x60+640+0 \) -delete 0 \
        +append -colorspace gray -threshold 1% -format '%[fx:mean]' info: 2>/dev/null || echo 0)
    if awk "BEGIN { exit !($all < 0.1) }"; then what="spotlight"
    elif awk "BEGIN { exit !($corner > 0.02) }"; then what="ripple"
    else what="rotate or swirl"; fi
    segment "pause $n: $what" 3
    key a
    sleep 1
done
key Escape
sleep 6
key Escape
for _ in $(seq 100); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
kill -0 "$game" 2>/dev/null && kill "$game"
wait "$game" 2>/dev/null || true
game=
[ -s "$tmp/flips" ] || { echo "real_game.sh: the game wrote no frame times" >&2; exit 1; }

echo "Real game under Xvfb, CPU ms per frame (main thread plus the X server), floor $floor ms (p99 $floor99)"
echo
printf '| %-44s | %8s | %8s | %6s | %6s | %6s |\n' screen median p99 med/fl p99/fl frames
echo "|----------------------------------------------|----------|----------|--------|--------|--------|"
# A screen may push several rectangles a frame: pushes less than 5 ms apart
# belong to one frame, which ends at its last push.
awk 'NR > 1 && $1 - wall >= 5 { print wall, cpu } { wall = $1; cpu = $2 } END { print wall, cpu }' "$tmp/flips" \
    >"$tmp/frames"
while IFS="$(printf '\t')" read -r b e name; do
    awk -v b="$b" -v e="$e" 'prev != "" && $1 >= b && $1 <= e { print $2 - prev } { prev = $2 }' "$tmp/frames" |
        sort -g >"$tmp/costs"
    awk -v name="$name" -v fl="$floor" '{ c[NR] = $1 } END {
        if (NR == 0) { printf "| %-44s | no frames\n", name; exit }
        m = c[int((NR + 1) / 2)]; r = int(NR * 0.99 + 0.999); if (r < 1) r = 1; p = c[r]
        printf "| %-44s | %8.3f | %8.3f | %6.2f | %6.2f | %6d |\n", name, m, p, m / fl, p / fl, NR }' "$tmp/costs"
done <"$tmp/segments"

echo
echo "The benchmark's paced x11 rows for the same screens, on the same X server:"
for only in "press-a-key" "title: entry" "title: steady" "options: blinking" "game: flight" "pause: "; do
    ./ploxitaner_bench --pass x11 --frames 200 --x-server-pid "$xpid" --cpus "$cpu,$helper" --only "$only" \
        2>/dev/null | grep -F "| $only" || true
done
