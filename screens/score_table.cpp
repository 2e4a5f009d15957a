// SPDX-License-Identifier: GPL-2.0-or-later
// The high-score table screen, and the entry of a finished game's scores.
#include <cstdio>
#include <cstring>

#include "app/flags.h"
#include "app/highscores.h"
#include "game/game.h"
#include "render/draw.h"
#include "screens/highscore_screens.h"
#include "screens/screens.h"

static const int TABLE_FIRST_ROW = 13;
static const int TABLE_ROW_STEP = 2;

void score_table_enter(ScoreTableScreen& s, int marked)
{
    s.marked = marked;
    s.frame = 0;
    s.done = false;
    s.quit = false;
}

void score_table_handle_event(ScoreTableScreen& s, const InputEvent& e)
{
    switch (e.type) {
    case INPUT_KEY_DOWN: s.done = true; break;
    case INPUT_JOY_BUTTON_DOWN: s.done = true; break;
    case INPUT_QUIT:
    case INPUT_STOP: s.done = true; s.quit = true; break;
    default: break;
    }
}

static void draw_centred(int row, const char* text)
{
    draw_text(50 - static_cast<int>(strlen(text)) / 2, row, text);
}

// One row of the table: "%2d  ABC  %9d  %5d", 25 columns wide.
static const int TABLE_COLUMN = 50 - 25 / 2;

void score_table_draw(const ScoreTableScreen& s)
{
    fill_screen_rect(0, 0, 800, 480, 0, 0, 0);
    draw_centred(8, "HIGH SCORES");
    draw_text(TABLE_COLUMN, 11, "    NAME      SCORE  LEVEL");
    char line[64];
    for (int i = 0; i < HIGHSCORE_COUNT; ++i) {
        const int row = TABLE_FIRST_ROW + TABLE_ROW_STEP * i;
        if (i >= highscores.count) {
            snprintf(line, sizeof line, "%2d", i + 1);
            draw_text(TABLE_COLUMN, row, line);
            continue;
        }
        const HighScoreEntry& e = highscores.entries[i];
        snprintf(line, sizeof line, "%2d  %s  %9d  %5d", i + 1, e.initials, static_cast<int>(e.score),
                 static_cast<int>(e.level));
        if (s.marked & (1 << i)) {
            draw_text_framed(TABLE_COLUMN, row, line);
            draw_text(TABLE_COLUMN + static_cast<int>(strlen(line)) + 2, row, "NEW");
        } else {
            draw_text(TABLE_COLUMN, row, line);
        }
    }
    if (highscores.count == 0) draw_centred(TABLE_FIRST_ROW + TABLE_ROW_STEP * HIGHSCORE_COUNT + 1, "NO SCORES YET");
}

int run_score_table(int marked)
{
    static ScoreTableScreen s;
    score_table_enter(s, marked);
    while (!s.done && s.frame < SCORE_TABLE_FRAMES) {
        const uint32_t start = platform->ticks();
        InputEvent e;
        while (platform->poll_event(&e)) score_table_handle_event(s, e);
        s.frame += 1;
        // The whole picture goes out with the flip; strips pushed by the
        // text as well would only send the same pixels twice.
        set_text_pushes(false);
        score_table_draw(s);
        set_text_pushes(true);
        platform->flip();
        const uint32_t elapsed = platform->ticks() - start;
        if (elapsed < HIGHSCORE_FRAME_MS) platform->delay(HIGHSCORE_FRAME_MS - elapsed);
    }
    return s.quit ? 1 : 0;
}

int discard_typed_ahead()
{
    int quit = 0;
    InputEvent e;
    while (platform->poll_event(&e))
        if (e.type == INPUT_QUIT || e.type == INPUT_STOP) quit = 1;
    return quit;
}

int show_high_scores()
{
    return run_score_table(0);
}

int run_high_score_entry()
{
    if (highscore_entry_disabled) return 0;
    int quit = 0;
    HighScoreEntry entries[2];
    int count = 0;
    const int num_players = session.num_players == 2 ? 2 : 1;
    // Keys pressed during the game-over jingle were meant for the game, not
    // as the answer of a screen nobody has seen yet.
    if (discard_typed_ahead()) quit = 1;
    // Player one first, so of two equal scores player one's stays above.
    for (int p = 0; p < num_players; ++p) {
        const PlayerState& ps = players[p];
        if (highscore_rank(highscores, ps.score) < 0) continue;
        HighScoreEntry& e = entries[count++];
        // After a window close the next player gets no screen, but keeps
        // the game under the default initials.
        if (quit) strcpy(e.initials, DEFAULT_INITIALS);
        else quit = run_initials_screen(p, ps.score, ps.level, e.initials);
        e.score = ps.score;
        e.level = ps.level;
    }
    if (count == 0) return quit;
    int places[2];
    save_highscore_entries(entries, count, places);
    int marked = 0;
    for (int i = 0; i < count; ++i) {
        const int place = places[i];
        if (place < 0) continue;
        // Player one's mark moves down with his entry when player two's
        // lands above it.
        const int above = marked & ((1 << place) - 1);
        marked = (above | ((marked >> place) << (place + 1)) | (1 << place)) & ((1 << HIGHSCORE_COUNT) - 1);
    }
    if (quit) return 1;
    if (discard_typed_ahead()) return 1;
    return run_score_table(marked);
}
