// SPDX-License-Identifier: GPL-2.0-or-later
// The generated pictures: every catalogue file loads, the sizes and layouts
// the drawing code relies on hold, and the tool writes the same bytes every run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <SDL.h>
#include <png.h>

#include "app/catalogue.h"
#include "support/tools.h"

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

Surface load(int image)
{
    return Surface(SDL_LoadBMP((std::string(PLOX_BUILD_DIR) + "/" + IMAGE_PATHS[image]).c_str()));
}

struct Px {
    int r, g, b;
    bool white() const { return r == 255 && g == 255 && b == 255; }
    int sum() const { return r + g + b; }
};

Px pixel(SDL_Surface* s, int x, int y)
{
    const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    Uint32 v = 0;
    memcpy(&v, p, s->format->BytesPerPixel);
    Uint8 r, g, b;
    SDL_GetRGB(v, s->format, &r, &g, &b);
    return {r, g, b};
}

bool same_pixels(SDL_Surface* a, SDL_Surface* b)
{
    if (a->w != b->w || a->h != b->h) return false;
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x) {
            Px p = pixel(a, x, y), q = pixel(b, x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b) return false;
        }
    return true;
}

std::vector<char> file_bytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}


// Decodes a PNG through libpng's checked reader into RGBA.
struct Png {
    int w = 0, h = 0;
    bool has_alpha = false;
    std::vector<uint8_t> rgba;
    int alpha(int x, int y) const { return rgba[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3]; }
};

bool read_png(const std::string& path, Png* out)
{
    png_image img;
    memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    out->has_alpha = (img.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    img.format = PNG_FORMAT_RGBA;
    out->w = int(img.width);
    out->h = int(img.height);
    out->rgba.assign(PNG_IMAGE_SIZE(img), 0);
    bool ok = png_image_finish_read(&img, nullptr, out->rgba.data(), 0, nullptr) != 0;
    png_image_free(&img);
    return ok;
}

} // namespace

TEST(Images, EveryCataloguePictureIsA32BitTopDownBmpThatLoads)
{
    for (int i = 0; i < IMAGE_COUNT; ++i) {
        Surface s = load(i);
        ASSERT_TRUE(s) << IMAGE_PATHS[i] << ": " << SDL_GetError();
        EXPECT_EQ(s->format->BitsPerPixel, 32) << IMAGE_PATHS[i];
        EXPECT_EQ(s->format->Rmask, 0xFF0000u) << IMAGE_PATHS[i];
        EXPECT_EQ(s->format->Gmask, 0x00FF00u) << IMAGE_PATHS[i];
        EXPECT_EQ(s->format->Bmask, 0x0000FFu) << IMAGE_PATHS[i];
        EXPECT_EQ(s->format->Amask, 0u) << IMAGE_PATHS[i];
        // Header as written: BITMAPINFOHEADER with BI_BITFIELDS, top-down,
        // the pixels from byte 128 and nothing after them.
        std::vector<char> b = file_bytes(std::string(PLOX_BUILD_DIR) + "/" + IMAGE_PATHS[i]);
        ASSERT_GE(b.size(), 128u);
        int32_t header, height, compression, offset;
        memcpy(&offset, &b[10], 4);
        memcpy(&header, &b[14], 4);
        memcpy(&height, &b[22], 4);
        memcpy(&compression, &b[30], 4);
        EXPECT_EQ(header, 40) << IMAGE_PATHS[i];
        EXPECT_EQ(height, -s->h) << IMAGE_PATHS[i] << " must be stored top-down";
        EXPECT_EQ(compression, 3) << IMAGE_PATHS[i];
        EXPECT_EQ(offset, 128) << IMAGE_PATHS[i];
        EXPECT_EQ(b.size(), 128u + size_t(s->w) * 4 * size_t(s->h)) << IMAGE_PATHS[i];
    }
}

