// SPDX-License-Identifier: GPL-2.0-or-later
// Frame-cost benchmark: the CPU time of every screen and of the game's
// steady and heaviest moments, frame by frame, against a floor of bare
// full-screen fills and flips measured in the same run; and the start-up
// against a bare SDL start-up. Run from the build directory (it reads
// data/ like the game):
//   ./ploxitaner_bench [--frames N] [--pass dummy|x11] [--cpus GAME,HELPER] [--only NAME]
//   ./ploxitaner_bench --replay-frames FILE   the wall time of a recorded game's
//                                            frames, presented as in the game
//                                            (the web mode's native side, see
//                                            bench/web_bench.py)
// Without --pass it runs itself twice: under SDL's dummy video driver, and
// under the X11 driver on a private Xvfb, where the flip's cost in the X
// server counts too.
#include <SDL.h>
#include <SDL_mixer.h>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/flags.h"
#include "app/media.h"
#include "app/platform.h"
#include "app/random.h"
#include "app/settings.h"
#include "bench/bench.h"
#include "bench/present_bench.h"
#include "bench/replay_frames.h"
#include "game/game.h"
#include "support/xserver.h"

static const int STARTUP_RUNS = 11;
static const int FLOOR_FRAMES_PER_SCENARIO = 100;

// --- CPU placement ----------------------------------------------------------

// A thread that wakes up on another CPU each frame pays for cold caches at
// random, which buries the figures of a shared machine in noise. So the
// game's thread and the X server, which take turns at every flip, share one
// CPU (where the scheduler tends to wake the server anyway), and the mixer
// thread, which runs beside them, gets a second one.
static int game_cpu = -1, helper_cpu = -1;

static void pick_cpus()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return;
    for (int c = CPU_SETSIZE - 1; c >= 0; --c) {
        if (!CPU_ISSET(c, &set)) continue;
        if (game_cpu < 0) game_cpu = c;
        else if (helper_cpu < 0) helper_cpu = c;
    }
}

static void pin(pid_t tid, int cpu)
{
    if (cpu < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(tid, sizeof set, &set);
}

static void pin_other_threads(int cpu)
{
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return;
    while (dirent* d = readdir(dir)) {
        const int tid = atoi(d->d_name);
        if (tid > 0 && tid != getpid()) pin(tid, cpu);
    }
    closedir(dir);
}

// --- start-up, in child processes launched like the game -------------------

static int ready_fd = -1;
static bool in_press_a_key = false;

[[noreturn]] static void report_ready()
{
    if (write(ready_fd, "!", 1) != 1) _exit(1);
    _exit(0);
}

// The first poll of any loop comes from the press-a-key wait (loading
// polls nothing); the next push to the display is its first picture.
static int startup_poll(InputEvent*)
{
    in_press_a_key = true;
    return 0;
}

static void startup_update(int x, int y, int w, int h)
{
    SDL_PLATFORM.update_rect(x, y, w, h);
    if (in_press_a_key) report_ready();
}

[[noreturn]] static void startup_child(const char* what, int fd)
{
    ready_fd = fd;
    if (!strcmp(what, "game")) {
        static PlatformApi p = SDL_PLATFORM;
        p.poll_event = startup_poll;
        p.update_rect = startup_update;
        platform = &p;
        set_default_settings();
        sound_enabled = 1;
        setup_media();   // never returns: the first press-a-key picture ends the child
    } else {
        // The least any SDL program with a window and sound does.
        if (SDL_Init(SDL_INIT_VIDEO) < 0) _exit(1);
        const int depth = SDL_VideoModeOK(SCREEN_WIDTH, SCREEN_HEIGHT, 32, 0);
        SDL_Surface* s = SDL_SetVideoMode(SCREEN_WIDTH, SCREEN_HEIGHT, depth, 0);
        if (!s || Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 2048) < 0) _exit(1);
        SDL_Flip(s);
    }
    report_ready();
}

// Wall time from launch to the child's ready signal, or -1.
static double time_startup(const char* what)
{
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const double t0 = wall_ms();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd >= 0) dup2(null_fd, 2);   // the joystick warning
        char fd_text[16];
        snprintf(fd_text, sizeof fd_text, "%d", fds[1]);
        execl("/proc/self/exe", "ploxitaner_bench", "--startup", what, fd_text, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char c;
    const bool ready = pid > 0 && read(fds[0], &c, 1) == 1;
    const double t = wall_ms() - t0;
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return ready ? t : -1;
}

// --- one pass under one video driver ---------------------------------------

static void print_row(const char* name, const Samples& s, double base)
{
    const double med = s.median(), p99 = s.percentile(99);
    printf("| %-44s | %8.3f | %8.3f | %6.2f | %6.2f |\n", name, med, p99, med / base, p99 / base);
}

// With --only, the scenarios whose names contain it, and the start-up only
// for "start-up": for profiling one situation.
static const char* only = nullptr;

static bool wanted(const char* name) { return !only || strstr(name, only); }

