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
#include "platform/sdl/platform_sdl.h"
#include "bench/replay_frames.h"
#include "game/game.h"
#include "support/xserver.h"

static const int STARTUP_RUNS = 11;
static const int FLOOR_FRAMES_PER_SCENARIO = 50;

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
        // Both CPUs, the game's and the helper's, as a machine of two
        // cores offers a start-up: the mixer's thread and the loading one
        // run beside the main thread. (--cpus N,N times it on one.)
        cpu_set_t set;
        CPU_ZERO(&set);
        if (game_cpu >= 0) CPU_SET(game_cpu, &set);
        if (helper_cpu >= 0) CPU_SET(helper_cpu, &set);
        if (CPU_COUNT(&set) > 0) sched_setaffinity(0, sizeof set, &set);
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

// Paced figures with the back-to-back ratios beside them, each against the
// floor measured the same way.
static void print_frame_row(const char* name, const Samples& paced, double paced_floor, const Samples& b2b,
                            double b2b_floor)
{
    const double med = paced.median(), p99 = paced.percentile(99);
    printf("| %-44s | %8.3f | %8.3f | %6.2f | %6.2f | %6.2f | %6.2f |\n", name, med, p99, med / paced_floor,
           p99 / paced_floor, b2b.median() / b2b_floor, b2b.percentile(99) / b2b_floor);
}

static void print_rule(int columns)
{
    printf("|%s|", std::string(46, '-').c_str());
    for (int c = 0; c < columns; ++c) printf("%s|", std::string(c < 2 ? 10 : 8, '-').c_str());
    printf("\n");
}

// With --only, the scenarios whose names contain it, and the start-up only
// for "start-up": for profiling one situation.
static const char* only = nullptr;

static bool wanted(const char* name) { return !only || strstr(name, only); }

static void print_frames(const char* driver, int frames, Samples& floor_paced, Samples& floor_b2b,
                         const std::vector<Samples>& paced, const std::vector<Samples>& b2b)
{
    bench_paced = true;
    measure_floor(floor_paced, FLOOR_FRAMES_PER_SCENARIO);
    bench_paced = false;
    measure_floor(floor_b2b, FLOOR_FRAMES_PER_SCENARIO);
    const double paced_floor = floor_paced.median(), b2b_floor = floor_b2b.median();
    printf("\n%s video driver: CPU ms per frame%s, %d frames a scenario (budget 33 ms); paced as the game paces\n"
           "its frames (a sleep of the frame period after each), and back to back (b2b)\n\n",
           driver, strcmp(driver, "x11") ? "" : " (the game's thread plus the X server)", frames);
    printf("| %-44s | %8s | %8s | %6s | %6s | %6s | %6s |\n", "scenario", "median", "p99", "med/fl", "p99/fl",
           "b2b med", "b2b p99");
    print_rule(6);
    print_frame_row("floor: full-screen fill and flip", floor_paced, paced_floor, floor_b2b, b2b_floor);
    bool met = true;
    for (int i = 0; i < SCENARIO_COUNT; ++i) {
        if (paced[i].ms.empty()) continue;
        print_frame_row(SCENARIOS[i].name, paced[i], paced_floor, b2b[i], b2b_floor);
        // The music rows are the mixer thread's, not a screen's frame.
        if (strncmp(SCENARIOS[i].name, "music", 5) != 0)
            met = met && paced[i].median() <= 2.0 * paced_floor && paced[i].percentile(99) <= 3.0 * paced_floor;
    }
    printf("goal (every screen's paced median at most 2.0 x the floor, p99 at most 3.0 x): %s\n",
           met ? "met" : "NOT met");
    printf("paced floor %.3f ms, back-to-back floor %.3f ms\n", paced_floor, b2b_floor);
    fflush(stdout);
}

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
    use_the_games_waits();
    pin_other_threads(helper_cpu);
    seed_random(12345);

    // Floor frames before every scenario, so that the floor sees the same
    // machine load as the scenarios it is compared with; each scenario runs
    // paced as the game runs it, then back to back.
    Samples floor_paced, floor_b2b;
    std::vector<Samples> paced(SCENARIO_COUNT), b2b(SCENARIO_COUNT);
    int scenarios_wanted = 0;
    for (int i = 0; i < SCENARIO_COUNT; ++i) scenarios_wanted += wanted(SCENARIOS[i].name);
    for (int i = 0; i < SCENARIO_COUNT && scenarios_wanted > 0; ++i) {
        if (!wanted(SCENARIOS[i].name)) continue;
        bench_paced = true;
        measure_floor(floor_paced, FLOOR_FRAMES_PER_SCENARIO);
        SCENARIOS[i].run(paced[i], frames);
        bench_paced = false;
        measure_floor(floor_b2b, FLOOR_FRAMES_PER_SCENARIO);
        SCENARIOS[i].run(b2b[i], frames);
    }
    if (scenarios_wanted > 0) print_frames(driver, frames, floor_paced, floor_b2b, paced, b2b);

    // Sections with tables of their own go here, under the same driver.
    if (wanted("present") && (strcmp(driver, "x11") || display.desktop_w >= 3840))
        bench_present(frames / 3 > 100 ? frames / 3 : 100);

    if (!wanted("start-up")) return 0;
    printf("\nStart-up, wall ms from launch, %d runs each; ratios to the bare start-up's median:\n\n", STARTUP_RUNS);
    printf("| %-44s | %8s | %8s | %6s | %6s |\n", "start-up", "median", "worst", "med/b", "worst/b");
    print_rule(4);
    print_row("bare SDL: init, window, audio device, flip", bare, bare.median());
    print_row("game: to the press-a-key picture, sound on", game, bare.median());
    fflush(stdout);

    SDL_Quit();
    return 0;
}

