// SPDX-License-Identifier: GPL-2.0-or-later
// The high-score table: where a game enters, the file's lines, and what a
// missing, damaged or unreadable file does.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/highscores.h"
#include "app_support.h"

namespace {

// A table as "ABC 500, DEF 300", best first.
std::string describe(const HighScoreTable& t)
{
    // An empty table gives an empty string. Levels are left out, so a test that cares about them
    // has to look at the entries or at the file's text.
    std::string out;
    for (int i = 0; i < t.count; ++i) {
        if (i) out += ", ";
        out += std::string(t.entries[i].initials) + " " + std::to_string(t.entries[i].score);
    }
    return out;
}

// A game as a test writes it down, without a level: table_of gives each one level 1.
struct Game {
    const char* initials;
    int32_t score;
};

// Builds the table through insert_highscore itself, so the games may be listed in any order and
// come out ranked. The returned place is ignored: a game that earns no place is simply absent from
// the result.
HighScoreTable table_of(const std::vector<Game>& games)
{
    HighScoreTable t{};
    for (const Game& g : games) insert_highscore(t, g.initials, g.score, 1);
    return t;
}

// Ten games of 1000 down to 100, named A.. J.
std::vector<Game> full_table()
{
    // The scores run from 1000 at i = 0 to 1000 - 900 = 100 at i = 9, so 100 is the score a
    // newcomer must beat once the table is full.
    static const char* names[] = {"AAA", "BBB", "CCC", "DDD", "EEE", "FFF", "GGG", "HHH", "III", "JJJ"};
    std::vector<Game> games;
    for (int i = 0; i < 10; ++i) games.push_back({names[i], 1000 - 100 * i});
    return games;
}

TEST(HighScoreTable, InsertionAndOrder)
{
    // The place counts from 0 for the top, and -1 means that the game does not enter. When it is
    // -1, the text after the insertion must equal the text before it.
    struct Case {
        const char* name;
        std::vector<Game> before;
        Game game;
        int place;
        const char* after;
    };
    // The cases below keep only a pointer into this string, so it must live as long as they do;
    // calling c_str() on a temporary there would leave them dangling.
    const std::string full = describe(table_of(full_table()));
    // With ten entries, 101 takes index 9 and pushes JJJ 100 out, while 100 only ties with JJJ and
    // is turned away. In a table with room, the same kind of tie still enters, one place below the
    // entry it equals.
    const Case cases[] = {
        {"first game", {}, {"NEW", 100}, 0, "NEW 100"},
        {"no points enter nothing", {}, {"NEW", 0}, -1, ""},
        {"between two", {{"AAA", 500}, {"BBB", 300}}, {"NEW", 400}, 1, "AAA 500, NEW 400, BBB 300"},
        {"a tie goes below the earlier entry", {{"AAA", 500}, {"BBB", 300}}, {"NEW", 300}, 2,
         "AAA 500, BBB 300, NEW 300"},
        {"a tie at the top", {{"AAA", 500}}, {"NEW", 500}, 1, "AAA 500, NEW 500"},
        {"best of a full table drops the tenth", full_table(), {"NEW", 2000}, 0,
         "NEW 2000, AAA 1000, BBB 900, CCC 800, DDD 700, EEE 600, FFF 500, GGG 400, HHH 300, III 200"},
        {"just above the tenth", full_table(), {"NEW", 101}, 9,
         "AAA 1000, BBB 900, CCC 800, DDD 700, EEE 600, FFF 500, GGG 400, HHH 300, III 200, NEW 101"},
        {"equal to the tenth of a full table", full_table(), {"NEW", 100}, -1, full.c_str()},
        {"below a full table", full_table(), {"NEW", 50}, -1, full.c_str()},
        // The file must read back whatever the screen handed over.
        {"initials outside the alphabet", {}, {"a?", 7}, 0, "AAA 7"},
        {"short initials", {}, {"Q", 7}, 0, "QAA 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HighScoreTable t = table_of(c.before);
        // The rank is asked before the insertion because the game would afterwards compete with
        // itself: 100 ranks 0 in an empty table, but 1 once NEW 100 is in it, since a tie goes
        // below. Both functions must agree on the place.
        EXPECT_EQ(highscore_rank(t, c.game.score), c.place);
        EXPECT_EQ(insert_highscore(t, c.game.initials, c.game.score, 3), c.place);
        EXPECT_EQ(describe(t), c.after);
    }
}

TEST(HighScoreTable, FileLines)
{
    struct Case {
        const char* line;
        bool good;
    };
    // A good line is exactly three initials, one space, a score from 1 to 2147483647, one space
    // and a level from 1 to 20, with nothing after it. The line of blank initials therefore starts
    // with four spaces, the fourth being the separator. A carriage return is refused here although
    // CrLfLinesAreRead loads such a file whole, so the line ending has to be gone before a line is
    // parsed.
    const Case cases[] = {
        {"ABC 123450 20", true},
        {"Z-# 5 1", true},
        {"    7 3", true},  // three blank initials
        {"ABC 2147483647 1", true},
        {"ABC 0 1", false},
        {"ABC 5 0", false},
        {"ABC 5 21", false},
        {"abc 5 1", false},
        {"AB 5 1", false},
        {"AB. 5 1", false},
        {"ABC  5 1", false},
        {"ABC 5 1 ", false},
        {"ABC 5 1\r", false},
        {"ABC -5 1", false},
        {"ABC +5 1", false},
        {"ABC 2147483648 1", false},
        {"ABC 5", false},
        {"ABC 5x 1", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each line gets a fresh entry and only the verdict is compared, so these cases promise
        // nothing about what a refused line leaves in the entry.
        HighScoreEntry e{};
        EXPECT_EQ(parse_highscore_line(c.line, &e), c.good);
    }
    HighScoreEntry e{};
    // The parse must succeed before the fields are worth reading, hence the assertion that stops
    // the test.
    ASSERT_TRUE(parse_highscore_line("Z-# 5 17", &e));
    EXPECT_EQ(std::string(e.initials), "Z-#");
    EXPECT_EQ(e.score, 5);
    EXPECT_EQ(e.level, 17);
}

// Tests of the file in a temporary home directory. They work on the global table highscores, which
// load_highscores fills and save_highscores writes.
class HighScoreFile : public TempHomeTest {
protected:
    HighScoreFile() : TempHomeTest(".ploxitaner-scores") {}
    void TearDown() override
    {
        TempHomeTest::TearDown();
        // The table is global and would carry over into the next test in this process. Setting the
        // count to 0 is enough, as entries beyond it are not looked at.
        highscores.count = 0;
    }
    // Loads the file; returns what went to standard error.
    std::string load()
    {
        // Only one capture of standard error can be active at a time, so it is opened and closed
        // within this call; a test may then capture the output of a save on its own.
        testing::internal::CaptureStderr();
        load_highscores();
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(HighScoreFile, WrittenTableReadsBack)
{
    // X#Z ties with ABC and was inserted later, so it is written second, ahead of the 200. The
    // initials with a blank inside check that the reader does not split lines at every space.
    highscores = table_of({{"ABC", 300}, {"- =", 200}, {"X#Z", 300}});
    // Makes one level differ from the 1 that table_of gives, at the highest value a line may hold.
    highscores.entries[0].level = 20;
    ASSERT_EQ(save_highscores(), 0);
    EXPECT_EQ(read_file(file), "# Ploxitaner high scores\nABC 300 20\nX#Z 300 1\n- = 200 1\n");
    HighScoreTable written = highscores;
    // Emptied so that what is compared below can only have come from the file.
    highscores.count = 0;
    EXPECT_EQ(load(), "");
    EXPECT_EQ(describe(highscores), describe(written));
    EXPECT_EQ(highscores.entries[0].level, 20);
}

TEST_F(HighScoreFile, MissingFileIsAnEmptyTableSilently)
{
    // An entry left in memory shows that loading clears the table even when there is nothing to
    // read.
    highscores = table_of({{"OLD", 5}});
    EXPECT_EQ(load(), "");
    EXPECT_EQ(highscores.count, 0);
    EXPECT_FALSE(path_exists(file));
}

TEST_F(HighScoreFile, DamagedLinesAreDroppedWithOneWarningAndOnlyASaveRewrites)
{
    // Out of order, eleven good lines among bad ones, and a line too long
    // for one read.
    const std::string text = "# Ploxitaner high scores\n"
                             "AAA 100 1\n"
                             "garbage\n"
                             "BBB 900 2\n"
                             "\n"
                             "CCC 100 3\n"
                             "DDD 0 1\n"
                             "EEE 800 4\n"
                             "FFF 700 4\n"
                             "GGG 600 4\n" +
                             std::string(300, 'x') + "\n"
                             "HHH 500 4\n"
                             "III 400 4\n"
                             "JJJ 300 4\n"
                             "KKK 200 4\n"
                             "LLL 100 4";  // no newline at the end
    write_file(file, text);
    // The whole output is compared, so several bad lines must still give a single message. LLL 100
    // stays out because it only ties with the tenth entry, CCC 100.
    EXPECT_EQ(load(), "High-score file '" + file + "' has damaged lines; only the good ones are kept!\n");
    // The earlier of the equal scores stays above; the twelfth good line is out.
    EXPECT_EQ(describe(highscores),
              "BBB 900, EEE 800, FFF 700, GGG 600, HHH 500, III 400, JJJ 300, KKK 200, AAA 100, CCC 100");
    EXPECT_EQ(read_file(file), text) << "loading rewrote the file";

    // NEW 1000 goes to the top of a full table and pushes out CCC 100, which is why the file below
    // ends with AAA.
    insert_highscore(highscores, "NEW", 1000, 5);
    ASSERT_EQ(save_highscores(), 0);
    EXPECT_EQ(read_file(file), "# Ploxitaner high scores\nNEW 1000 5\nBBB 900 2\nEEE 800 4\nFFF 700 4\nGGG 600 4\n"
                               "HHH 500 4\nIII 400 4\nJJJ 300 4\nKKK 200 4\nAAA 100 1\n");
    // The save left only good lines behind, so the warning does not come back.
    EXPECT_EQ(load(), "");
}

// A file edited on a system whose lines end in CR LF keeps every game; the
// table is written back with plain newlines.
TEST_F(HighScoreFile, CrLfLinesAreRead)
{
    write_file(file, "# Ploxitaner high scores\r\nABC 900 3\r\nDEF 500 2\r\nGHI 100 1");
    EXPECT_EQ(load(), "");
    EXPECT_EQ(describe(highscores), "ABC 900, DEF 500, GHI 100");
    HighScoreEntry e = {"NEW", 700, 4};
    // Starts at a value other than the expected 1, so a place that was never filled in fails the
    // check.
    int place = -1;
    ASSERT_EQ(save_highscore_entries(&e, 1, &place), 0);
    EXPECT_EQ(place, 1);
    EXPECT_EQ(read_file(file), "# Ploxitaner high scores\nABC 900 3\nNEW 700 4\nDEF 500 2\nGHI 100 1\n");
}

// Two games running at once each read the table at start-up; an entry one
// of them saved since is read again and kept when the other saves its own.
TEST_F(HighScoreFile, AnEntrySavedByAnotherGameStays)
{
    write_file(file, "# Ploxitaner high scores\nOLD 100 1\n");
    EXPECT_EQ(load(), "");
    // The child gets its own copy of the loaded table. What it saves reaches the parent through
    // the file alone, as with two separate programs.
    pid_t other = fork();
    if (other == 0) {
        HighScoreEntry e = {"BBB", 902, 2};
        int place;
        // A failed expectation in the child would not be counted by the parent, so the result
        // travels in the exit status. Using _exit also skips the exit handlers inherited from the
        // test program.
        _exit(save_highscore_entries(&e, 1, &place) == 0 && place == 0 ? 0 : 1);
    }
    int status = -1;
    // Waiting here fixes the order: the other game has saved before this one does.
    ASSERT_EQ(waitpid(other, &status, 0), other);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    HighScoreEntry mine[2] = {{"AAA", 901, 3}, {"CCC", 50, 1}};
    // Neither a rank nor the -1 of a game that does not enter, so an unwritten place is noticed.
    int places[2] = {-2, -2};
    ASSERT_EQ(save_highscore_entries(mine, 2, places), 0);
    // The parent's own table still holds only OLD 100, where 901 would rank 0; place 1 shows that
    // BBB 902 was read from the file first. CCC follows at 3, below AAA from the same call.
    EXPECT_EQ(places[0], 1);
    EXPECT_EQ(places[1], 3);
    EXPECT_EQ(describe(highscores), "BBB 902, AAA 901, OLD 100, CCC 50");
    EXPECT_EQ(read_file(file), "# Ploxitaner high scores\nBBB 902 2\nAAA 901 3\nOLD 100 1\nCCC 50 1\n");
}

TEST_F(HighScoreFile, UnreadableFileIsNeverOverwritten)
{
    // A directory opens but cannot be read.
    ASSERT_EQ(mkdir(file.c_str(), 0700), 0);
    // Something inside the directory makes its removal or replacement visible afterwards.
    write_file(file + "/inside", "kept");
    highscores = table_of({{"OLD", 5}});
    EXPECT_EQ(load(), "Cannot read high-score file '" + file + "'; it is left as it is!\n");
    EXPECT_EQ(highscores.count, 0);

    // The game still enters the table in memory; it is the save that must refuse, with a non-zero
    // result and its own message.
    insert_highscore(highscores, "NEW", 1000, 5);
    testing::internal::CaptureStderr();
    EXPECT_NE(save_highscores(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "High-score file '" + file + "' could not be read, so it is not overwritten!\n");
    EXPECT_EQ(list_dir(file), std::vector<std::string>{"inside"});
    EXPECT_EQ(read_file(file + "/inside"), "kept");
    // The home directory holds nothing else, so the refused save left no temporary file behind.
    EXPECT_EQ(list_dir(home), std::vector<std::string>{".ploxitaner-scores"});
}

// A FIFO nobody writes to and an endless device would hang a plain read at
// start-up; each is refused at once (a child with an alarm fails rather
// than hangs) and the file is never replaced.
TEST_F(HighScoreFile, FifosAndEndlessDevicesAreRefusedWithoutHanging)
{
    struct Case {
        const char* name;
        bool fifo;
    };
    for (const Case& c : {Case{"fifo", true}, Case{"link to /dev/zero", false}}) {
        SCOPED_TRACE(c.name);
        // Clears what the previous round made, since mkfifo and symlink both fail on a name that
        // exists. In the first round there is nothing to remove, and the result is ignored.
        unlink(file.c_str());
        if (c.fifo) ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        else ASSERT_EQ(symlink("/dev/zero", file.c_str()), 0);
        // Status 3 means that entries were loaded and 4 that the save went through. A hang ends by
        // the alarm's signal after five seconds, which is not an exit with status 0 and so fails.
        // The child's changes to the table do not reach this process.
        EXPECT_EXIT(
            {
                alarm(5);
                load_highscores();
                if (highscores.count != 0) _exit(3);
                insert_highscore(highscores, "NEW", 1000, 5);
                _exit(save_highscores() != 0 ? 0 : 4);
            },
            ::testing::ExitedWithCode(0), "Cannot read high-score file");
        struct stat st;
        // lstat looks at the name itself; stat would follow the link and report the device behind
        // it.
        ASSERT_EQ(lstat(file.c_str(), &st), 0);
        EXPECT_EQ(c.fifo ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode), true) << "the file was replaced";
    }
}

TEST_F(HighScoreFile, WithoutHomeTheCurrentDirectoryIsUsed)
{
    // The working directory belongs to the whole process, so it is remembered and restored for the
    // tests that follow.
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    ASSERT_EQ(chdir(home.c_str()), 0);
    unsetenv("HOME");
    // Without a home directory the name has no leading dot.
    write_file("ploxitaner-scores", "ABC 42 2\n");
    // The results are gathered first and compared only after the change back, so a failed
    // comparison cannot strand later tests in the temporary directory.
    std::string err = load();
    insert_highscore(highscores, "DEF", 43, 1);
    int saved = save_highscores();
    std::string text = read_file("ploxitaner-scores");
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(text, "# Ploxitaner high scores\nDEF 43 1\nABC 42 2\n");
}

} // namespace
