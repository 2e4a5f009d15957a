// SPDX-License-Identifier: GPL-2.0-or-later
// A private virtual X server for tests that need a real display.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

// Xvfb of the given screen geometry ("640x400x24") on a display number it
// picks itself (-displayfd), so parallel tests never share one; stopped when
// this goes out of scope. It does not reset when its last client leaves: a
// client that connects twice in a row (as the display library's probe does)
// would otherwise be refused.
struct XServer {
    pid_t pid = -1;
    std::string display;  // ":N" once started
    // The server's own output goes to `log`.
    bool start(const std::string& geometry, const std::string& log = "/dev/null");
    // The same with Xvfb's screen arguments given whole, for several screens
    // or extensions: {"+xinerama", "-screen", "0", "...", "-screen", "1", "..."}.
    bool start_with(const std::vector<std::string>& screen_args, const std::string& log = "/dev/null");
    ~XServer();
};
