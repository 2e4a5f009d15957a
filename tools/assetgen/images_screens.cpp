// SPDX-License-Identifier: GPL-2.0-or-later
// Everything with words on it, the status panel and its icons, and the
// loading and title screens.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/catalogue.h"
#include "images.h"

namespace {

const double PI = 3.141592653589793;

Image& at(std::vector<Image>& pics, int index) { return pics[size_t(index)]; }

uint32_t hash2(int x, int y, int seed)
{
    uint32_t h = uint32_t(x) * 2654435761u ^ (uint32_t(y) * 2246822519u + uint32_t(seed) * 3266489917u);
    h = (h ^ (h >> 15)) * 2246822519u;
    return h ^ (h >> 13);
}

TextStyle style(int scale, Colour top, Colour bottom, bool shadow = true)
{
    TextStyle s;
    s.scale = scale;
    s.top = top;
    s.bottom = bottom;
    s.shadow = shadow;
    return s;
}

// A picture of a given size with `src` centred in it.
Image centred(const Image& src, int w, int h)
{
    Image out(w, h);
    blit(out, src, (w - src.w) / 2, (h - src.h) / 2);
    return out;
}

// A starry sky, the same every run.
void starry_sky(Image& img, const ArtSources& art, int seed, int count)
{
    for (int i = 0; i < count; ++i) {
        int x = int(hash2(i, 1, seed) % uint32_t(img.w)), y = int(hash2(i, 2, seed) % uint32_t(img.h));
        uint32_t kind = hash2(i, 3, seed) % 10;
        Colour c = kind < 5 ? pal(art, 'g') : kind < 8 ? pal(art, 'G') : kind < 9 ? pal(art, 'C') : pal(art, 'Y');
        img.set(x, y, c);
        if (kind == 9) {
            img.set(x - 1, y, pal(art, 'g')); img.set(x + 1, y, pal(art, 'g'));
            img.set(x, y - 1, pal(art, 'g')); img.set(x, y + 1, pal(art, 'g'));
        }
    }
}

// The logo: every font pixel a block, with a deep extrusion and a sunset
// gradient down the face. Blocks that meet only at a corner (the leg of
// the R, the strokes of the X and the N) are bridged into one slanted
// stroke, and the bevel follows the outline of the whole letter, so a
// diagonal reads as a stroke and not as a row of loose squares.
Image logo(const ArtSources& art, const std::string& text, int bw, int bh, int depth)
{
    // Rasterise the text at 1x to read its mask.
    TextStyle flat = style(1, pal(art, 'W'), pal(art, 'W'), false);
    Image mask1 = render_text(art, text, flat);            // 1 px outline margin around it
    Colour ink = pal(art, 'W');
    int cols = mask1.w, rows = mask1.h;
    auto on = [&](int x, int y) { return mask1.get(x, y) == ink; };
    int w = cols * bw + depth + 4, h = rows * bh + depth + 4;
    // The letters' shape at full size: blocks, then the bridges.
    Image shape(w, h);
    const Colour SOLID = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            if (on(x, y)) fill_rect(shape, 2 + x * bw, 2 + y * bh, bw, bh, SOLID);
            double x0 = 2 + x * bw, y0 = 2 + y * bh;
            // Down-right and down-left corner contacts with both sides open.
            if (on(x, y) && on(x + 1, y + 1) && !on(x + 1, y) && !on(x, y + 1))
                fill_polygon(shape, {x0, y0, x0 + bw, y0, x0 + 2 * bw, y0 + bh, x0 + 2 * bw, y0 + 2 * bh,
                                     x0 + bw, y0 + 2 * bh, x0, y0 + bh}, SOLID);
            if (on(x + 1, y) && on(x, y + 1) && !on(x, y) && !on(x + 1, y + 1))
                fill_polygon(shape, {x0 + 2 * bw, y0, x0 + bw, y0, x0, y0 + bh, x0, y0 + 2 * bh,
                                     x0 + bw, y0 + 2 * bh, x0 + 2 * bw, y0 + bh}, SOLID);
        }
    auto solid = [&](int x, int y) { return shape.get(x, y) == SOLID; };
    Image out(w, h);
    Colour K = pal(art, 'K');
    const char* depth_ramp = "pPp";
    // Extrusion: the face repeated down-right, darkening.
    for (int d = depth; d >= 1; --d)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (solid(x, y)) out.set(x + d, y + d, pal(art, depth_ramp[d * 3 / (depth + 1)]));
    std::vector<Colour> face = {pal(art, 'Y'), pal(art, 'y'), pal(art, 'o'), pal(art, 'R'), pal(art, 'm')};
    int face_top = bh, face_bottom = (rows - 1) * bh;
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            if (!solid(px, py)) continue;
            int i = px - 2, j = py - 2;
            double t = std::clamp((j - face_top) / double(face_bottom - face_top), 0.0, 0.999);
            double pos = t * (face.size() - 1);
            int k = int(pos);
            // Ordered dither between neighbouring steps of the gradient.
            bool up = (pos - k) > ((((i ^ j) & 1) * 2 + (j & 1)) + 0.5) / 4.0;
            Colour c = face[size_t(std::min<int>(k + (up ? 1 : 0), int(face.size()) - 1))];
            // Two pixels of light on the upper and left edges, of shade on the others.
            bool lit = !solid(px, py - 1) || !solid(px, py - 2) || !solid(px - 1, py) || !solid(px - 2, py);
            bool shaded = !solid(px, py + 1) || !solid(px, py + 2) || !solid(px + 1, py) || !solid(px + 2, py);
            if (lit) c = mix(c, pal(art, 'W'), 0.6);
            else if (shaded) c = mix(c, pal(art, 'r'), 0.5);
            out.set(px, py, c);
        }
    add_outline(out, K);
    add_outline(out, K);
    return out;
}

