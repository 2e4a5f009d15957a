// SPDX-License-Identifier: GPL-2.0-or-later
// One version, CMake's project version, in every place that states it: the
// text options, the manual page's header, the metainfo's newest release and
// the header of a recorded replay. A place still written by hand drifts
// from the others at the next release; this fails then.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "app/cmdline.h"
#include "app/replay.h"
#include "support/tools.h"

namespace {

const std::string VERSION = PLOX_PROJECT_VERSION;
const std::string DATE = PLOX_RELEASE_DATE;

TEST(Version, EveryPlaceStatesTheProjectVersion)
{
    ASSERT_TRUE(std::regex_match(VERSION, std::regex(R"(\d+\.\d+\.\d+)"))) << VERSION;

    // The texts keep their exact form.
    EXPECT_EQ(std::string(VERSION_TEXT), "Ploxitaner " + VERSION + "\n");
    EXPECT_EQ(std::string(HELP_TEXT).rfind("\nPloxitaner " + VERSION + "\n\n", 0), 0u);
    EXPECT_EQ(std::string(COPYING_TEXT).rfind("\nPloxitaner " + VERSION + "\n\n", 0), 0u);

    // The manual page as the build configured it, and the metainfo's first
    // (newest) release; both carry the release date too.
    const std::string man = read_file(PLOX_BUILD_DIR "/dist/ploxitaner.6");
    EXPECT_EQ(man.substr(0, man.find('\n')), ".TH PLOXITANER 6 \"" + DATE + "\" \"Ploxitaner " + VERSION + "\" \"Games\"");
    const std::string metainfo = read_file(PLOX_BUILD_DIR "/dist/" PLOX_APP_ID ".metainfo.xml");
    std::smatch release;
    ASSERT_TRUE(std::regex_search(metainfo, release, std::regex(R"re(<release version="([^"]*)" date="([^"]*)")re")))
        << "no release in the metainfo";
    EXPECT_EQ(release[1], VERSION);
    EXPECT_EQ(release[2], DATE);
    for (const char* placeholder : {"@PLOX_", "@CMAKE_"}) {
        EXPECT_EQ(man.find(placeholder), std::string::npos) << "left unfilled in the manual page";
        EXPECT_EQ(metainfo.find(placeholder), std::string::npos) << "left unfilled in the metainfo";
    }

    // A replay's header names the game that recorded it.
    char dir[] = "/tmp/plox-version-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/header.rep";
    ASSERT_TRUE(start_recording(path.c_str()));
    finish_recording();
    EXPECT_EQ(read_file(path), "PLOXITANER REPLAY 1\nGAME_VERSION " + VERSION + "\n");
    unlink(path.c_str());
    rmdir(dir);
}

} // namespace