TEST(Images, SizesTheDrawingCodeRelieson)
{
    // first..last inclusive; min/max width and height (equal for exact sizes).
    struct Rule { int first, last, min_w, max_w, min_h, max_h; };
    const Rule rules[] = {
        {IMG_LOADING, IMG_LOADING, 800, 800, 480, 480},
        {IMG_LOADING_TEXT, IMG_PRESS_A_KEY, 1, 800, 8, 80},
        {IMG_TITLE, IMG_TITLE, 144, 800, 120, 180},
        {IMG_ONE_PLAYER, IMG_QUIT, 1, 576, 24, 40},          // items at x 224, 32 apart
        {IMG_ARROW0, IMG_ARROW0 + 2, 32, 32, 32, 32},
        {IMG_STARFIELD, IMG_STARFIELD, 1, 64, 62, 512},
        {IMG_TUX_L0, IMG_TUX_RFLAG, 32, 32, 32, 32},
        {IMG_UFO_LFT00, IMG_BAITER0 + 4, 32, 32, 32, 32},     // ufo sets, beams and the smaller enemies
        {IMG_BOSS00, IMG_BOSS_HURT, 128, 128, 128, 128},
        {IMG_BOSS_FLAME1, IMG_BULLET0 + 4, 32, 32, 32, 32},
        {IMG_LAND_LEFT, IMG_LAND_RIGHT, 32, 32, 32, 32},
        {IMG_SHIP_LEFT, IMG_SHIP_WIN0 + 2, 64, 64, 32, 32},
        {IMG_DISCO1, IMG_DISCO1 + 1, 32, 32, 8, 80},
        {IMG_FLAME_LEFT0, IMG_FLAME_RIGHT0 + 1, 32, 32, 32, 32},
        {IMG_LASERS, IMG_LASERS, 8, 64, 32, 64},
        {IMG_STATUS_AREA, IMG_STATUS_AREA, 800, 800, 80, 80},
        {IMG_MAP_LAND, IMG_MAP_LAND, 12, 12, 4, 4},
        {IMG_MAP_PENG, IMG_MAP_PENG, 1, 4, 1, 4},
        {IMG_MAP_ALERT, IMG_MAP_ALERT, 8, 8, 8, 8},           // a ring round the 4 x 4 marker, 2 px out
        {IMG_MAP_UFO, IMG_MAP_UFO + 6, 1, 8, 1, 8},
        {IMG_MAP_BOSS, IMG_MAP_BOSS, 1, 20, 1, 20},
        {IMG_MAP_SHIP, IMG_MAP_SHIP, 4, 12, 2, 8},
        {IMG_SHIPS, IMG_SHIPS2, 12, 24, 6, 16},               // up to 24 apart from x 0 and 630
        {IMG_SMART_BOMB, IMG_SMART_BOMB, 6, 24, 6, 13},       // must fit 776..799, stacked 13 apart
        {IMG_MSG_GET_READY, IMG_MSG_PLANET_DESTROYED, 1, 800, 16, 24},
        {IMG_LEVEL_BONUS, IMG_LEVEL_BONUS, 1, 800, 48, 64},
        {IMG_NO_BONUS, IMG_NO_BONUS, 1, 800, 8, 480 - 64 - 96},
        {IMG_GAME_OVER, IMG_GAME_OVER, 1, 796, 8, 480},       // ripples 2 px either way
        {IMG_NUMBERS, IMG_NUMBERS, 240, 240, 32, 32},
        {IMG_POINTS_100, IMG_POINTS_1000, 1, 128, 8, 32},
        {IMG_CIRCLE, IMG_CIRCLE, 128, 128, 128, 128},
        {IMG_OPTION_TEXT, IMG_OPTION_TEXT, 512, 512, 8, 8},
    };
    for (const Rule& r : rules)
        for (int i = r.first; i <= r.last; ++i) {
            Surface s = load(i);
            ASSERT_TRUE(s) << IMAGE_PATHS[i];
            EXPECT_GE(s->w, r.min_w) << IMAGE_PATHS[i];
            EXPECT_LE(s->w, r.max_w) << IMAGE_PATHS[i];
            EXPECT_GE(s->h, r.min_h) << IMAGE_PATHS[i];
            EXPECT_LE(s->h, r.max_h) << IMAGE_PATHS[i];
        }
}

