// SPDX-License-Identifier: GPL-2.0-or-later
// Loaded into the real game (LD_PRELOAD) by bench/real_game.sh: at every
// push of a picture to the display (SDL_Flip, SDL_UpdateRect(s)) it notes
// the wall clock and the CPU time of the game's main thread, plus that of
// the X server when PLOX_FLIPCLOCK_X_PID names it, and writes one line per
// push to the file PLOX_FLIPCLOCK_OUT when the game ends:
//   wall_ms cpu_ms
// A frame's cost is the CPU time between two pushes. Pushes from any other
// thread are ignored; the records live in a fixed table, so noting one
// allocates nothing and takes no lock.
#include <SDL.h>
#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

const int MAX_RECORDS = 1 << 20;
struct Record {
    double wall, cpu;
};
Record records[MAX_RECORDS];
int record_count = 0;
bool x_watched = false;
clockid_t x_clock;

double clock_ms(clockid_t id)
{
    timespec t;
    if (clock_gettime(id, &t) != 0) return 0;
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

bool on_main_thread() { return syscall(SYS_gettid) == getpid(); }

void note()
{
    if (!on_main_thread() || record_count >= MAX_RECORDS) return;
    double cpu = clock_ms(CLOCK_THREAD_CPUTIME_ID);
    if (x_watched) cpu += clock_ms(x_clock);
    records[record_count++] = {clock_ms(CLOCK_REALTIME), cpu};
}

template <typename F>
F next(const char* name)
{
    void* f = dlsym(RTLD_NEXT, name);
    if (!f) {
        fprintf(stderr, "flipclock: no %s in the SDL library\n", name);
        _exit(1);
    }
    return reinterpret_cast<F>(f);
}

__attribute__((constructor)) void start()
{
    if (const char* pid = getenv("PLOX_FLIPCLOCK_X_PID"))
        x_watched = clock_getcpuclockid(atoi(pid), &x_clock) == 0;
}

__attribute__((destructor)) void finish()
{
    const char* path = getenv("PLOX_FLIPCLOCK_OUT");
    FILE* f = path ? fopen(path, "w") : nullptr;
    if (!f) return;
    for (int i = 0; i < record_count; ++i) fprintf(f, "%.3f %.4f\n", records[i].wall, records[i].cpu);
    fclose(f);
}

}  // namespace

extern "C" {

int SDL_Flip(SDL_Surface* s)
{
    static auto real = next<int (*)(SDL_Surface*)>("SDL_Flip");
    const int r = real(s);
    note();
    return r;
}

void SDL_UpdateRect(SDL_Surface* s, Sint32 x, Sint32 y, Uint32 w, Uint32 h)
{
    static auto real = next<void (*)(SDL_Surface*, Sint32, Sint32, Uint32, Uint32)>("SDL_UpdateRect");
    real(s, x, y, w, h);
    note();
}

void SDL_UpdateRects(SDL_Surface* s, int n, SDL_Rect* rects)
{
    static auto real = next<void (*)(SDL_Surface*, int, SDL_Rect*)>("SDL_UpdateRects");
    real(s, n, rects);
    note();
}
}