// A horizon of the planet: the rim arcs across the picture.
void planet_horizon(Image& img, const ArtSources& art, double cx, double cy, double r)
{
    std::vector<Colour> ramp = {pal(art, 'K'), pal(art, 'p'), pal(art, 'u'), pal(art, 'U'), pal(art, 's')};
    for (int y = std::max(0, int(cy - r)); y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            double dx = (x - cx) / r, dy = (y - cy) / r;
            double d = dx * dx + dy * dy;
            if (d > 1) continue;
            double z = std::sqrt(1 - d);
            double lit = std::clamp(-dx * 0.5 - dy * 0.75 + z * 0.1, 0.0, 1.0);
            double pos = lit * (ramp.size() - 1) + (((x + y) & 1) ? 0.2 : -0.2);
            Colour c = ramp[size_t(std::clamp(int(std::lround(pos)), 0, int(ramp.size()) - 1))];
            if (d > 0.985) c = pal(art, 'S');                   // sunlit limb
            else if (hash2(x / 3, y / 2, 5) % 23 == 0) c = mix(c, pal(art, 'K'), 0.5);   // craters
            img.set(x, y, c);
        }
    // A thin atmosphere glow above the limb.
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            double d = std::hypot(x - cx, y - cy);
            if (d > r && d < r + 2.2 && !((x + y) & 1)) img.set(x, y, pal(art, 'T'));
        }
}

// ---------------------------------------------------------------- status panel

