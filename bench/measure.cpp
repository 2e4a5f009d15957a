// SPDX-License-Identifier: GPL-2.0-or-later
// Clocks, samples and the bench platform.
#include <SDL.h>
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/media.h"
#include "app/media_platform.h"
#include "app/platform.h"
#include "bench/bench.h"

static bool x_server_watched = false;
static clockid_t x_server_clock;

static double clock_ms(clockid_t id)
{
    timespec t;
    if (clock_gettime(id, &t) != 0) return 0;
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void watch_x_server(int pid)
{
    x_server_watched = pid > 0 && clock_getcpuclockid(pid, &x_server_clock) == 0;
    if (pid > 0 && !x_server_watched) fprintf(stderr, "bench: cannot read the X server's CPU clock\n");
}

double cost_ms()
{
    double own = clock_ms(CLOCK_THREAD_CPUTIME_ID);
    return x_server_watched ? own + clock_ms(x_server_clock) : own;
}

double process_cost_ms()
{
    double own = clock_ms(CLOCK_PROCESS_CPUTIME_ID);
    return x_server_watched ? own + clock_ms(x_server_clock) : own;
}

double wall_ms() { return clock_ms(CLOCK_MONOTONIC); }

double other_threads_ms()
{
    const int main_tid = getpid();
    double total = 0;
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return 0;
    while (dirent* d = readdir(dir)) {
        const int tid = atoi(d->d_name);
        if (tid <= 0 || tid == main_tid) continue;
        // schedstat's first field: nanoseconds on the CPU.
        char path[64];
        snprintf(path, sizeof path, "/proc/self/task/%d/schedstat", tid);
        if (FILE* f = fopen(path, "r")) {
            unsigned long long ns = 0;
            if (fscanf(f, "%llu", &ns) == 1) total += ns / 1e6;
            fclose(f);
        }
    }
    closedir(dir);
    return total;
}

double Samples::percentile(double p) const
{
    if (ms.empty()) return 0;
    std::vector<double> s = ms;
    std::sort(s.begin(), s.end());
    size_t rank = static_cast<size_t>(std::ceil(p / 100 * s.size()));
    if (rank < 1) rank = 1;
    return s[rank - 1];
}

// --- the bench platform ---------------------------------------------------

bool bench_paced = true;

// The game's own wait (see use_the_games_waits), so that a frame's sleep
// costs what it costs the game.
void between_frames(int period_ms)
{
    if (!bench_paced || period_ms <= 0) return;
    SDL_PLATFORM.delay(static_cast<uint32_t>(period_ms));
}

void use_the_games_waits()
{
    install_stop_signals();
    // The benchmark is no game: Ctrl-C and the other stop signals end it.
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) signal(sig, SIG_DFL);
}

static unsigned virtual_ms = 0;
static int frames_left = -1;     // frames until the key press; -1 none
static int pending_key = -1;
static int press_key = KEY_ESCAPE;
static Samples* recording = nullptr;
static double frame_start = 0;

static uint32_t bench_ticks() { return virtual_ms; }
// The screens' own frame loops ask for the rest of their period; their
// frame costs next to nothing in virtual time, so that is the whole period.
static void bench_delay(uint32_t ms)
{
    virtual_ms += ms;
    between_frames(static_cast<int>(ms));
}
void bench_advance_clock(unsigned ms) { virtual_ms += ms; }

static int bench_poll(InputEvent* e)
{
    if (pending_key >= 0) {
        *e = {INPUT_KEY_DOWN, pending_key, 0, 0, 0};
        pending_key = -1;
        return 1;
    }
    if (frames_left == 0) {
        frames_left = -1;
        *e = {INPUT_KEY_DOWN, press_key, 0, 0, 0};
        return 1;
    }
    if (frames_left > 0) --frames_left;
    if (recording) {
        const double now = cost_ms();
        recording->add(now - frame_start);
        frame_start = cost_ms();
    }
    return 0;
}

// The game's own display path: the picture shown in the window, scaled as
// the player's is.
static void bench_flip() { SDL_PLATFORM.flip(); }
static void bench_update(int x, int y, int w, int h) { SDL_PLATFORM.update_rect(x, y, w, h); }
static const PlatformApi BENCH_PLATFORM = {bench_ticks, bench_delay, bench_poll, bench_flip, bench_update};

void bench_install_platform() { platform = &BENCH_PLATFORM; }

void bench_queue_key(int key) { pending_key = key; }

void record_screen(Samples& out, int frames, int key, void (*run)())
{
    // A screen's first poll comes after its entry, so the first sample
    // holds the entry and the start of the first frame; the last one runs
    // from the last empty poll to the return.
    press_key = key;
    frames_left = frames;
    recording = &out;
    frame_start = cost_ms();
    run();
    recording = nullptr;
    out.add(cost_ms() - frame_start);
    frames_left = -1;
}
