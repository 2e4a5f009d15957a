// SPDX-License-Identifier: GPL-2.0-or-later
// Helpers of the shell's tests: temporary directories, whole files, and a
// run of the real program with both output streams captured.
#pragma once
#include <sys/types.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <vector>

#include "support/tools.h"
#include "support/xserver.h"

struct RunResult {
    std::string out;
    std::string err;
    int status;  // exit status, or 128 + signal
};

// Runs PLOX_BUILD_DIR/ploxitaner with the arguments in `cwd`, HOME set to
// `home` (unset when empty); stdin is /dev/null. The child is killed by an
// alarm after 20 s so a hang fails the test instead of stalling it.
RunResult run_program(const std::vector<std::string>& args, const std::string& home, const std::string& cwd);

std::string make_temp_dir();
void remove_tree(const std::string& path);
void write_file(const std::string& path, const std::string& text);
bool path_exists(const std::string& path);
// Names in a directory, without "." and "..".
std::vector<std::string> list_dir(const std::string& path);
// A data tree under `dir` whose image files link to the built ones, with the
// named catalogue files left out; no sounds or music unless asked for.
void link_data_tree(const std::string& dir, const std::vector<std::string>& leave_out, bool with_audio);

// A test with HOME pointed at a fresh temporary folder, `file` named
// `name` inside it; HOME comes back and the folder goes afterwards.
class TempHomeTest : public ::testing::Test {
protected:
    explicit TempHomeTest(const char* name) : file_name(name) {}
    void SetUp() override
    {
        const char* h = getenv("HOME");
        had_home = h != nullptr;
        if (h) old_home = h;
        home = make_temp_dir();
        setenv("HOME", home.c_str(), 1);
        file = home + "/" + file_name;
    }
    void TearDown() override
    {
        if (had_home) setenv("HOME", old_home.c_str(), 1);
        else unsetenv("HOME");
        remove_tree(home);
    }
    std::string home, file, old_home;
    bool had_home = false;

private:
    const char* file_name;
};