Image status_area(const ArtSources& art)
{
    Image img(800, 80);
    Colour K = pal(art, 'K'), k = pal(art, 'k'), g = pal(art, 'g'), G = pal(art, 'G'), H = pal(art, 'H');
    // Brushed dark metal, lit from the top.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 800; ++x) {
            Colour c = mix(mix(k, g, 0.25), K, y / 100.0);
            if (hash2(x, y, 11) % 17 == 0) c = mix(c, K, 0.4);
            img.set(x, y, c);
        }
    // Recessed readouts for each player's numbers, so the digits stand out.
    for (int x0 : {0, 630}) {
        fill_rect(img, x0, 0, 160, 78, mix(K, k, 0.3));
        fill_rect(img, x0, 0, 160, 1, K);
        fill_rect(img, x0 + 159, 0, 1, 78, g);
    }
    fill_rect(img, 629, 0, 1, 78, K);
    // Scanner: a bevelled frame round columns 257..536, rows 6..65, black inside.
    fill_rect(img, 252, 1, 290, 70, K);
    fill_rect(img, 253, 2, 288, 1, g); fill_rect(img, 253, 2, 1, 68, g);
    fill_rect(img, 253, 69, 288, 1, H); fill_rect(img, 540, 2, 1, 68, H);
    fill_rect(img, 255, 4, 284, 1, G); fill_rect(img, 255, 4, 1, 64, G);
    fill_rect(img, 255, 67, 284, 1, g); fill_rect(img, 538, 4, 1, 64, g);
    fill_rect(img, 257, 6, 280, 60, rgb(6, 6, 14));
    // Brackets on the frame where the screen's stretch always shows (columns 357..456).
    for (int x : {356, 457}) {
        fill_rect(img, x, 2, 1, 3, pal(art, 'c'));
        fill_rect(img, x, 67, 1, 3, pal(art, 'c'));
    }
    fill_rect(img, 357, 2, 100, 1, pal(art, 'b'));
    fill_rect(img, 357, 69, 100, 1, pal(art, 'b'));
    // Faint scan lines inside keep it dark but alive.
    for (int y = 8; y < 66; y += 4) fill_rect(img, 257, y, 280, 1, rgb(12, 14, 30));
    // Side plates: names, vents and lamps.
    draw_small_text(img, art, 176, 8, "PLAYER 1", pal(art, 'c'));
    draw_small_text(img, art, 566, 8, "PLAYER 2", pal(art, 'o'));
    for (int side = 0; side < 2; ++side) {
        int x0 = side ? 552 : 168;
        for (int i = 0; i < 6; ++i) fill_rect(img, x0 + 4, 26 + 6 * i, 64, 2, K);
        for (int i = 0; i < 6; ++i) fill_rect(img, x0 + 4, 27 + 6 * i, 64, 1, g);
        for (int i = 0; i < 4; ++i) {
            Colour c = pal(art, "lyRc"[(i + side) % 4]);
            fill_ellipse(img, x0 + 12 + 16 * i, 66, 2.2, 2.2, K);
            fill_ellipse(img, x0 + 12 + 16 * i, 66, 1.3, 1.3, c);
        }
    }
    // Light enough to read at a glance on the dark readouts.
    draw_small_text(img, art, 4, 4, "LEVEL", H);
    draw_small_text(img, art, 634, 4, "LEVEL", H);
    // The bright edge the play field starts under.
    fill_rect(img, 0, 78, 800, 1, pal(art, 'B'));
    fill_rect(img, 0, 79, 800, 1, pal(art, 'c'));
    return img;
}

Image map_icon(const ArtSources& art, const char* const* rows, int w, int h)
{
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w && rows[y][x]; ++x)
            if (rows[y][x] != '.') img.set(x, y, pal(art, rows[y][x]));
    return img;
}

