// SPDX-License-Identifier: GPL-2.0-or-later
// The catalogue pictures, built in memory from the art sources, and the
// two PNG extras of the tool (the review sheet and the desktop icon).
#pragma once
#include <vector>

#include "assetgen.h"
#include "pixelart.h"

// Fills pics[0..IMAGE_COUNT-1]; false (with a message) when a source is bad.
bool build_pictures(const AssetContext& ctx, std::vector<Image>* pics);

// The builders, by family (images_sprites.cpp, images_screens.cpp).
void build_ship_pictures(const ArtSources& art, std::vector<Image>& pics);
void build_penguinoid_pictures(const ArtSources& art, std::vector<Image>& pics);
void build_enemy_pictures(const ArtSources& art, std::vector<Image>& pics);
void build_land_and_effect_pictures(const ArtSources& art, std::vector<Image>& pics);
void build_screen_pictures(const ArtSources& art, std::vector<Image>& pics);
void build_status_pictures(const ArtSources& art, std::vector<Image>& pics);

// Every picture at 2x on a grey checkerboard, each captioned with its path.
Image review_sheet(const ArtSources& art, const std::vector<Image>& pics);
// 64 x 64: the ship over a planet, on a transparent background.
Image game_icon(const ArtSources& art, const std::vector<Image>& pics);
// That icon at size x size as RGBA, averaged where it shrinks.
std::vector<uint8_t> icon_at_size(const Image& icon, int size);

// The sizes of the desktop theme's icon folders.
constexpr int ICON_SIZES[] = {16, 32, 48, 64, 128, 256};

bool write_review_sheet(const AssetContext& ctx, const std::string& file);
// Writes DIR/ploxitaner-N.png for every size N.
bool write_icons(const AssetContext& ctx, const std::string& dir);
