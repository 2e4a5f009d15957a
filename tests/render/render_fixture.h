// SPDX-License-Identifier: GPL-2.0-or-later
// A quiet game scene for drawing tests: flat test pictures, empty pools, no
// land, stars parked off screen, and a camera whose view x is world x - 600.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "app/catalogue.h"
#include "app/media.h"
#include "app/random.h"
#include "game/game.h"
#include "render/draw.h"
#include "render/render.h"
#include "support/fakes.h"
#include "world/world.h"

const Rgb BLACK = {0, 0, 0};
const Rgb WHITE = {255, 255, 255};

class RenderTest : public ::testing::Test {
protected:
    static const int CAMERA_LEFT = 600;

    void SetUp() override
    {
        install_fakes();
        install_test_images();
        seed_random(1234);
        reset_scene();
    }

    void reset_scene()
    {
        std::memset(&session, 0, sizeof session);
        session.num_players = 1;
        session.frame_counter = 2;
        std::memset(players, 0, sizeof players);
        for (PlayerState& p : players) {
            p.ship_x = 1000;
            p.screen_x = 400;
            p.ship_y = 240;
            p.facing = 1;
            p.lives = 3;
            p.smart_bombs = 3;
            p.level = 1;
        }
        std::memset(enemy_pools, 0, sizeof enemy_pools);
        std::memset(penguinoid_tables, 0, sizeof penguinoid_tables);
        std::memset(bullets, 0, sizeof bullets);
        std::memset(lasers, 0, sizeof lasers);
        for (SurfaceGrid& g : surfaces)
            for (auto& column : g.cells)
                for (int32_t& cell : column) cell = CELL_EMPTY;
        // x 1119 puts every star at s = 818 with this camera: off screen.
        for (Star& s : stars) s = {1119, 80};
        clear_effects();
        message_timer = 0;
        message_image = 0;
    }

    // The current player's record.
    static PlayerState& me() { return current_player_state(); }
};

// Replaces a test picture with vertical strips of `strip` pixels, strip i in
// colour strip_rgb(i), so that tests can tell which part of a picture was cut.
inline Rgb strip_rgb(int i) { return {10 + 20 * i, 200, 100}; }
inline void install_striped_image(int image, int w, int h, int strip)
{
    SDL_FreeSurface(images[image]);
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, screen->format->Rmask, screen->format->Gmask,
                                          screen->format->Bmask, 0);
    for (int i = 0; i * strip < w; ++i) {
        Rgb c = strip_rgb(i);
        SDL_Rect r = {static_cast<Sint16>(i * strip), 0, static_cast<Uint16>(strip), static_cast<Uint16>(h)};
        SDL_FillRect(s, &r, SDL_MapRGB(s->format, static_cast<Uint8>(c.r), static_cast<Uint8>(c.g),
                                       static_cast<Uint8>(c.b)));
    }
    SDL_SetColorKey(s, SDL_SRCCOLORKEY, SDL_MapRGB(s->format, 255, 255, 255));
    images[image] = s;
}

inline void install_sized_image(int image, int w, int h)
{
    SDL_FreeSurface(images[image]);
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, screen->format->Rmask, screen->format->Gmask,
                                          screen->format->Bmask, 0);
    SDL_FillRect(s, nullptr, test_colour(image));
    SDL_SetColorKey(s, SDL_SRCCOLORKEY, SDL_MapRGB(s->format, 255, 255, 255));
    images[image] = s;
}