TEST(Images, ColourRampsHaveNoKeyColourAndStarfieldFadesDownward)
{
    Surface lasers = load(IMG_LASERS), stars = load(IMG_STARFIELD);
    ASSERT_TRUE(lasers && stars);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_FALSE(pixel(lasers.get(), x, y).white()) << "lasers " << x << "," << y;
    for (int y = 0; y < 62; ++y) EXPECT_FALSE(pixel(stars.get(), 0, y).white()) << "starfield row " << y;
    // Row 0 is the bright head of a star; the ramp must not be upside down.
    EXPECT_GT(pixel(stars.get(), 0, 0).sum(), 500);
    EXPECT_GT(pixel(stars.get(), 0, 0).sum(), pixel(stars.get(), 0, 30).sum());
    EXPECT_LT(pixel(stars.get(), 0, 61).sum(), 30);
}

TEST(Images, CircleMaskIsWhiteInsideAndOpaqueOutside)
{
    Surface c = load(IMG_CIRCLE);
    ASSERT_TRUE(c);
    EXPECT_TRUE(pixel(c.get(), 64, 64).white());
    EXPECT_TRUE(pixel(c.get(), 64, 1).white());
    for (auto [x, y] : {std::pair{0, 0}, {127, 0}, {0, 127}, {127, 127}, {8, 8}})
        EXPECT_FALSE(pixel(c.get(), x, y).white()) << x << "," << y;
}

TEST(Images, GlyphAndDigitStripsHaveOneDistinctGlyphPerCell)
{
    struct Strip { int image, cells, cell_w; };
    for (Strip st : {Strip{IMG_OPTION_TEXT, 64, 8}, Strip{IMG_NUMBERS, 10, 24}}) {
        Surface s = load(st.image);
        ASSERT_TRUE(s);
        std::vector<std::string> shapes;
        for (int c = 0; c < st.cells; ++c) {
            std::string shape;
            int ink = 0;
            for (int y = 0; y < s->h; ++y)
                for (int x = 0; x < st.cell_w; ++x) {
                    Px p = pixel(s.get(), c * st.cell_w + x, y);
                    // The options font is light ink on opaque black, so a glyph
                    // replaces whatever its cell showed before.
                    bool on = st.image == IMG_OPTION_TEXT ? p.sum() > 450 : !p.white();
                    if (st.image == IMG_OPTION_TEXT) {
                        EXPECT_FALSE(p.white()) << "glyph " << c;
                        if (!on) {
                            EXPECT_EQ(p.sum(), 0) << "glyph " << c;
                        }
                    }
                    shape += on ? '#' : '.';
                    if (on) ++ink;
                }
            EXPECT_GT(ink, 3) << IMAGE_PATHS[st.image] << " cell " << c << " is empty";
            for (size_t k = 0; k < shapes.size(); ++k)
                EXPECT_NE(shapes[k], shape) << IMAGE_PATHS[st.image] << " cells " << k << " and " << c << " match";
            shapes.push_back(shape);
        }
    }
}

TEST(Images, LandTilesFormRisingLevelAndFallingSurfaces)
{
    Surface left = load(IMG_LAND_LEFT), centre = load(IMG_LAND_CENTER), right = load(IMG_LAND_RIGHT);
    ASSERT_TRUE(left && centre && right);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) EXPECT_FALSE(pixel(centre.get(), x, y).white()) << "center " << x << "," << y;
    // Rising: sky at the top left, land up to the top at the right edge, full
    // bottom row and right column so it meets the higher ground beside it.
    EXPECT_TRUE(pixel(left.get(), 0, 0).white());
    EXPECT_FALSE(pixel(left.get(), 31, 0).white());
    // Falling: the mirror image, touching the next cell along its bottom.
    EXPECT_FALSE(pixel(right.get(), 0, 0).white());
    EXPECT_TRUE(pixel(right.get(), 31, 0).white());
    for (int i = 0; i < 32; ++i) {
        EXPECT_FALSE(pixel(left.get(), i, 31).white());
        EXPECT_FALSE(pixel(left.get(), 31, i).white());
        EXPECT_FALSE(pixel(right.get(), i, 31).white());
        EXPECT_FALSE(pixel(right.get(), 0, i).white());
    }
}

