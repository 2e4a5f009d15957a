// SPDX-License-Identifier: GPL-2.0-or-later
// write_images: every catalogue picture as a 24-bit BMP under images/.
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

bool write_images(const AssetContext& ctx)
{
    std::vector<Image> pics;
    if (!build_pictures(ctx, &pics)) return false;
    for (int i = 0; i < IMAGE_COUNT; ++i)
        if (!write_output(ctx, std::string("images/") + image_relative_path(i), encode_bmp(pics[size_t(i)])))
            return false;
    return true;
}