void build_map_icons(const ArtSources& art, std::vector<Image>& pics)
{
    static const char* peng[] = {".bb.", "bWWo", "bWW.", ".oo."};
    static const char* ufo[] = {".aa.", "GGGG", "yggy", "...."};
    static const char* mutant[] = {"l..l", "lLll", "NlyN", "N..N"};
    static const char* bomber[] = {".aa.", "TTTT", "tyyt", "...."};
    static const char* mine[] = {"....", ".Ry.", ".yR.", "...."};
    static const char* pod[] = {".mm.", "mMPm", "mPym", ".mm."};
    static const char* swarmer[] = {"....", ".Ro.", "RoyR", "...."};
    static const char* baiter[] = {"..CC..", "NNNNNN", ".ymcy."};
    static const char* ship[] = {".H......", "HGGGGaa.", "BBBBBBBR", ".ggg...."};
    static const char* alert[] = {"..RRRR..", ".R....R.", "R......R", "R......R",
                                  "R......R", "R......R", ".R....R.", "..RRRR.."};
    // The three surface shapes side by side: rising, level, falling.
    Image& ml = at(pics, IMG_MAP_LAND);
    ml = Image(12, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            if (x + y >= 3) ml.set(x, y, pal(art, x + y == 3 ? 'S' : 'U'));
            ml.set(4 + x, y, pal(art, y == 0 ? 'S' : 'U'));
            if (y >= x) ml.set(8 + x, y, pal(art, y == x ? 'S' : 'U'));
        }
    at(pics, IMG_MAP_PENG) = map_icon(art, peng, 4, 4);
    at(pics, IMG_MAP_ALERT) = map_icon(art, alert, 8, 8);
    at(pics, IMG_MAP_UFO) = map_icon(art, ufo, 4, 4);
    at(pics, IMG_MAP_UFO + 1) = map_icon(art, mutant, 4, 4);
    at(pics, IMG_MAP_UFO + 2) = map_icon(art, bomber, 4, 4);
    at(pics, IMG_MAP_UFO + 3) = map_icon(art, mine, 4, 4);
    at(pics, IMG_MAP_UFO + 4) = map_icon(art, pod, 4, 4);
    at(pics, IMG_MAP_UFO + 5) = map_icon(art, swarmer, 4, 4);
    at(pics, IMG_MAP_UFO + 6) = map_icon(art, baiter, 6, 3);
    Image boss(16, 16);
    fill_sphere(boss, 7.5, 7.5, 7.5, {pal(art, 'p'), pal(art, 'g'), pal(art, 'G'), pal(art, 'H')});
    fill_ellipse(boss, 7.5, 7.5, 3, 3, pal(art, 'K'));
    fill_ellipse(boss, 7.5, 7.5, 2, 2, pal(art, 'R'));
    at(pics, IMG_MAP_BOSS) = boss;
    at(pics, IMG_MAP_SHIP) = map_icon(art, ship, 8, 4);
}

// ---------------------------------------------------------------- fonts as pictures

// The options screen's 8 x 8 font strip: light glyphs on black. Each glyph
// covers its whole cell, so text drawn over older text replaces it, as a
// character cell should.
Image option_text(const ArtSources& art)
{
    Image img(512, 8, rgb(0, 0, 0));
    std::string chars;
    for (char c = '0'; c <= '9'; ++c) chars += c;
    for (char c = 'A'; c <= 'Z'; ++c) chars += c;
    for (char c = 'a'; c <= 'z'; ++c) chars += c;
    chars += "#=";
    for (size_t i = 0; i < chars.size(); ++i) {
        int gw = text_width(art, std::string(1, chars[i]), 0);
        draw_small_text(img, art, int(i) * 8 + (8 - gw) / 2, 0, std::string(1, chars[i]), rgb(220, 226, 236));
    }
    return img;
}

// Ten 24 x 32 digit cells, 0..9.
Image numbers(const ArtSources& art)
{
    Image img(240, 32);
    TextStyle st = style(4, pal(art, 'C'), pal(art, 'B'), false);
    // The level is drawn at the very top of the screen, so the digits are
    // made four rows shorter and stand on the cell's bottom: one pixel row
    // comes out of the middle of four of the seven font rows, where it only
    // repeats the rows beside it, and the edges and steps stay whole.
    const int outline = 2, cell = st.scale;
    for (int d = 0; d < 10; ++d) {
        Image digit = render_text(art, std::string(1, char('0' + d)), st);
        Image shorter(digit.w, digit.h - 4);
        int out = 0;
        for (int y = 0; y < digit.h; ++y) {
            const int row = (y - outline) / cell, within = (y - outline) % cell;
            const bool drop = y >= outline && within == cell / 2 && (row == 1 || row == 2 || row == 4 || row == 5);
            if (drop || out >= shorter.h) continue;
            for (int x = 0; x < digit.w; ++x) shorter.set(x, out, digit.get(x, y));
            ++out;
        }
        blit(img, shorter, 24 * d + (24 - shorter.w) / 2, 32 - shorter.h);
    }
    return img;
}

} // namespace

