// SPDX-License-Identifier: GPL-2.0-or-later
// The stop signals behind the real event queue: SIGTERM, SIGINT and SIGHUP,
// caught after SDL's own handlers, make every drain of the queue begin with
// an INPUT_STOP; a window close stays a window close.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <thread>

#include <vector>

#include "app/platform.h"
#include "platform/sdl/platform_sdl.h"
#include "support/fakes.h"

namespace {

std::vector<int> drain()
{
    std::vector<int> types;
    InputEvent e;
    while (SDL_PLATFORM.poll_event(&e)) types.push_back(e.type);
    return types;
}

class StopSignals : public ::testing::Test {
protected:
    void SetUp() override
    {
        open_test_screen();
        install_stop_signals();
        drain();
    }
    void TearDown() override
    {
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) signal(sig, SIG_DFL);
        stop_requested = 0;
        drain();
    }
};

TEST_F(StopSignals, EachSignalMakesEveryDrainBeginWithAStop)
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        stop_requested = 0;
        drain();
        EXPECT_EQ(drain(), std::vector<int>{}) << "no stop before the signal";
        raise(sig);
        SDL_Event close = {};
        close.type = SDL_QUIT;
        ASSERT_EQ(SDL_PushEvent(&close), 0);
        EXPECT_EQ(drain(), (std::vector<int>{INPUT_STOP, INPUT_QUIT}));
        EXPECT_EQ(drain(), std::vector<int>{INPUT_STOP}) << "and again in the next drain";
    }
}

// A stop ends every wait of the game at once (the game-over jingle's
// included): the real delay returns, and the platform reports the
// interruption without reading the queue.
TEST_F(StopSignals, AStopCutsEveryWaitShort)
{
    ASSERT_NE(SDL_PLATFORM.interrupted, nullptr);
    EXPECT_EQ(SDL_PLATFORM.interrupted(), 0);
    raise(SIGTERM);
    const Uint32 before = SDL_GetTicks();
    SDL_PLATFORM.delay(60000);
    // Far below the minute asked for, however busy the machine.
    EXPECT_LT(SDL_GetTicks() - before, 30000u);
    EXPECT_EQ(SDL_PLATFORM.interrupted(), 1);
    EXPECT_EQ(drain(), std::vector<int>{INPUT_STOP}) << "the stop is still there for the queue";
}

// The wait is one sleep the signal's handler wakes through a pipe: a stop
// taken by another of the program's threads (SDL's audio thread, say) ends
// it too, and without a stop it lasts the whole time asked for.
TEST_F(StopSignals, AStopTakenByAnotherThreadEndsTheWait)
{
    // By the system's clock: SDL's ticks may lag it by a millisecond.
    auto now_ms = [] {
        timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    };
    const double start = now_ms();
    SDL_PLATFORM.delay(40);
    EXPECT_GE(now_ms() - start, 40.0) << "no stop: the whole wait";

    const pid_t sleeper = static_cast<pid_t>(syscall(SYS_gettid));
    std::thread other([sleeper] {
        // Once this thread's caller is asleep in the wait.
        char path[64];
        snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(sleeper));
        for (;;) {
            char state = 0;
            if (FILE* f = fopen(path, "r")) {
                if (fscanf(f, "%*d (%*[^)]) %c", &state) != 1) state = 0;
                fclose(f);
            }
            if (state == 'S') break;
            usleep(1000);
        }
        pthread_kill(pthread_self(), SIGTERM);
    });
    const Uint32 before = SDL_GetTicks();
    SDL_PLATFORM.delay(60000);
    other.join();
    EXPECT_LT(SDL_GetTicks() - before, 30000u);
    EXPECT_EQ(SDL_PLATFORM.interrupted(), 1);
}

// A player who started the game with hangups ignored (nohup) keeps it so.
TEST_F(StopSignals, AnIgnoredHangupStaysIgnored)
{
    signal(SIGHUP, SIG_IGN);
    install_stop_signals();
    raise(SIGHUP);
    EXPECT_EQ(drain(), std::vector<int>{});
    raise(SIGINT);
    EXPECT_EQ(drain(), std::vector<int>{INPUT_STOP});
}

} // namespace
