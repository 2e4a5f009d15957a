// SPDX-License-Identifier: GPL-2.0-or-later
// The command line, run against the real program: what each argument list
// prints on which stream, and the exit status.
#include <gtest/gtest.h>

#include "app/cmdline.h"
#include "app/flags.h"
#include "app_support.h"

namespace {

const std::string NO_FILE_WARNING_PREFIX = "Cannot read config & score file '";

struct CmdCase {
    const char* name;
    std::vector<std::string> args;
    const char* out;   // exact standard output
    std::string err;   // exact standard error after the settings warning
    int status;
};

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override { home = make_temp_dir(); }
    void TearDown() override { remove_tree(home); }
    std::string home;
};

// A malformed command line: one line naming what was wrong, then the usage.
std::string wrong(const char* what) { return std::string("ploxitaner: ") + what + "\n" + USAGE_TEXT; }

TEST_F(CommandLine, ArgumentsAgainstStreamsAndStatus)
{
    const CmdCase cases[] = {
        {"version", {"-v"}, "Ploxitaner 0.0.13\n", "", 0},
        {"long version", {"--version"}, VERSION_TEXT, "", 0},
        {"fullscreen then version opens nothing", {"-f", "-v"}, VERSION_TEXT, "", 0},
        {"sound off then help", {"--nosound", "-h"}, HELP_TEXT, "", 0},
        {"help stops the scan", {"--help", "junk"}, HELP_TEXT, "", 0},
        {"copying", {"--copying"}, COPYING_TEXT, "", 0},
        {"short copying", {"-c"}, COPYING_TEXT, "", 0},
        {"usage", {"-u"}, USAGE_TEXT, "", 0},
        {"unknown word", {"junk"}, "", wrong("unknown option 'junk'"), 1},
        {"unknown word stops the scan", {"junk", "-v"}, "", wrong("unknown option 'junk'"), 1},
        {"shortened option", {"--full"}, "", wrong("unknown option '--full'"), 1},
        {"upper-case option", {"-F"}, "", wrong("unknown option '-F'"), 1},
        {"option with a suffix", {"-vv"}, "", wrong("unknown option '-vv'"), 1},
        {"empty argument", {""}, "", wrong("unknown option ''"), 1},
        {"switches then unknown", {"-q", "-f", "--disable-sound", "x"}, "", wrong("unknown option 'x'"), 1},
        {"scale then version", {"--scale", "3", "-v"}, VERSION_TEXT, "", 0},
        {"largest scale", {"-f", "--scale", "8", "-v"}, VERSION_TEXT, "", 0},
        {"scale 0", {"--scale", "0", "-v"}, "", wrong("--scale takes 1 to 8, not '0'"), 1},
        {"scale 9", {"--scale", "9", "-v"}, "", wrong("--scale takes 1 to 8, not '9'"), 1},
        {"scale not a number", {"--scale", "two", "-v"}, "", wrong("--scale takes 1 to 8, not 'two'"), 1},
        {"scale with a suffix", {"--scale", "2x", "-v"}, "", wrong("--scale takes 1 to 8, not '2x'"), 1},
        {"scale without its number", {"--scale"}, "", wrong("--scale needs a number from 1 to 8"), 1},
        {"scale's number alone", {"2"}, "", wrong("unknown option '2'"), 1},
        {"scale joined to its number", {"--scale=2"}, "", wrong("unknown option '--scale=2'"), 1},
        {"replay without its file", {"--replay"}, "", wrong("--replay needs a file name"), 1},
        {"record without its file", {"-q", "--record"}, "", wrong("--record needs a file name"), 1},
    };
    const std::string warning = NO_FILE_WARNING_PREFIX + home + "/.ploxitanerrc'; using defaults!\n";
    for (const CmdCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = run_program(c.args, home, home);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, warning + c.err);
        EXPECT_EQ(r.status, c.status);
    }
    // A text option exits before anything is written.
    EXPECT_FALSE(path_exists(home + "/.ploxitanerrc"));
}

// The number after --scale is taken with it, not scanned as a word of its own.
TEST(ScaleOption, TakesTheNextArgumentAsItsNumber)
{
    const char* argv[] = {"ploxitaner", "--scale", "4", "-q"};
    scale_option = 0;
    sound_enabled = 1;
    EXPECT_EQ(scan_options(4, const_cast<char**>(argv)), -1);
    EXPECT_EQ(scale_option, 4);
    EXPECT_EQ(sound_enabled, 0);
    scale_option = 0;
    sound_enabled = 1;
}

TEST_F(CommandLine, SettingsAreReadBeforeTheOptions)
{
    // With a readable file there is no warning; a bad value in it cannot
    // change what the texts print.
    write_file(home + "/.ploxitanerrc", "# Ploxitaner Options File\n\nSCORE_HIGH = 5\n");
    RunResult r = run_program({"-v"}, home, home);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, VERSION_TEXT);

    // Without HOME the bare name in the working directory is tried first.
    r = run_program({"-v"}, "", home);
    EXPECT_EQ(r.err, "$HOME not set; saving config file to 'ploxitanerrc' in the current directory\n"
                     "Cannot read config & score file 'ploxitanerrc'; using defaults!\n");
    EXPECT_EQ(r.out, VERSION_TEXT);
    EXPECT_EQ(r.status, 0);
}

TEST(CopyingNotice, StatesTheLicenceTermsAndNoWarranty)
{
    const std::string text = COPYING_TEXT;
    EXPECT_EQ(text.rfind("\nPloxitaner 0.0.13\n", 0), 0u);
    for (const char* words : {"GNU General Public License", "version 2", "any later version", "WITHOUT ANY WARRANTY"})
        EXPECT_NE(text.find(words), std::string::npos) << words;
    // A short notice, not the licence itself.
    EXPECT_LT(text.size(), 1000u);
}

} // namespace