// --- the floor alone, for bench/real_game.sh ---------------------------------

// A bare 800 x 480 window filled and flipped, paced as the game paces, on
// the display the environment names: the floor the real game's frames are
// compared with. Prints "floor MEDIAN P99".
static int floor_only(int frames)
{
    if (SDL_Init(SDL_INIT_VIDEO) < 0) return 1;
    if (!SDL_SetVideoMode(SCREEN_WIDTH, SCREEN_HEIGHT, 32, 0)) return 1;
    use_the_games_waits();
    pin(0, game_cpu);
    Samples s;
    bench_paced = true;
    measure_floor(s, frames);
    printf("floor %.4f %.4f\n", s.median(), s.percentile(99));
    SDL_Quit();
    return 0;
}

// --- the two passes, each in a process of its own ----------------------------

static int run_child_pass(const char* driver, int frames, const char* x_display, int x_pid)
{
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("SDL_VIDEODRIVER", driver, 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (x_display) setenv("DISPLAY", x_display, 1);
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
    use_the_games_waits();
    return report_replay_frames(time_replay_frames(path, SDL_PLATFORM, wall_ms));
}

int main(int argc, char** argv)
{
    int frames = 300;
    const char* pass = nullptr;
    int x_pid = 0;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--frames") && i + 1 < argc) frames = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--pass") && i + 1 < argc) pass = argv[++i];
        else if (!strcmp(argv[i], "--x-server-pid") && i + 1 < argc) x_pid = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--only") && i + 1 < argc) only = argv[++i];
        else if (!strcmp(argv[i], "--cpus") && i + 1 < argc) sscanf(argv[++i], "%d,%d", &game_cpu, &helper_cpu);
        else if (!strcmp(argv[i], "--startup") && i + 2 < argc) startup_child(argv[i + 1], atoi(argv[i + 2]));
        else if (!strcmp(argv[i], "--floor-only")) pass = "floor";
        else if (!strcmp(argv[i], "--replay-frames") && i + 1 < argc) return replay_frames(argv[++i]);
        else {
            fprintf(stderr, "usage: %s [--frames N] [--pass dummy|x11] [--cpus GAME,HELPER] [--only NAME]\n",
                    argv[0]);
            return 2;
        }
    }
    if (frames < 100) frames = 100;
    if (game_cpu < 0) pick_cpus();

    if (pass && !strcmp(pass, "floor")) {
        watch_x_server(x_pid);
        return floor_only(frames);
    }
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
        // The present section's full screens need a desktop of 3840 x 2160;
        // on the small one the window scale stays at 1 for the frames above.
        XServer big;
        if (wanted("present") && big.start("3840x2160x24")) {
            pin(big.pid, game_cpu);
            const char* saved_only = only;
            only = "present";
            status |= run_child_pass("x11", frames, big.display.c_str(), big.pid);
            only = saved_only;
        }
    } else {
        printf("\nx11: skipped, no Xvfb could be started\n");
    }
    return status;
}
