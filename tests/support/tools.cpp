// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/tools.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

// Answers what the tests ask of their surroundings: shell probes for programs, environment lookups
// for CI and the game folder, and plain file work. The functions do not call each other, and just
// the game folder is remembered between calls.
std::string missing_tools(std::initializer_list<const char*> names)
{
    std::string missing;
    for (const char* name : names) {
        const std::string probe = std::string("command -v '") + name + "' >/dev/null 2>&1";
        if (system(probe.c_str()) != 0) missing += (missing.empty() ? "" : " ") + std::string(name);
    }
    return missing;
}

bool running_under_ci()
{
    const char* ci = getenv("CI");
    return ci && *ci;
}

void remove_scratch_dir(const std::string& dir)
{
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    EXPECT_FALSE(ec) << "could not remove " << dir << ": " << ec.message();
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const std::string& game_dir()
{
    // Worked out on the first call and kept, so a later change to PLOX_GAME_DIR has no effect; an
    // empty value counts as unset.
    static const std::string dir = [] {
        const char* other = getenv("PLOX_GAME_DIR");
        return std::string(other && *other ? other : PLOX_BUILD_DIR);
    }();
    return dir;
}
