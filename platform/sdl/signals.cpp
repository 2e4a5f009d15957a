// SPDX-License-Identifier: GPL-2.0-or-later
// The signals that ask the program to end: a flag, set by a handler that
// does nothing else, which the event queue turns into INPUT_STOP.
#include <signal.h>

#include "platform/sdl/platform_sdl.h"

volatile std::sig_atomic_t stop_requested = 0;

static void on_stop_signal(int) { stop_requested = 1; }

void install_stop_signals()
{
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

bool stop_requested_now() { return stop_requested != 0; }
