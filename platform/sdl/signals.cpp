// SPDX-License-Identifier: GPL-2.0-or-later
// The signals that ask the program to end: a flag, set by a handler that
// does nothing else but wake the game's waits, which the event queue turns
// into INPUT_STOP.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "platform/sdl/platform_sdl.h"

volatile std::sig_atomic_t stop_requested = 0;

// Any of SDL's threads may take the signal, so the main thread's sleep is
// not interrupted by it: the handler writes a byte to this pipe, which the
// game's waits watch.
static int wake_pipe[2] = {-1, -1};

static void on_stop_signal(int)
{
    stop_requested = 1;
    if (wake_pipe[1] >= 0) {
        const int saved = errno;   // the interrupted code may be about to read it
        const char byte = 0;
        // A full pipe already wakes every wait; nothing is lost.
        if (write(wake_pipe[1], &byte, 1) < 0) {
        }
        errno = saved;
    }
}

void install_stop_signals()
{
    if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) wake_pipe[0] = wake_pipe[1] = -1;
    struct sigaction sa = {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    // Interrupted system calls go on: the loops see the stop within a frame.
    sa.sa_flags = SA_RESTART;
    static const int signals[] = {SIGTERM, SIGINT, SIGHUP};
    for (int sig : signals) {
        struct sigaction old;
        // A signal ignored from the start (nohup) stays ignored.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &sa, nullptr);
    }
}

int stop_wake_fd() { return wake_pipe[0]; }

bool stop_requested_now() { return stop_requested != 0; }
