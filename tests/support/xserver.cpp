// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/xserver.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs Xvfb as a child process and learns its display number through a pipe. Both start calls end
// in one fork and exec; the parent then blocks until a whole line or end of file arrives, and the
// destructor stops and reaps the child by its stored pid.
bool XServer::start(const std::string& geometry, const std::string& log)
{
    return start_with({"-screen", "0", geometry}, log);
}

bool XServer::start_with(const std::vector<std::string>& screen_args, const std::string& log)
{
    std::vector<std::string> words = {"Xvfb", "-displayfd", "3"};
    words.insert(words.end(), screen_args.begin(), screen_args.end());
    for (const char* w : {"-nolisten", "tcp", "-noreset"}) words.push_back(w);
    std::vector<char*> argv;
    // These pointers reach into the strings of words, which must stay unchanged until the exec.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        close(fds[0]);
        if (fds[1] != 3) {
            dup2(fds[1], 3);
            close(fds[1]);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // If the parent kept its write end open, an Xvfb that died early would give no end of file and
    // the read below would hang.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return false;
    }
    // Xvfb writes its display number once it accepts connections.
    std::string digits;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') digits += c;
    close(fds[0]);
    if (digits.empty()) return false;
    display = ":" + digits;
    return true;
}

XServer::~XServer()
{
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}