void build_screen_pictures(const ArtSources& art, std::vector<Image>& pics)
{
    // Title logo with room at the lower right for the year in score digits.
    Image word = logo(art, "PLOXITANER", 12, 13, 7);
    Image title(std::min(800, word.w), word.h + 40);
    blit(title, word, (title.w - word.w) / 2, 0);
    // An orbit swinging under the word.
    for (int x = 0; x < title.w; ++x) {
        double t = (x - title.w / 2.0) / (title.w / 2.0);
        int y = int(std::lround(word.h + 8 - 14 * (1 - t * t)));
        if (title.get(x, y) == CLEAR) title.set(x, y, pal(art, 'c'));
        if (title.get(x, y + 1) == CLEAR) title.set(x, y + 1, pal(art, 'B'));
    }
    Image sub = render_text(art, "SAVE THE PENGUINOIDS", style(2, pal(art, 'C'), pal(art, 'c')));
    blit(title, sub, 24, title.h - sub.h - 4);
    at(pics, IMG_TITLE) = title;

    TextStyle menu = style(4, pal(art, 'C'), pal(art, 'B'));
    const char* items[] = {"ONE PLAYER", "TWO PLAYERS", "OPTIONS", "QUIT"};
    for (int i = 0; i < 4; ++i) at(pics, IMG_ONE_PLAYER + i) = render_text(art, items[i], menu);

    // The arrow, edging forward and glowing hotter in turn.
    const char* glow = "yoY";
    for (int f = 0; f < 3; ++f) {
        Image a = grid(art, "arrow");
        recolour(a, {{pal(art, 'y'), pal(art, glow[f])}});
        Image cell(32, 32);
        blit(cell, a, 6 + 2 * f, 8);
        at(pics, IMG_ARROW0 + f) = cell;
    }

    // The title starfield ramp: brightest at row 0, gone to black by row 61.
    Image ramp(8, 64, BLACK);
    std::vector<Colour> stops = {rgb(236, 240, 255), pal(art, 'C'), pal(art, 'c'), pal(art, 'B'), pal(art, 'b'), rgb(10, 12, 34), BLACK};
    for (int y = 0; y < 62; ++y) {
        double pos = y / 61.0 * (stops.size() - 1);
        int k = std::min(int(pos), int(stops.size()) - 2);
        fill_rect(ramp, 0, y, 8, 1, mix(stops[size_t(k)], stops[size_t(k) + 1], pos - k));
    }
    at(pics, IMG_STARFIELD) = ramp;

    // Loading screen: deep space over the planet's rim, the logo and the
    // cast. Drawn without a colour key, so every pixel counts.
    Image load(800, 480, BLACK);
    starry_sky(load, art, 3, 420);
    planet_horizon(load, art, 400, 1190, 800);
    Image small = logo(art, "PLOXITANER", 7, 8, 4);
    blit(load, small, (800 - small.w) / 2, 56);
    blit(load, at(pics, IMG_SHIP_RIGHT), 150, 250);
    blit(load, at(pics, IMG_FLAME_RIGHT0), 118, 250);
    blit(load, at(pics, IMG_UFO_CTR00 + 3), 600, 214);
    blit(load, at(pics, IMG_UFO_BEAM0 + 1), 600, 246);
    blit(load, at(pics, IMG_UFO_BEAM0 + 3), 600, 278);
    blit(load, at(pics, IMG_TUX_FALL0), 600, 286);          // being lifted away
    blit(load, at(pics, IMG_TUX_R0 + 2), 560, 372);
    blit(load, at(pics, IMG_TUX_L0 + 5), 640, 368);
    blit(load, at(pics, IMG_TUX_R0 + 6), 250, 374);
    Image strap = render_text(art, "A SPACE RESCUE", style(2, pal(art, 'C'), pal(art, 'c')));
    blit(load, strap, (800 - strap.w) / 2, 56 + small.h + 10);
    // Keep the release line's strip (text row 33) plain black.
    fill_rect(load, 256, 326, 136, 16, BLACK);
    // The key colour would show as white here, so nothing may be pure white.
    for (Colour& p : load.px)
        if (p == CLEAR) p = BLACK;
    at(pics, IMG_LOADING) = load;

    at(pics, IMG_LOADING_TEXT) = render_text(art, "LOADING...", style(3, pal(art, 'Y'), pal(art, 'o')));
    Image key = render_text(art, "PRESS A KEY", style(4, pal(art, 'Y'), pal(art, 'o')));
    at(pics, IMG_PRESS_A_KEY) = centred(key, key.w + 16, key.h + 6);
}

