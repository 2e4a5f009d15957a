// SPDX-License-Identifier: GPL-2.0-or-later
// The initials entry after a game and the high-score table, exposed so that
// tests can drive them one event and one frame at a time.
#pragma once
#include "app/highscores.h"
#include "app/platform.h"

const int HIGHSCORE_FRAME_MS = 33;
// The table stays ten seconds unless a key or button ends it sooner.
const int SCORE_TABLE_FRAMES = 10000 / HIGHSCORE_FRAME_MS;
const int INITIALS_BLINK_FRAMES = 8;

// Where the styled lines stand, in screen pixels. The table's lines are 25
// characters of 16 pixels, centred; the three initials 48 pixels tall.
const int TABLE_LEFT = 200;
const int TABLE_TOP = 124;
const int TABLE_LINE_STEP = 28;
const int INITIALS_LEFT = 312;
const int INITIALS_TOP = 236;
const int INITIALS_STEP = 64;
const int INITIALS_MARK_TOP = INITIALS_TOP + 56;

struct InitialsScreen {
    int player;           // 0 or 1
    int32_t score;
    int32_t level;
    int letter[INITIALS_LENGTH];  // indexes into INITIALS_ALPHABET
    int cursor;           // 0..2, the letter being changed
    int frame;
    int last_x_value;     // previous readings of the steering axes, so a
    int last_y_value;     // push counts once
    bool done;
    bool quit;            // window closed: the entry stands, the program ends
};

void initials_enter(InitialsScreen& s, int player, int32_t score, int32_t level);
void initials_handle_event(InitialsScreen& s, const InputEvent& e);
void initials_draw(const InitialsScreen& s);
// The initials as shown, NUL-terminated.
void initials_text(const InitialsScreen& s, char out[INITIALS_LENGTH + 1]);

struct ScoreTableScreen {
    int marked;           // bit i set: place i holds a new entry
    int frame;
    bool done;
    bool quit;
};

void score_table_enter(ScoreTableScreen& s, int marked);
void score_table_handle_event(ScoreTableScreen& s, const InputEvent& e);
void score_table_draw(const ScoreTableScreen& s);