static int run_pass(const char* driver, int frames)
{
    pin(0, game_cpu);
    // Start-up first, while this process holds no display of its own.
    Samples bare, game;
    for (int i = 0; i < (wanted("start-up") ? STARTUP_RUNS : 0); ++i) {
        const double b = time_startup("bare"), g = time_startup("game");
        if (b < 0 || g < 0) {
            fprintf(stderr, "bench: a start-up run failed under the %s driver\n", driver);
            return 1;
        }
        bare.add(b);
        game.add(g);
    }

    bench_install_platform();
    set_default_settings();
    sound_enabled = 1;
    bench_queue_key(KEY_SPACE);   // ends the press-a-key wait at once
    setup_media();
    pin_other_threads(helper_cpu);
    seed_random(12345);

    // Floor frames before every scenario, so that the floor sees the same
    // machine load as the scenarios it is compared with.
    Samples floor_ms;
    std::vector<Samples> results(SCENARIO_COUNT);
    for (int i = 0; i < SCENARIO_COUNT; ++i) {
        if (!wanted(SCENARIOS[i].name)) continue;
        measure_floor(floor_ms, FLOOR_FRAMES_PER_SCENARIO);
        SCENARIOS[i].run(results[i], frames);
    }
    measure_floor(floor_ms, FLOOR_FRAMES_PER_SCENARIO);
    const double floor_median = floor_ms.median();

    printf("\n%s video driver: CPU ms per frame%s, %d frames a scenario (budget 33 ms)\n\n", driver,
           strcmp(driver, "x11") ? "" : " (the game's thread plus the X server)", frames);
    printf("| %-44s | %8s | %8s | %6s | %6s |\n", "scenario", "median", "p99", "med/fl", "p99/fl");
    printf("|%s|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(10, '-').c_str(),
           std::string(10, '-').c_str(), std::string(8, '-').c_str(), std::string(8, '-').c_str());
    print_row("floor: full-screen fill and flip", floor_ms, floor_median);
    for (int i = 0; i < SCENARIO_COUNT; ++i)
        if (!results[i].ms.empty()) print_row(SCENARIOS[i].name, results[i], floor_median);
    fflush(stdout);

    // Sections with tables of their own go here, under the same driver.
    if (wanted("present")) bench_present(frames);

    if (!wanted("start-up")) return 0;
    printf("\nStart-up, wall ms from launch, %d runs each; ratios to the bare start-up's median:\n\n", STARTUP_RUNS);
    printf("| %-44s | %8s | %8s | %6s | %6s |\n", "start-up", "median", "worst", "med/b", "worst/b");
    printf("|%s|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(10, '-').c_str(),
           std::string(10, '-').c_str(), std::string(8, '-').c_str(), std::string(8, '-').c_str());
    print_row("bare SDL: init, window, audio device, flip", bare, bare.median());
    print_row("game: to the press-a-key picture, sound on", game, bare.median());
    fflush(stdout);

    SDL_Quit();
    return 0;
}

// --- the two passes, each in a process of its own ----------------------------

static int run_child_pass(const char* driver, int frames, const char* display, int x_pid)
{
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("SDL_VIDEODRIVER", driver, 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (display) setenv("DISPLAY", display, 1);
        char frames_text[16], pid_text[16], cpus_text[32];
        snprintf(frames_text, sizeof frames_text, "%d", frames);
        snprintf(pid_text, sizeof pid_text, "%d", x_pid);
        snprintf(cpus_text, sizeof cpus_text, "%d,%d", game_cpu, helper_cpu);
        const char* args[] = {"ploxitaner_bench", "--pass", driver, "--frames", frames_text, "--x-server-pid",
                              pid_text, "--cpus", cpus_text, only ? "--only" : nullptr, only, nullptr};
        execv("/proc/self/exe", const_cast<char* const*>(args));
        _exit(127);
    }
    int status = 1;
    if (pid < 0 || waitpid(pid, &status, 0) < 0) return 1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// A recorded game's frames in a window of the picture's own size under the
// driver the environment names (the dummy one by default), timed as the web
// page times them.
static int replay_frames(const char* path)
{
    if (!getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "dummy", 1);
    sound_enabled = 0;
    set_default_settings();
    scale_option = 1;
    setup_media_headless();
    ReplayFrameTimes t = time_replay_frames(path, SDL_PLATFORM, wall_ms);
    if (!t.error.empty()) {
        fprintf(stderr, "%s\n", t.error.c_str());
        return 1;
    }
    printf("replay frames: %d, median %.3f ms, p90 %.3f ms, %s\n", t.frames, t.median_ms, t.p90_ms,
           t.as_recorded ? "as recorded" : "NOT as recorded");
    return t.as_recorded ? 0 : 1;
}

int main(int argc, char** argv)
{
    int frames = 2000;
    const char* pass = nullptr;
    int x_pid = 0;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--frames") && i + 1 < argc) frames = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--pass") && i + 1 < argc) pass = argv[++i];
        else if (!strcmp(argv[i], "--x-server-pid") && i + 1 < argc) x_pid = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--only") && i + 1 < argc) only = argv[++i];
        else if (!strcmp(argv[i], "--cpus") && i + 1 < argc) sscanf(argv[++i], "%d,%d", &game_cpu, &helper_cpu);
        else if (!strcmp(argv[i], "--startup") && i + 2 < argc) startup_child(argv[i + 1], atoi(argv[i + 2]));
        else if (!strcmp(argv[i], "--replay-frames") && i + 1 < argc) return replay_frames(argv[++i]);
        else {
            fprintf(stderr, "usage: %s [--frames N] [--pass dummy|x11] [--cpus GAME,HELPER] [--only NAME]\n",
                    argv[0]);
            return 2;
        }
    }
    if (frames < 100) frames = 100;
    if (game_cpu < 0) pick_cpus();

    if (pass) {
        // Run directly, a pass uses whatever display the environment names.
        if (!getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", pass, 1);
        if (!getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
        watch_x_server(x_pid);
        return run_pass(pass, frames);
    }

    printf("Ploxitaner benchmark (game thread and X server on CPU %d, mixer thread on CPU %d)\n", game_cpu,
           helper_cpu);
    fflush(stdout);
    int status = run_child_pass("dummy", frames, nullptr, 0);
    XServer x;
    if (x.start("1024x768x24")) {
        pin(x.pid, game_cpu);
        status |= run_child_pass("x11", frames, x.display.c_str(), x.pid);
    } else {
        printf("\nx11: skipped, no Xvfb could be started\n");
    }
    return status;
}
