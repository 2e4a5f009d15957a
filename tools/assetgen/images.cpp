// SPDX-License-Identifier: GPL-2.0-or-later
// write_images: every catalogue picture as a 32-bit top-down BMP under
// images/ (see encode_picture_bmp), the window icon as a 24-bit one.
#include "images.h"

#include <cstdio>

#include "app/catalogue.h"

bool build_pictures(const AssetContext& ctx, std::vector<Image>* pics)
{
    ArtSources art;
    if (!load_art_sources(ctx, &art)) return false;
    pics->assign(IMAGE_COUNT, Image());
    build_ship_pictures(art, *pics);
    build_penguinoid_pictures(art, *pics);
    build_enemy_pictures(art, *pics);
    build_land_and_effect_pictures(art, *pics);
    build_screen_pictures(art, *pics);
    build_status_pictures(art, *pics);
    for (int i = 0; i < IMAGE_COUNT; ++i)
        if ((*pics)[size_t(i)].w <= 0 || (*pics)[size_t(i)].h <= 0) {
            fprintf(stderr, "assetgen: no picture was drawn for %s\n", image_relative_path(i));
            return false;
        }
    return true;
}

// The desktop icon at 32 px for the window itself: SDL 1.2 sets an icon
// from a picture with a colour key, so half-transparent edges become
// either the key or opaque, and art that came out pure white turns
// off-white so it stays.
static Image window_icon(const Image& icon)
{
    const int size = 32;
    const std::vector<uint8_t> rgba = icon_at_size(icon, size);
    Image out(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const uint8_t* p = &rgba[(size_t(y) * size + size_t(x)) * 4];
            if (p[3] < 128) continue;
            Colour c = rgb(p[0], p[1], p[2]);
            out.set(x, y, c == CLEAR ? rgb(254, 254, 254) : c);
        }
    return out;
}

bool write_images(const AssetContext& ctx)
{
    std::vector<Image> pics;
    if (!build_pictures(ctx, &pics)) return false;
    for (int i = 0; i < IMAGE_COUNT; ++i)
        if (!write_output(ctx, std::string("images/") + image_relative_path(i), encode_picture_bmp(pics[size_t(i)])))
            return false;
    ArtSources art;
    if (!load_art_sources(ctx, &art)) return false;
    // Beside the catalogue's pictures; the game reads it as WINDOW_ICON_PATH.
    return write_output(ctx, "images/window-icon.bmp", encode_bmp(window_icon(game_icon(art, pics))));
}
