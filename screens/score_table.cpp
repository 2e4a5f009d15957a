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
#include "screens/styled_text.h"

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

void score_table_draw(const ScoreTableScreen& s)
{
    fill_screen_rect(0, 0, 800, 480, 0, 0, 0);
    draw_styled_centred(36, "HIGH SCORES", LOOK_HEADING);
    draw_styled_text(TABLE_LEFT, TABLE_TOP - 34, "    NAME      SCORE  LEVEL", LOOK_LABEL);
    char line[64];
    for (int i = 0; i < HIGHSCORE_COUNT; ++i) {
        const int y = TABLE_TOP + TABLE_LINE_STEP * i;
        if (i >= highscores.count) {
            snprintf(line, sizeof line, "%2d", i + 1);
            draw_styled_text(TABLE_LEFT, y, line, LOOK_LINE);
            continue;
        }
        const HighScoreEntry& e = highscores.entries[i];
        snprintf(line, sizeof line, "%2d  %s  %9d  %5d", i + 1, e.initials, static_cast<int>(e.score),
                 static_cast<int>(e.level));
        // A new entry stands out in gold, with the word NEW after it.
        const bool fresh = (s.marked & (1 << i)) != 0;
        draw_styled_text(TABLE_LEFT, y, line, fresh ? LOOK_NEW_LINE : LOOK_LINE);
        if (fresh) draw_styled_text(TABLE_LEFT + styled_text_width(line, LOOK_NEW_LINE) + 32, y, "NEW", LOOK_NEW_LINE);
    }
    if (highscores.count == 0)
        draw_styled_centred(TABLE_TOP + TABLE_LINE_STEP * HIGHSCORE_COUNT + 8, "NO SCORES YET", LOOK_LABEL);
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
        // The whole picture goes out with the flip.
        score_table_draw(s);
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
