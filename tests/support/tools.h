// SPDX-License-Identifier: GPL-2.0-or-later
// Outside programs some tests drive (Xvfb, xdotool, import, checkers).
#pragma once
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

// The named programs that are not on PATH, space separated; empty when all are.
std::string missing_tools(std::initializer_list<const char*> names);
// True when CI is set: there a missing tool is a failure, never a skip.
bool running_under_ci();
// Removes a test's scratch folder and everything in it; a failure to do so
// fails the test (it would leave the next run's files mixed with this one's).
void remove_scratch_dir(const std::string& dir);
// A whole file's bytes; empty when it cannot be read.
std::string read_file(const std::string& path);
// The build whose game the end-to-end tests start, install and read the
// data of: this one, unless PLOX_GAME_DIR names another build of the same
// source (the sanitizer pass has these checks, built plain, drive its
// instrumented game).
const std::string& game_dir();

// Skips the current test, naming what is missing, when a tool is not
// installed; fails it instead under CI, so a CI run cannot pass by skipping.
// Use at the top of a test body or SetUp.
#define PLOX_NEED_TOOLS(...)                                                   \
    do {                                                                       \
        const std::string plox_missing_ = missing_tools({__VA_ARGS__});        \
        if (!plox_missing_.empty()) {                                          \
            if (running_under_ci()) FAIL() << "missing under CI: " << plox_missing_; \
            GTEST_SKIP() << "skipped, not installed: " << plox_missing_        \
                         << " (./build.sh test installs the test tools)";      \
        }                                                                      \
    } while (0)
