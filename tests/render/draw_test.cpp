// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "app/catalogue.h"
#include "app/media.h"
#include "render/draw.h"
#include "support/fakes.h"

namespace {

// Pixels of the screen box (x, y, w, h), clipped to the screen.
std::vector<Uint32> screen_box(int x, int y, int w, int h)
{
    std::vector<Uint32> out;
    SDL_LockSurface(screen);
    for (int row = y < 0 ? 0 : y; row < y + h && row < screen->h; ++row)
        for (int col = x < 0 ? 0 : x; col < x + w && col < screen->w; ++col)
            out.push_back(reinterpret_cast<Uint32*>(static_cast<Uint8*>(screen->pixels) + row * screen->pitch)[col]);
    SDL_UnlockSurface(screen);
    return out;
}

// Parts of the real pictures come from plain twins of the run-length-encoded
// images; every part must look as the encoded picture's own blit does: keyed
// pixels left alone, clipped to the picture and to the screen. Pictures of
// SDL's own loading get a copy of the rows; those of the game's loader get a
// twin over the same pixels, which SDL's encoding must leave in place.
class DrawImagePartLoaded : public ::testing::TestWithParam<bool> {};

TEST_P(DrawImagePartLoaded, PartsFromTheTwinMatchTheEncodedPicture)
{
    ASSERT_TRUE(load_built_images(GetParam()));
    const Uint32 under = SDL_MapRGB(screen->format, 40, 90, 160);
    struct Part { int sx, sy, w, h, x, y; };
    int compared = 0, keyed_seen = 0;
    for (int image = 0; image < IMAGE_COUNT; ++image) {
        SDL_Surface* encoded = images[image];
        const int w = encoded->w, h = encoded->h;
        std::vector<Part> parts = {
            {0, h - 1, w, 1, 100, 50},          // the last row, deepest in the runs
            {0, h / 2, w, 1, -7, 60},           // a middle row, off the left edge
            {w / 3, h / 3, 4, 4, 300, 200},     // a particle's spot
            {w - 2, h - 2, 4, 4, 400, 200},     // a spot hanging over the corner
            {26, 26, 4, 4, 500, 200},           // a particle's farthest spot
            {0, 0, w, h / 2 + 1, 10, 300},      // the top half
            {1, 1, w, h, 795, 470},             // nearly whole, off two edges
        };
        for (const Part& p : parts) {
            const int bw = p.w < w ? p.w : w, bh = p.h < h ? p.h : h;
            SDL_FillRect(screen, nullptr, under);
            blit_surface(encoded, p.sx, p.sy, p.w, p.h, p.x, p.y);
            const std::vector<Uint32> reference = screen_box(p.x, p.y, bw, bh);
            SDL_FillRect(screen, nullptr, under);
            draw_image_part(image, p.sx, p.sy, p.w, p.h, p.x, p.y);
            const std::vector<Uint32> fast = screen_box(p.x, p.y, bw, bh);
            ASSERT_EQ(fast, reference) << IMAGE_PATHS[image] << " part " << p.sx << "," << p.sy << " " << p.w
                                       << "x" << p.h << " at " << p.x << "," << p.y;
            for (Uint32 v : fast) keyed_seen += v == under;
            ++compared;
        }
    }
    EXPECT_EQ(compared, IMAGE_COUNT * 7);
    EXPECT_GT(keyed_seen, 1000);   // transparent pixels were part of the comparison
    install_test_images();
}

INSTANTIATE_TEST_SUITE_P(Loaders, DrawImagePartLoaded, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "GamesLoader" : "SdlsLoader"; });

// A picture put in place of a loaded one is drawn itself, not its
// predecessor's twin.
TEST(DrawImagePart, AReplacedPictureIsNotDrawnFromAnOldTwin)
{
    ASSERT_TRUE(load_built_images());
    SDL_Surface* flat = SDL_CreateRGBSurface(SDL_SWSURFACE, 64, 64, 32, screen->format->Rmask,
                                             screen->format->Gmask, screen->format->Bmask, 0);
    const Uint32 green = SDL_MapRGB(screen->format, 0, 200, 0);
    SDL_FillRect(flat, nullptr, green);
    SDL_Surface* old = images[IMG_TITLE];
    images[IMG_TITLE] = flat;
    SDL_FillRect(screen, nullptr, 0);
    draw_image_part(IMG_TITLE, 5, 5, 4, 4, 20, 20);
    EXPECT_EQ(screen_box(20, 20, 4, 4), std::vector<Uint32>(16, green));
    images[IMG_TITLE] = old;
    SDL_FreeSurface(flat);
    install_test_images();
}

}  // namespace
