// SPDX-License-Identifier: GPL-2.0-or-later
// The three places a player reads about the game, --help and --usage, the
// manual page and the README, list the same options and keys, and the
// README's requirements are the packages build.sh installs: something added
// to one and forgotten in another fails here.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/cmdline.h"
#include "support/tools.h"

namespace {

// The text from the heading line `heading` up to the next line starting
// with `heading_start` (".SH " in the manual page, "## " in the README).
std::string section(const std::string& text, const std::string& heading, const std::string& heading_start)
{
    size_t from = text.find("\n" + heading + "\n");
    if (from == std::string::npos) return "";
    from += heading.size() + 2;
    size_t to = text.find("\n" + heading_start, from);
    return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// Option words ("--fullscreen", "-f") standing alone, not inside a word
// such as "full-screen". The manual page escapes its hyphens as "\-".
std::set<std::string> options_in(std::string text)
{
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    std::set<std::string> found;
    const std::regex word(R"((^|[^A-Za-z0-9-])(--?[a-z][a-z0-9-]*))");
    for (std::sregex_iterator it(text.begin(), text.end(), word), end; it != end; ++it) found.insert((*it)[2]);
    return found;
}

std::set<std::string> words_in(const std::string& text)
{
    std::set<std::string> found;
    std::string w;
    for (char c : text + " ") {
        if (std::isalnum(static_cast<unsigned char>(c))) w += c;
        else if (!w.empty()) found.insert(w), w.clear();
    }
    return found;
}

// The keys of the help text: the first column of each indented line,
// split at '/', without the joystick's Fire names.
std::set<std::string> keys_of_help()
{
    std::set<std::string> keys;
    std::istringstream lines(HELP_TEXT);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  ", 0) != 0) continue;
        std::istringstream cols(line);
        std::string first;
        cols >> first;
        std::istringstream names(first);
        for (std::string k; std::getline(names, k, '/');)
            if (!k.empty() && k.rfind("Fire", 0) != 0) keys.insert(k);
    }
    return keys;
}

const std::string MAN = read_file(PLOX_SOURCE_DIR "/dist/ploxitaner.6");
const std::string README = read_file(PLOX_SOURCE_DIR "/README.md");

TEST(Docs, ManualPageAndReadmeListTheOptionsOfTheUsageText)
{
    const std::set<std::string> usage = options_in(USAGE_TEXT);
    ASSERT_TRUE(usage.count("--fullscreen") && usage.count("-q")) << "the option words were not found";
    const std::set<std::string> man =
        options_in(section(MAN, ".SH SYNOPSIS", ".SH ") + section(MAN, ".SH OPTIONS", ".SH "));
    const std::set<std::string> readme = options_in(section(README, "## Command line", "## "));
    EXPECT_EQ(man, usage) << "manual page SYNOPSIS and OPTIONS";
    EXPECT_EQ(readme, usage) << "README, Command line";
}

TEST(Docs, ManualPageAndReadmeNameEveryKeyOfTheHelpText)
{
    const std::set<std::string> keys = keys_of_help();
    ASSERT_TRUE(keys.count("Escape") && keys.count("Tab") && keys.count("1")) << "the keys were not found";
    const std::set<std::string> man = words_in(section(MAN, ".SH CONTROLS", ".SH "));
    const std::set<std::string> readme = words_in(section(README, "## Controls", "## "));
    for (const std::string& k : keys) {
        EXPECT_TRUE(man.count(k)) << k << " is missing from the manual page's CONTROLS";
        EXPECT_TRUE(readme.count(k)) << k << " is missing from the README's Controls";
    }
}

// The words of a bash array assignment `NAME=(...)` in the script.
std::set<std::string> bash_array(const std::string& script, const std::string& name)
{
    std::set<std::string> words;
    size_t from = script.find("\n" + name + "=(");
    if (from == std::string::npos) return words;
    from += name.size() + 3;
    std::istringstream list(script.substr(from, script.find(')', from) - from));
    for (std::string w; list >> w;) words.insert(w);
    return words;
}

TEST(Docs, ReadmeRequirementsAreThePackagesTheScriptInstalls)
{
    const std::string script = read_file(PLOX_SOURCE_DIR "/build.sh");
    std::set<std::string> packages = bash_array(script, "PLAY_PACKAGES");
    ASSERT_TRUE(packages.count("libsdl1.2-dev")) << "no PLAY_PACKAGES in build.sh";
    const std::set<std::string> test = bash_array(script, "TEST_PACKAGES");
    ASSERT_TRUE(test.count("xvfb")) << "no TEST_PACKAGES in build.sh";
    packages.insert(test.begin(), test.end());
    for (const char* web : {"WEB_PACKAGES", "WEB_TEST_PACKAGES"}) {
        const std::set<std::string> more = bash_array(script, web);
        ASSERT_FALSE(more.empty()) << "no " << web << " in build.sh";
        packages.insert(more.begin(), more.end());
    }

    // The package names in backquotes in the README's requirements paragraph.
    const size_t at = README.find("\nRequirements (Debian");
    ASSERT_NE(at, std::string::npos);
    const std::string paragraph = README.substr(at, README.find("\n\n", at + 1) - at);
    std::set<std::string> listed;
    const std::regex quoted("`([a-z0-9][a-z0-9.+-]*)`");
    for (std::sregex_iterator it(paragraph.begin(), paragraph.end(), quoted), end; it != end; ++it)
        listed.insert((*it)[1]);
    EXPECT_EQ(listed, packages);
}

// The README's pictures are what software centres show: each one a
// screenshot of the metainfo, in the same order, with the same caption,
// and the published name is the file's own under docs/.
TEST(Docs, MetainfoScreenshotsAreTheReadmePictures)
{
    const std::string metainfo = read_file(PLOX_SOURCE_DIR "/dist/" PLOX_APP_ID ".metainfo.xml");
    std::vector<std::pair<std::string, std::string>> pictures, screenshots;
    const std::regex picture(R"(!\[([^\]]*)\]\((docs/[^)]+\.png)\))");
    for (std::sregex_iterator it(README.begin(), README.end(), picture), end; it != end; ++it)
        pictures.emplace_back((*it)[1], (*it)[2]);
    ASSERT_FALSE(pictures.empty()) << "no pictures in the README";
    const std::regex shot(R"(<caption>([^<]*)</caption>\s*<image>https://[^<]*/(docs/[^/<]+\.png)</image>)");
    for (std::sregex_iterator it(metainfo.begin(), metainfo.end(), shot), end; it != end; ++it)
        screenshots.emplace_back((*it)[1], (*it)[2]);
    EXPECT_EQ(screenshots, pictures);
    for (const auto& p : pictures) {
        std::ifstream png(PLOX_SOURCE_DIR "/" + p.second);
        EXPECT_TRUE(png.good()) << p.second;
    }
}

} // namespace