TEST(Images, StatusPanelKeepsTheScannerDarkAndSpritesStandOnTheKeyColour)
{
    Surface panel = load(IMG_STATUS_AREA);
    ASSERT_TRUE(panel);
    for (int y = 6; y <= 65; ++y)
        for (int x = 257; x <= 536; ++x) ASSERT_LT(pixel(panel.get(), x, y).sum(), 90) << x << "," << y;
    // Sprites are cut out by pure white: their corners are background.
    const int sprites[][2] = {{IMG_TUX_L0, IMG_TUX_RFLAG}, {IMG_UFO_LFT00, IMG_BOSS_FLAME1 + 2},
                              {IMG_SHIP_LEFT, IMG_FLAME_RIGHT0 + 1}};
    for (const auto& run : sprites)
        for (int i = run[0]; i <= run[1]; ++i) {
            Surface s = load(i);
            ASSERT_TRUE(s);
            EXPECT_TRUE(pixel(s.get(), s->w - 1, s->h - 1).white()) << IMAGE_PATHS[i];
        }
    // The loading screen is drawn without a key, so white there would show.
    Surface loading = load(IMG_LOADING);
    ASSERT_TRUE(loading);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 800; ++x) ASSERT_FALSE(pixel(loading.get(), x, y).white()) << x << "," << y;
}

TEST(Images, AnimationRunsChangeFromFrameToFrame)
{
    struct Run { int first, frames; };
    const Run runs[] = {{IMG_ARROW0, 3}, {IMG_TUX_L0, 8}, {IMG_TUX_R0, 8}, {IMG_TUX_FALL0, 2},
                        {IMG_UFO_LFT00, 12}, {IMG_UFO_CTR00, 12}, {IMG_UFO_RGT00, 12}, {IMG_UFO_BEAM0, 4},
                        {IMG_MUTANT0, 2}, {IMG_POD0, 3}, {IMG_BOMBER, 3}, {IMG_MINE, 3}, {IMG_BAITER0, 5},
                        {IMG_BOSS00, 13}, {IMG_BOSS_FLAME1, 3}, {IMG_BULLET0, 5}, {IMG_SHIP_WIN0, 3},
                        {IMG_DISCO1, 2}, {IMG_FLAME_LEFT0, 2}, {IMG_FLAME_RIGHT0, 2}};
    for (const Run& r : runs)
        for (int f = 1; f < r.frames; ++f) {
            Surface a = load(r.first + f - 1), b = load(r.first + f);
            ASSERT_TRUE(a && b);
            EXPECT_FALSE(same_pixels(a.get(), b.get())) << IMAGE_PATHS[r.first + f - 1] << " = " << IMAGE_PATHS[r.first + f];
        }
    // The three ufo sets are really tilted differently, and the players' ships differ.
    for (auto [a, b] : {std::pair{IMG_UFO_LFT00, IMG_UFO_CTR00}, {IMG_UFO_CTR00, IMG_UFO_RGT00},
                        {IMG_SHIP_LEFT, IMG_SHIP_LEFT2}, {IMG_SHIPS, IMG_SHIPS2}}) {
        Surface p = load(a), q = load(b);
        ASSERT_TRUE(p && q);
        EXPECT_FALSE(same_pixels(p.get(), q.get())) << IMAGE_PATHS[a] << " = " << IMAGE_PATHS[b];
    }
}

// Motion that reads at 1x: a baiter throbs and a ufo's rim turns, each
// step changing a good part of the sprite (at a dozen pixels a step, both
// only twinkled), the last frame leading back into the first.
TEST(Images, BaiterPulseAndUfoSpinChangeEnoughToRead)
{
    struct Run { int first, frames, min_changed; };
    const Run runs[] = {{IMG_BAITER0, 5, 60}, {IMG_UFO_LFT00, 12, 30}, {IMG_UFO_CTR00, 12, 30}, {IMG_UFO_RGT00, 12, 30}};
    for (const Run& r : runs)
        for (int f = 0; f < r.frames; ++f) {
            int a_id = r.first + f, b_id = r.first + (f + 1) % r.frames;
            Surface a = load(a_id), b = load(b_id);
            ASSERT_TRUE(a && b);
            int changed = 0;
            for (int y = 0; y < a->h; ++y)
                for (int x = 0; x < a->w; ++x) {
                    Px p = pixel(a.get(), x, y), q = pixel(b.get(), x, y);
                    changed += p.r != q.r || p.g != q.g || p.b != q.b;
                }
            EXPECT_GE(changed, r.min_changed) << IMAGE_PATHS[a_id] << " -> " << IMAGE_PATHS[b_id];
        }
}

