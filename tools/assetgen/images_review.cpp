// SPDX-License-Identifier: GPL-2.0-or-later
// For people, not the game: a contact sheet of every picture and the
// desktop icons, all PNG.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/catalogue.h"
#include "images.h"

Image review_sheet(const ArtSources& art, const std::vector<Image>& pics)
{
    const int sheet_w = 1720, pad = 12, caption_h = 12;
    // Flow the pictures into rows, each cell as wide as its picture or caption.
    struct Cell { int index, x, y; };
    std::vector<Cell> cells;
    int x = pad, y = pad, row_h = 0;
    for (int i = 0; i < int(pics.size()); ++i) {
        const Image& p = pics[size_t(i)];
        int w = std::max(2 * p.w, text_width(art, image_relative_path(i))), h = 2 * p.h + 4 + caption_h;
        if (x + w + pad > sheet_w && x > pad) { x = pad; y += row_h + pad; row_h = 0; }
        cells.push_back({i, x, y});
        x += w + pad;
        row_h = std::max(row_h, h);
    }
    Image sheet(sheet_w, y + row_h + pad, rgb(70, 72, 80));
    for (const Cell& c : cells) {
        const Image& p = pics[size_t(c.index)];
        for (int j = 0; j < 2 * p.h; ++j)
            for (int i = 0; i < 2 * p.w; ++i) {
                Colour v = p.get(i / 2, j / 2);
                // Transparent pixels show as a checkerboard.
                if (v == CLEAR) v = ((i / 8 + j / 8) & 1) ? rgb(150, 150, 150) : rgb(118, 118, 118);
                sheet.set(c.x + i, c.y + j, v);
            }
        draw_small_text(sheet, art, c.x, c.y + 2 * p.h + 3, image_relative_path(c.index), rgb(230, 230, 210));
    }
    return sheet;
}

Image game_icon(const ArtSources& art, const std::vector<Image>& pics)
{
    // On no background: the desktop's own shows round the planet's rim.
    Image icon(64, 64);
    fill_sphere(icon, 32, 84, 44, {pal(art, 'p'), pal(art, 'u'), pal(art, 'U'), pal(art, 's'), pal(art, 'S')});
    for (int xx = 0; xx < 64; ++xx)
        for (int yy = 0; yy < 64; ++yy) {
            double d = (xx - 32) * (xx - 32) + (yy - 84) * (yy - 84);
            if (d > 44.5 * 44.5 && d < 46.5 * 46.5) icon.set(xx, yy, pal(art, 'T'));
        }
    blit(icon, pics[size_t(IMG_SHIP_RIGHT)], 0, 18);
    blit(icon, pics[size_t(IMG_TUX_R0)], 30, 38);
    return icon;
}

// The icon at 16, 32 or 48 pixels: the planet's rim drawn at that size,
// the hand-drawn ship over it and, where there is room, a penguinoid on it.
Image small_icon(const ArtSources& art, int size)
{
    Image icon(size, size);
    const double cx = size / 2.0, cy = size * 84.0 / 64, r = size * 44.0 / 64;
    fill_sphere(icon, cx, cy, r, {pal(art, 'p'), pal(art, 'u'), pal(art, 'U'), pal(art, 's'), pal(art, 'S')});
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d > r && d <= r + 1.0) icon.set(x, y, pal(art, 'T'));
        }
    auto outlined = [&](const char* name) {
        const Image& part = grid(art, name);
        Image out(part.w + 2, part.h + 2);
        blit(out, part, 1, 1);
        add_outline(out, pal(art, 'K'));
        return out;
    };
    const std::string n = std::to_string(size);
    Image ship = outlined(("icon-ship-" + n).c_str());
    blit(icon, ship, 0, size == 16 ? 1 : 0);
    if (size > 16) {
        Image peng = outlined(("icon-peng-" + n).c_str());
        const int top = int(cy - r);
        blit(icon, peng, size - peng.w - size / 8, top - peng.h + 4);
    }
    return icon;
}

// The 64 px icon at another size, as RGBA: whole multiples keep the
// pixels sharp; smaller sizes average the area each pixel covers, weighted
// by opacity so the transparent background does not darken the edges.
std::vector<uint8_t> icon_at_size(const Image& icon, int size)
{
    std::vector<uint8_t> rgba(size_t(size) * size_t(size) * 4);
    const double step = double(icon.w) / size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double sum[4] = {0, 0, 0, 0};
            double x0 = x * step, x1 = x0 + step, y0 = y * step, y1 = y0 + step;
            for (int sy = int(y0); sy < int(std::ceil(y1)) && sy < icon.h; ++sy)
                for (int sx = int(x0); sx < int(std::ceil(x1)) && sx < icon.w; ++sx) {
                    double wx = std::min(x1, sx + 1.0) - std::max(x0, double(sx));
                    double wy = std::min(y1, sy + 1.0) - std::max(y0, double(sy));
                    Colour c = icon.get(sx, sy);
                    if (c == CLEAR || wx <= 0 || wy <= 0) continue;
                    double a = wx * wy;
                    sum[0] += a * red_of(c);
                    sum[1] += a * green_of(c);
                    sum[2] += a * blue_of(c);
                    sum[3] += a;
                }
            uint8_t* p = &rgba[(size_t(y) * size_t(size) + size_t(x)) * 4];
            for (int k = 0; k < 3; ++k) p[k] = sum[3] > 0 ? uint8_t(std::lround(sum[k] / sum[3])) : 0;
            p[3] = uint8_t(std::lround(255.0 * sum[3] / (step * step)));
        }
    return rgba;
}

static bool write_bytes(const std::string& file, const std::vector<uint8_t>& bytes)
{
    if (bytes.empty()) {
        fprintf(stderr, "assetgen: could not encode %s\n", file.c_str());
        return false;
    }
    FILE* f = fopen(file.c_str(), "wb");
    if (!f) {
        fprintf(stderr, "assetgen: cannot write %s\n", file.c_str());
        return false;
    }
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = (fclose(f) == 0) && ok;
    if (!ok) fprintf(stderr, "assetgen: short write on %s\n", file.c_str());
    return ok;
}

static bool with_pictures(const AssetContext& ctx, ArtSources* art, std::vector<Image>* pics)
{
    return load_art_sources(ctx, art) && build_pictures(ctx, pics);
}

bool write_review_sheet(const AssetContext& ctx, const std::string& file)
{
    ArtSources art;
    std::vector<Image> pics;
    return with_pictures(ctx, &art, &pics) && write_bytes(file, encode_png(review_sheet(art, pics)));
}

bool write_icons(const AssetContext& ctx, const std::string& dir)
{
    ArtSources art;
    std::vector<Image> pics;
    if (!with_pictures(ctx, &art, &pics)) return false;
    Image icon = game_icon(art, pics);
    for (int size : ICON_SIZES) {
        std::vector<uint8_t> bytes;
        std::string file = dir + "/ploxitaner-" + std::to_string(size) + ".png";
        // Below the big icon's own size every pixel is drawn for its size.
        Image drawn = size < icon.w ? small_icon(art, size) : Image(0, 0);
        std::vector<uint8_t> rgba = size < icon.w ? icon_at_size(drawn, size) : icon_at_size(icon, size);
        if (!encode_png_rgba(size, size, rgba, true, &bytes) || !write_bytes(file, bytes))
            return false;
    }
    return true;
}
