// For people, not the game: a contact sheet of every picture and the
// desktop icon, both as PNG.
#include <algorithm>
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
    Image icon(64, 64, rgb(4, 4, 16));
    static const int stars[][2] = {{5, 6}, {20, 3}, {41, 9}, {58, 4}, {50, 20}, {9, 26}, {31, 14}, {61, 30}};
    for (const auto& s : stars) icon.set(s[0], s[1], pal(art, 'G'));
    icon.set(41, 9, pal(art, 'C'));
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

static bool write_png_file(const std::string& file, const Image& img)
{
    std::vector<uint8_t> bytes = encode_png(img);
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
    return with_pictures(ctx, &art, &pics) && write_png_file(file, review_sheet(art, pics));
}

bool write_icon(const AssetContext& ctx, const std::string& file)
{
    ArtSources art;
    std::vector<Image> pics;
    return with_pictures(ctx, &art, &pics) && write_png_file(file, game_icon(art, pics));
}
