// SPDX-License-Identifier: GPL-2.0-or-later
// The table of the ten best games, with initials, and the file beside the
// settings file that keeps it between runs.
#pragma once
#include <cstddef>
#include <cstdint>

const int HIGHSCORE_COUNT = 10;
const int INITIALS_LENGTH = 3;
const int HIGHSCORE_LINE_MAX = 127;
// Far beyond ten lines; a longer file is not a table of ours.
const int HIGHSCORE_FILE_MAX = 1 << 20;

// What an initial may be, in the order Up steps through them: every one has
// a look of its own in the front-end font (a blank erases its cell).
const char INITIALS_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ-#= ";
const char DEFAULT_INITIALS[] = "AAA";

struct HighScoreEntry {
    char initials[INITIALS_LENGTH + 1];
    int32_t score;
    int32_t level;
};

// Best first; entries[0 .. count-1] are in use.
struct HighScoreTable {
    HighScoreEntry entries[HIGHSCORE_COUNT];
    int count;
};

extern HighScoreTable highscores;

// Set for the whole process when games must leave the table alone (a
// replay): no initials entry after a game and no save.
extern int highscore_entry_disabled;

// The place a score would take, 0..9, or -1 when it does not enter: a score
// must be above 0, and an equal score stays below those already there.
int highscore_rank(const HighScoreTable& t, int32_t score);
// Enters the game at its place, pushing the tenth entry out; returns the
// place or -1 (nothing changes).
int insert_highscore(HighScoreTable& t, const char* initials, int32_t score, int32_t level);

// One file line, without its newline: three initials, a blank, the score, a
// blank, the level. False for anything else.
bool parse_highscore_line(const char* line, HighScoreEntry* out);
// The whole file as text; returns its length, or 0 if it does not fit.
size_t format_highscores(const HighScoreTable& t, char* out, size_t size);

// Returns a newly allocated path the caller frees with free():
// ~/.ploxitaner-scores, or ploxitaner-scores in the current directory
// when HOME is not set.
char* highscores_path();
// Start-up: a missing file is an empty table; damaged lines are dropped
// with one warning; a file that cannot be read is never written.
void load_highscores();
// Replaces the file with the table; 0 on success. Prints its own message.
int save_highscores();
// Enters finished games into the table and saves it: under the save lock
// the file is read again, so that entries another running game saved
// since start-up stay, and these are inserted into it. places[i] gets the
// place of entries[i], or -1 when it no longer enters. 0 on success.
int save_highscore_entries(const HighScoreEntry* entries, int count, int* places);