void build_status_pictures(const ArtSources& art, std::vector<Image>& pics)
{
    at(pics, IMG_STATUS_AREA) = status_area(art);
    build_map_icons(art, pics);

    Image icon(24, 12);
    blit(icon, grid(art, "ship-icon"), 2, 2);
    add_outline(icon, pal(art, 'K'));
    at(pics, IMG_SHIPS) = icon;
    Image icon2 = icon;
    recolour(icon2, {{pal(art, 'B'), pal(art, 'R')}, {pal(art, 'a'), pal(art, 'y')}});
    at(pics, IMG_SHIPS2) = icon2;
    Image bomb(12, 12);
    blit(bomb, grid(art, "smart-bomb"), 2, 1);
    at(pics, IMG_SMART_BOMB) = bomb;

    TextStyle msg = style(2, pal(art, 'Y'), pal(art, 'o'));
    const char* messages[] = {"GET READY", "PENGUINOID IN TROUBLE", "PENGUINOID MUTATED", "CATCH THE PENGUINOID",
                              "PENGUINOID DROPPED", "PENGUINOID SAVED", "PENGUINOID SHOT", "PLANET DESTROYED"};
    for (int i = 0; i < 8; ++i) at(pics, IMG_MSG_GET_READY + i) = render_text(art, messages[i], msg);

    Image bonus_text = render_text(art, "LEVEL BONUS", style(4, pal(art, 'L'), pal(art, 'N')));
    Image bonus(bonus_text.w + 40, 52);
    blit(bonus, bonus_text, 20, 2);
    for (int x = 0; x < bonus.w; ++x) {
        int dist = std::abs(x - bonus.w / 2);
        if (dist < bonus.w / 2 - 4 && (x % 6) < 4) {
            bonus.set(x, 44, pal(art, dist < bonus.w / 4 ? 'y' : 'o'));
            bonus.set(x, 45, pal(art, 'r'));
        }
    }
    at(pics, IMG_LEVEL_BONUS) = bonus;
    at(pics, IMG_NO_BONUS) = render_text(art, "NO BONUS", style(3, pal(art, 'M'), pal(art, 'R')));
    at(pics, IMG_GAME_OVER) = render_text(art, "GAME OVER", style(6, pal(art, 'o'), pal(art, 'r')));
    at(pics, IMG_NUMBERS) = numbers(art);
    // Small enough that the level bonus's labels, 32 px apart, stay apart.
    TextStyle pts = style(1, pal(art, 'C'), pal(art, 'c'));
    const char* labels[] = {"100", "150", "200", "250", "1000"};
    for (int i = 0; i < 5; ++i) at(pics, IMG_POINTS_100 + i) = render_text(art, labels[i], pts);

    // The pause spotlight's mask: white shows the game through.
    Image circle(128, 128, BLACK);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            if ((x - 63.5) * (x - 63.5) + (y - 63.5) * (y - 63.5) <= 63.5 * 63.5) circle.set(x, y, CLEAR);
    at(pics, IMG_CIRCLE) = circle;
    at(pics, IMG_OPTION_TEXT) = option_text(art);
}