// ---------------------------------------------------------------- readable at a glance

double relative_luminance(const Px& c)
{
    auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// The picture's opaque pixels sampled over their own bounding box on a
// size x size grid: two sprites compared this way differ by shape, not by
// their size or placement in the cell.
std::vector<std::vector<bool>> silhouette(SDL_Surface* s, int size)
{
    int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            if (!pixel(s, x, y).white()) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    std::vector<std::vector<bool>> mask(size_t(size), std::vector<bool>(size_t(size), false));
    if (x1 < 0) return mask;
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i) {
            const int x = x0 + int((i + 0.5) * (x1 - x0 + 1) / size), y = y0 + int((j + 0.5) * (y1 - y0 + 1) / size);
            mask[size_t(j)][size_t(i)] = !pixel(s, x, y).white();
        }
    return mask;
}

// On the black sky the penguinoid's rim must show, carried or falling:
// every pixel of its silhouette's edge at least 3:1 against black.
TEST(Images, PenguinoidOutlineStandsOutAgainstTheBlackSky)
{
    for (int i = IMG_TUX_L0; i <= IMG_TUX_RFLAG; ++i) {
        Surface s = load(i);
        ASSERT_TRUE(s);
        double worst = 100;
        int wx = 0, wy = 0;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x) {
                if (pixel(s.get(), x, y).white()) continue;
                bool edge = false;
                for (auto [ox, oy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int nx = x + ox, ny = y + oy;
                    edge = edge || nx < 0 || ny < 0 || nx >= s->w || ny >= s->h || pixel(s.get(), nx, ny).white();
                }
                if (!edge) continue;
                const double ratio = (relative_luminance(pixel(s.get(), x, y)) + 0.05) / 0.05;
                if (ratio < worst) worst = ratio, wx = x, wy = y;
            }
        EXPECT_GE(worst, 3.0) << IMAGE_PATHS[i] << " at " << wx << "," << wy;
    }
}

// Colour-blind players tell the baiter from the ufo by shape: their
// silhouettes, each stretched over its own bounding box, share under 70 %
// of what either covers (two flat discs share over 75 %).
TEST(Images, BaiterAndUfoSilhouettesDiffer)
{
    for (int b = IMG_BAITER0; b < IMG_BAITER0 + 5; ++b)
        for (int u : {IMG_UFO_LFT00, IMG_UFO_CTR00, IMG_UFO_RGT00}) {
            Surface baiter = load(b), ufo = load(u);
            ASSERT_TRUE(baiter && ufo);
            const auto m = silhouette(baiter.get(), 16), n = silhouette(ufo.get(), 16);
            int both = 0, either = 0;
            for (size_t y = 0; y < 16; ++y)
                for (size_t x = 0; x < 16; ++x) both += m[y][x] && n[y][x], either += m[y][x] || n[y][x];
            ASSERT_GT(either, 0);
            EXPECT_LT(double(both) / either, 0.7) << IMAGE_PATHS[b] << " and " << IMAGE_PATHS[u];
        }
}

// An even waddle: every step of the walk changes about as much as the
// others (no pose held twice), for both facings.
TEST(Images, WalkCycleStepsChangeAlike)
{
    for (int first : {IMG_TUX_L0, IMG_TUX_R0}) {
        std::vector<int> steps;
        for (int f = 0; f < 8; ++f) {
            Surface a = load(first + f), b = load(first + (f + 1) % 8);
            ASSERT_TRUE(a && b);
            int changed = 0;
            for (int y = 0; y < a->h; ++y)
                for (int x = 0; x < a->w; ++x) {
                    Px p = pixel(a.get(), x, y), q = pixel(b.get(), x, y);
                    changed += p.r != q.r || p.g != q.g || p.b != q.b;
                }
            steps.push_back(changed);
        }
        const auto [least, most] = std::minmax_element(steps.begin(), steps.end());
        EXPECT_GE(*least * 3, *most * 2) << IMAGE_PATHS[first] << ": steps from " << *least << " to " << *most
                                         << " pixels";
    }
}

