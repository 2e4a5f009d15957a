// SPDX-License-Identifier: GPL-2.0-or-later
// The status area (status picture, scanner, ships, bombs, scores, levels),
// the status message and the overlays drawn last over the play field.
#include <cstdio>

#include "app/catalogue.h"
#include "app/flags.h"
#include "game/game.h"
#include "render/draw.h"
#include "render/render.h"
#include "world/world.h"

static const int DIGIT_W = 24;
static const int DIGIT_H = 32;
static const int SCANNER_LEFT = 257;
static const int SCANNER_TOP = 6;

void show_message(int image)
{
    message_image = image;
    message_timer = MESSAGE_FRAMES;
}

void update_message_timer()
{
    if (message_timer > 0) --message_timer;
}

void draw_score(int x, int y, int value)
{
    char text[16];
    if (value == 0)
        std::snprintf(text, sizeof text, "    00");
    else
        std::snprintf(text, sizeof text, "%6d", value);
    // Blanks and a minus sign would cut a rectangle left of the digit strip,
    // which shows nothing; skipping them leaves the same empty cell.
    for (int i = 0; text[i]; ++i) {
        int digit = text[i] - '0';
        if (digit < 0 || digit > 9) continue;
        draw_image_part(IMG_NUMBERS, digit * DIGIT_W, 0, DIGIT_W, DIGIT_H, x + DIGIT_W * i, y);
    }
}

int scanner_x(int x)
{
    const PlayerState& pl = current_player_state();
    // 800 world pixels left of the screen's edge map to the scanner's left end.
    int v = x + pl.screen_x - pl.ship_x + 3040;
    if (v < 0) v += WORLD_WIDTH;
    while (v > WORLD_WIDTH - 1) v -= WORLD_WIDTH;
    return SCANNER_LEFT + v / 8;
}

static int scanner_row(int y) { return y / 8 + SCANNER_TOP; }

static void draw_scanner()
{
    const SurfaceGrid& grid = current_surface();
    for (int k = 0; k < SURFACE_COLUMNS; ++k) {
        int column = scanner_x(CELL_SIZE * k);
        for (int r = 0; r < SURFACE_ROWS; ++r) {
            int cell = grid.cells[k][r];
            if (cell < IMG_LAND_LEFT || cell > IMG_LAND_RIGHT) continue;
            draw_image_part(IMG_MAP_LAND, 4 * (cell - IMG_LAND_LEFT), 0, 4, 4, column, SCANNER_TOP + 4 * r);
        }
    }

    const Penguinoid* pengs = current_penguinoids();
    for (int i = 0; i < MAX_PENGUINOIDS; ++i) {
        const Penguinoid& p = pengs[i];
        if (!p.alive) continue;
        int sx = scanner_x(p.x);
        int sy = scanner_row(p.y);
        draw_image(IMG_MAP_PENG, sx, sy);
        bool in_trouble = p.mode == PENGUINOID_BEAMED || p.mode == PENGUINOID_ABDUCTED;
        if (in_trouble && session.frame_counter % 2 == 0) draw_image(IMG_MAP_ALERT, sx - 2, sy - 2);
    }

    const Enemy* enemies = current_enemies();
    for (int i = 0; i < MAX_ENEMIES; ++i) {
        const Enemy& e = enemies[i];
        if (!e.alive) continue;
        if (e.state == ENEMY_MATERIALISING && session.frame_counter % 2 != 0) continue;
        if (e.kind < ENEMY_UFO || e.kind > ENEMY_BOSS) continue;
        draw_image(IMG_MAP_UFO + e.kind, scanner_x(e.x), scanner_row(e.y));
    }

    const PlayerState& pl = current_player_state();
    draw_image(IMG_MAP_SHIP, 350 + (pl.screen_x + 8 * pl.x_speed) / 8, scanner_row(pl.ship_y));
}

static void draw_player_column(int p)
{
    const PlayerState& pl = players[p];
    int x0 = 630 * p;

    // Many spare ships or bombs are packed tighter, and only so many fit.
    int ship_step = pl.lives <= 6 ? 24 : 12;
    for (int i = 0; i < pl.lives && i <= 10; ++i) draw_image(IMG_SHIPS + p, x0 + i * ship_step, 24);

    int bomb_step = pl.smart_bombs <= 5 ? 13 : 7;
    int bomb_x = p == 0 ? 144 : 776;
    for (int i = 0; i < pl.smart_bombs && i <= 8; ++i) draw_image(IMG_SMART_BOMB, bomb_x, 60 - i * bomb_step);

    // The score of the player whose turn it is blinks.
    if (p != session.current_player || session.frame_counter % 10 <= 4) draw_score(x0, 40, pl.score);
    draw_score(x0, 0, pl.level);
}

void draw_status_area()
{
    draw_image(IMG_STATUS_AREA, 0, 0);
    draw_scanner();
    int count = session.num_players < 2 ? session.num_players : 2;
    for (int p = 0; p < count; ++p) draw_player_column(p);
}

// The row of surviving penguinoids under the bonus picture, which are
// counted off one by one from b = 154, or the no-bonus notice.
static void draw_bonus_icons(int b)
{
    int h = image_height(IMG_LEVEL_BONUS);
    int n = session.live_penguinoids;
    for (int i = 0; i < n && i < b / 5; ++i)
        if (b <= 153 || i > b - 154) draw_image(IMG_TUX_L0, (25 - n) * 16 + 32 * i, h + 96);
    if (n == 0 && b > h / 2)
        draw_image(IMG_NO_BONUS, (SCREEN_WIDTH - image_width(IMG_NO_BONUS)) / 2, h + 96);
}

static int wave_index(int i) { return ((i % 32) + 32) % 32; }

void draw_overlays()
{
    const PlayerState& pl = current_player_state();

    if (message_timer > 0 && message_image >= 0 && message_image < IMAGE_COUNT)
        draw_image(message_image, (SCREEN_WIDTH - image_width(message_image)) / 2, PLAYFIELD_TOP);

    int b = pl.bonus_timer;
    if (b > 0) {
        int w = image_width(IMG_LEVEL_BONUS);
        int h = image_height(IMG_LEVEL_BONUS);
        draw_image_part(IMG_LEVEL_BONUS, 0, 0, w, b < h ? b : h, (SCREEN_WIDTH - w) / 2, PLAYFIELD_TOP);
        draw_bonus_icons(b);
    }

    if (pl.lives < 0) {
        int w = image_width(IMG_GAME_OVER);
        int h = image_height(IMG_GAME_OVER);
        int left = (SCREEN_WIDTH - w) / 2;
        int top = (SCREEN_HEIGHT - h) / 2;
        for (int r = 0; r < h; ++r) {
            int x = static_cast<int>(left + 2 * wave_table[wave_index(session.frame_counter + r)]);
            draw_image_part(IMG_GAME_OVER, 0, r, w, 1, x, top + r);
        }
        // Keep the bonus count visible on top of the game-over picture.
        if (b > 0) draw_bonus_icons(b);
    }
}