// The status panel at a glance: its LEVEL labels stand out from the
// readouts (4.5:1, as body text should), and the digits leave the top rows
// of their cells clear, so the level drawn at the top of the screen keeps
// off the panel's edge.
TEST(Images, StatusPanelLabelsReadAndDigitsKeepOffTheTop)
{
    Surface panel = load(IMG_STATUS_AREA);
    ASSERT_TRUE(panel);
    for (int x0 : {4, 634}) {
        double ink = 0, paper = 1;
        for (int y = 3; y < 13; ++y)
            for (int x = x0 - 1; x < x0 + 32; ++x) {
                const double l = relative_luminance(pixel(panel.get(), x, y));
                ink = std::max(ink, l);
                paper = std::min(paper, l);
            }
        EXPECT_GE((ink + 0.05) / (paper + 0.05), 4.5) << "label at x " << x0;
    }
    Surface digits = load(IMG_NUMBERS);
    ASSERT_TRUE(digits);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < digits->w; ++x) EXPECT_TRUE(pixel(digits.get(), x, y).white()) << x << "," << y;
}

TEST(Images, RegenerationWritesTheSameBytes)
{
    char dir[] = "/tmp/plox-images-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string cmd = std::string("\"") + PLOX_ASSETGEN_PATH + "\" --assets \"" + PLOX_SOURCE_DIR +
                      "/assets\" --out " + dir + " --images-only";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    for (int i = 0; i < IMAGE_COUNT; ++i) {
        std::string rel = IMAGE_PATHS[i] + sizeof("data/") - 1;
        std::vector<char> fresh = file_bytes(std::string(dir) + "/" + rel);
        std::vector<char> built = file_bytes(std::string(PLOX_BUILD_DIR) + "/" + IMAGE_PATHS[i]);
        ASSERT_FALSE(fresh.empty()) << rel;
        EXPECT_TRUE(fresh == built) << rel << " differs between runs";
    }
    remove_scratch_dir(dir);
}

// The review sheet and the desktop icons, without a data tree: real
// compressed PNG (the sheet of every picture stays small enough to mail),
// and icons at every theme size on a transparent background.
TEST(Images, ToolWritesThePngExtrasWithoutADataTree)
{
    char dir[] = "/tmp/plox-png-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string sheet = std::string(dir) + "/sheet.png", icons = std::string(dir) + "/icons";
    std::string cmd = std::string("\"") + PLOX_ASSETGEN_PATH + "\" --assets \"" + PLOX_SOURCE_DIR +
                      "/assets\" --review-sheet " + sheet + " --icons " + icons;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    Png png;
    ASSERT_TRUE(read_png(sheet, &png));
    EXPECT_EQ(png.w, 1720);
    EXPECT_GT(png.h, 1000);
    EXPECT_LT(file_bytes(sheet).size(), 2u * 1000 * 1000);
    for (int size : {16, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        Png icon;
        ASSERT_TRUE(read_png(icons + "/ploxitaner-" + std::to_string(size) + ".png", &icon));
        EXPECT_EQ(icon.w, size);
        EXPECT_EQ(icon.h, size);
        ASSERT_TRUE(icon.has_alpha);
        // Clear sky at the top corners; the ship and the planet opaque.
        EXPECT_EQ(icon.alpha(0, 0), 0);
        EXPECT_EQ(icon.alpha(size - 1, 0), 0);
        int opaque = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) opaque += icon.alpha(x, y) == 255;
        EXPECT_GT(opaque, size * size / 4);
        EXPECT_LT(opaque, size * size * 3 / 4);
        // The small sizes are pixel art, not downscales: every pixel clear
        // or solid, in a few colours of the palette.
        if (size <= 48) {
            std::set<uint32_t> colours;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const int a = icon.alpha(x, y);
                    ASSERT_TRUE(a == 0 || a == 255) << x << "," << y << " alpha " << a;
                    const uint8_t* p = &icon.rgba[(size_t(y) * size_t(size) + size_t(x)) * 4];
                    if (a == 255) colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
                }
            EXPECT_LE(colours.size(), 32u);
        }
    }
    remove_scratch_dir(dir);
}
