// SPDX-License-Identifier: GPL-2.0-or-later
// The moving things: ship, penguinoid, enemies, bullets, land and smoke.
// Hand-drawn grids are posed and combined here; round and spinning things
// are drawn from shapes so that every frame shares one light and outline.
#include <algorithm>
#include <cmath>

#include "app/catalogue.h"
#include "images.h"

namespace {

const double PI = 3.141592653589793;

// A small integer hash for stable speckles and cracks.
uint32_t hash3(int x, int y, int seed)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

Image& at(std::vector<Image>& pics, int index) { return pics[size_t(index)]; }

// A part with its own outline, one pixel bigger all round: parts laid over
// a body of the same colour still read as separate.
Image outlined(const ArtSources& art, const Image& part)
{
    Image out(part.w + 2, part.h + 2);
    blit(out, part, 1, 1);
    add_outline(out, pal(art, 'K'));
    return out;
}

// ---------------------------------------------------------------- ship

Image ship_right(const ArtSources& art)
{
    Image img(64, 32);
    blit(img, grid(art, "ship-right"), 0, 0);
    add_outline(img, pal(art, 'K'));
    return img;
}

Image second_player(const ArtSources& art, Image img)
{
    recolour(img, {{pal(art, 'B'), pal(art, 'R')}, {pal(art, 'c'), pal(art, 'o')}, {pal(art, 'b'), pal(art, 'r')}});
    return img;
}

// Burning and breaking up: hot colours, cracks and a few sparks.
Image dying_ship(const ArtSources& art, Image img)
{
    recolour(img, {{pal(art, 'W'), pal(art, 'Y')}, {pal(art, 'H'), pal(art, 'y')}, {pal(art, 'G'), pal(art, 'o')},
                   {pal(art, 'g'), pal(art, 'R')}, {pal(art, 'k'), pal(art, 'r')}, {pal(art, 'B'), pal(art, 'r')},
                   {pal(art, 'c'), pal(art, 'R')}, {pal(art, 'a'), pal(art, 'y')}, {pal(art, 'C'), pal(art, 'Y')}});
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            uint32_t h = hash3(x, y, 7);
            if (img.opaque(x, y) && h % 13 == 0) img.set(x, y, pal(art, 'K'));
            else if (!img.opaque(x, y) && h % 97 == 0 && y > 4 && y < 28) img.set(x, y, pal(art, 'y'));
        }
    return img;
}

// The landed ship of the victory: gear down, and in the later two frames
// the canopy open with the pilot waving.
Image victory_ship(const ArtSources& art, int frame)
{
    Image img(64, 32);
    Colour K = pal(art, 'K'), G = pal(art, 'G'), g = pal(art, 'g');
    for (int leg : {14, 44}) {
        draw_line(img, leg, 21, leg - 2, 28, G);
        draw_line(img, leg + 1, 21, leg - 1, 28, g);
        fill_rect(img, leg - 5, 28, 7, 2, g);
    }
    Image body = grid(art, "ship-right");
    if (frame > 0) {
        // Lift the canopy off: clear its glass and draw it raised behind.
        Colour a = pal(art, 'a'), C = pal(art, 'C');
        for (Colour& p : body.px)
            if (p == a || p == C) p = CLEAR;
        fill_polygon(body, {30, 6, 34, 3, 42, 3, 44, 6}, a);
        fill_polygon(body, {33, 4, 35, 3, 38, 3, 37, 4}, C);
        // The pilot: a helmet and a waving arm.
        fill_ellipse(body, 40, 9.5, 2.6, 2.4, pal(art, 'W'));
        body.set(41, 9, pal(art, 'a'));
        body.set(42, 9, pal(art, 'a'));
        if (frame == 1) draw_line(body, 43, 10, 46, 5, pal(art, 'W'));
        else draw_line(body, 43, 11, 47, 10, pal(art, 'W'));
    }
    blit(img, body, 0, 0);
    add_outline(img, K);
    // Sparkles of joy.
    static const int spark[3][4] = {{6, 4, 58, 8}, {4, 6, 56, 3}, {8, 2, 60, 5}};
    for (int s = 0; s < 2; ++s) {
        int x = spark[frame][2 * s], y = spark[frame][2 * s + 1];
        Colour c = pal(art, s ? 'y' : 'C');
        img.set(x, y, c); img.set(x - 1, y, c); img.set(x + 1, y, c); img.set(x, y - 1, c); img.set(x, y + 1, c);
    }
    return img;
}

// A mirror ball on a string, 32 wide; the tiles sparkle in turn.
Image disco_ball(const ArtSources& art, int frame)
{
    Image img(32, 44);
    fill_rect(img, 15, 0, 2, 14, pal(art, 'g'));
    fill_rect(img, 13, 12, 6, 3, pal(art, 'G'));
    fill_sphere(img, 15.5, 28.5, 14.5, {pal(art, 'p'), pal(art, 'P'), pal(art, 'G'), pal(art, 'H'), pal(art, 'W')});
    const char* sparkle = frame ? "mcyM" : "cMym";
    for (int y = 14; y < 44; ++y)
        for (int x = 0; x < 32; ++x) {
            if (!img.opaque(x, y) || y < 15) continue;
            double dx = x - 15.5, dy = y - 28.5;
            if (dx * dx + dy * dy > 14.5 * 14.5) continue;
            // Tile seams bend with the sphere.
            double lon = std::asin(std::clamp(dx / std::sqrt(std::max(1.0, 14.5 * 14.5 - dy * dy)), -1.0, 1.0));
            int tx = int(std::floor((lon + PI / 2) / (PI / 7))), ty = int(std::floor((y - 14) / 3.6));
            bool seam = std::fabs(std::fmod((lon + PI / 2) / (PI / 7), 1.0)) < 0.18 || (y - 14) % 4 == 3;
            if (seam) img.set(x, y, pal(art, 'k'));
            else if (hash3(tx, ty, frame + 3) % 5 == 0) img.set(x, y, pal(art, sparkle[hash3(tx, ty, 9) % 4]));
        }
    add_outline(img, pal(art, 'K'));
    return img;
}

// Thrust flame for the right-facing ship: attached at its right edge, at
// the engine's rows, flickering between two lengths.
Image flame_right(const ArtSources& art, int frame)
{
    Image img(32, 32);
    const char* layers = "RoyY";
    double len = frame ? 27 : 21;
    for (int k = 0; k < 4; ++k) {
        double l = len * (1.0 - 0.2 * k), hh = 4.2 - 0.9 * k;
        for (int x = 0; x < 32; ++x) {
            double d = 31 - x;                          // distance from the nozzle
            if (d > l) continue;
            double half = hh * std::sqrt(1.0 - d / l) + (k == 0 && (x + frame) % 3 == 0 ? 0.6 : 0);
            for (int y = 0; y < 32; ++y)
                if (std::fabs(y - 16.5) <= half) img.set(x, y, pal(art, layers[k]));
        }
    }
    // Loose sparks behind the flame.
    for (int i = 0; i < 4; ++i) {
        int x = 31 - int(len) - 1 - int(hash3(i, frame, 5) % 5), y = 13 + int(hash3(i, frame, 6) % 8);
        img.set(x, y, pal(art, i % 2 ? 'o' : 'y'));
    }
    return img;
}

// ---------------------------------------------------------------- penguinoid

// The penguinoid's rim: a light blue-grey, so that its dark back still
// shows against the black sky (at least 3:1) while it keeps its look.
Colour peng_rim(const ArtSources& art) { return pal(art, 'g'); }

// One walking pose of the right-facing penguinoid, f = 0..7.
Image penguinoid_walk(const ArtSources& art, int f)
{
    Image img(32, 32);
    const Image& body = grid(art, "peng-body");
    const Image& foot = grid(art, "peng-foot");
    const Image& flipper = grid(art, "peng-flipper");
    double ph = f * 2 * PI / 8;
    int stride = int(std::lround(2.5 * std::sin(ph)));
    int bob = (f % 4 == 1 || f % 4 == 2) ? -1 : 0;
    // The waddle: rock side to side, furthest where the stride is widest,
    // so that every step of the cycle moves about as much as the others.
    static const int LEAN[8] = {0, 1, 2, 1, 0, -1, -2, -1};
    int lean = LEAN[f];
    int bx = 8, by = 7 + bob;
    // Feet: one under the front, one under the back, lifting in turn.
    blit(img, foot, bx + 5 - stride, 29 - (stride < 0 ? 1 : 0));
    Image posed(32, 32);
    for (int y = 0; y < body.h; ++y) {
        int shift = int(std::lround(lean * (body.h - 1 - y) / double(body.h) * 1.6));
        for (int x = 0; x < body.w; ++x)
            if (body.opaque(x, y)) posed.set(bx + x + shift, by + y, body.get(x, y));
    }
    blit(img, posed, 0, 0);
    blit(img, foot, bx + 7 + stride, 29 - (stride > 0 ? 1 : 0));
    // The flipper swings against the front foot.
    blit(img, outlined(art, flipper), bx + 2 - stride / 2 + lean, by + 9 + (stride == 0 ? 0 : 1));
    add_outline(img, peng_rim(art));
    return img;
}

// Falling: flippers thrown up, feet kicking.
Image penguinoid_fall(const ArtSources& art, int f)
{
    Image img(32, 32);
    const Image& body = grid(art, "peng-body");
    const Image& foot = grid(art, "peng-foot");
    Image up = rotated(grid(art, "peng-flipper"), 180);
    Image flip(up.w, up.h);
    blit(flip, up, 0, 0);
    int bx = 8, by = 8;
    blit(img, foot, bx + 3, 29 - f);
    blit(img, foot, bx + 9, 29 - (1 - f));
    blit(img, body, bx, by);
    blit(img, outlined(art, flip), bx - 3, by - 3 - f);
    blit(img, outlined(art, mirrored(flip)), bx + 12, by - 2 - (1 - f));
    // A wide-open beak: the tool opens it by a dark gap.
    img.set(bx + 12, by + 6, pal(art, 'r'));
    img.set(bx + 13, by + 6, pal(art, 'r'));
    add_outline(img, peng_rim(art));
    return img;
}

Image penguinoid_flag(const ArtSources& art)
{
    Image img(32, 32);
    const Image& body = grid(art, "peng-body");
    const Image& foot = grid(art, "peng-foot");
    blit(img, foot, 12, 29);
    blit(img, foot, 17, 29);
    blit(img, grid(art, "flag"), 24, 2);
    blit(img, body, 8, 7);
    // The front flipper reaches out to the pole.
    fill_ellipse(img, 22.5, 17, 2.8, 1.6, pal(art, 'b'));
    img.set(24, 16, pal(art, 'B'));
    add_outline(img, peng_rim(art));
    return img;
}

// ---------------------------------------------------------------- enemies

// The saucer: tilt in degrees (positive dips the left side), phase 0..11
// turns the rim (lamps and panels) by 15 degrees a step.
Image ufo(const ArtSources& art, double tilt, int phase)
{
    Image img(32, 32);
    double t = tilt * PI / 180, ct = std::cos(t), st = std::sin(t);
    Colour G = pal(art, 'G'), H = pal(art, 'H'), g = pal(art, 'g'), k = pal(art, 'k');
    Colour a = pal(art, 'a'), C = pal(art, 'C'), T = pal(art, 'T'), W = pal(art, 'W');
    const char* lamp = "yRyR";
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Low in the cell, so the beam drawn under the cell meets the hull.
            double dx = x - 15.5, dy = y - 21.0;
            double u = dx * ct - dy * st, v = dx * st + dy * ct;
            Colour c = CLEAR;
            double e = (u / 6.5) * (u / 6.5) + ((v - 5.5) / 2.6) * ((v - 5.5) / 2.6);
            if (e <= 1) c = (u < -2) ? g : k;                                      // underside
            double d = (u / 14.5) * (u / 14.5) + ((v - 1.5) / 4.6) * ((v - 1.5) / 4.6);
            if (d <= 1) c = v < 0.2 ? (u < 4 ? H : G) : (v < 2.6 ? G : g);         // disc
            if (d <= 1 && d > 0.5 && v > 0.4) {
                // Rim panels, light and dark, 30 degrees each and turning
                // with the lamps: the spin reads even where a lamp is hidden.
                double around = std::atan2((v - 1.5) / 4.6, u / 14.5) * 180 / PI - phase * 15.0;
                int panel = int(std::floor(around / 45.0));
                c = (panel & 1) ? k : g;
            }
            double dome = (u / 7.2) * (u / 7.2) + ((v + 1.2) / 7.5) * ((v + 1.2) / 7.5);
            if (dome <= 1 && v <= -0.2) c = (u < -1.5 && v < -4) ? C : (u > 3 ? T : a);   // glass
            if (dome <= 1 && v <= -0.2 && (u + 3.5) * (u + 3.5) + (v + 5.2) * (v + 5.2) < 2.2) c = W;
            // Rim lamps: four big ones, 90 degrees apart in two colours, stepping
            // 15 degrees a frame: they sweep visibly round the rim, and after
            // twelve frames each stands where its twin stood.
            for (int i = 0; i < 4; ++i) {
                double th = (i * 90 + phase * 15.0) * PI / 180;
                if (std::sin(th) < -0.15) continue;                                // behind the disc
                double lu = 12.0 * std::cos(th), lv = 1.8 + 2.4 * std::sin(th);
                double r = 1.4 + 0.8 * std::sin(th);
                if ((u - lu) * (u - lu) + (v - lv) * (v - lv) <= r * r + 0.35) c = pal(art, lamp[i]);
            }
            if (c != CLEAR) img.set(x, y, c);
        }
    add_outline(img, pal(art, 'K'));
    return img;
}

// The beam under a ufo: a widening column of stripes running down, with a
// dither that lets the stars show through.
Image ufo_beam(const ArtSources& art, int frame)
{
    Image img(32, 32);
    Colour Y = pal(art, 'Y'), L = pal(art, 'L'), l = pal(art, 'l'), a = pal(art, 'a');
    for (int y = 0; y < 32; ++y) {
        double half = 5.5 + y * 0.3;
        bool band = ((y - frame * 2) & 7) < 2;
        for (int x = 0; x < 32; ++x) {
            double d = std::fabs(x - 15.5);
            if (d > half) continue;
            double rel = d / half;
            Colour c;
            if (band) c = rel < 0.5 ? Y : L;
            else if ((x + y + frame) & 1) continue;    // see-through half of the pixels
            else c = rel < 0.35 ? L : (rel < 0.75 ? l : a);
            if (rel > 0.9 && !band && ((x + y) & 2)) continue;
            img.set(x, y, c);
        }
    }
    return img;
}

Image mutant(const ArtSources& art, int f)
{
    Image img(32, 32);
    // Legs first: four wriggling feelers.
    for (int i = 0; i < 4; ++i) {
        int x0 = 9 + i * 5, sway = ((i + f) % 2) ? 2 : -2;
        draw_line(img, x0, 20, x0 + sway, 26, pal(art, 'P'));
        draw_line(img, x0 + sway, 26, x0 + sway / 2, 29, pal(art, 'm'));
    }
    fill_sphere(img, 15.5, 13.5, 10.5, {pal(art, 'n'), pal(art, 'N'), pal(art, 'l'), pal(art, 'L')});
    static const int spots[][3] = {{8, 9, 2}, {21, 7, 1}, {23, 15, 2}, {10, 17, 1}, {16, 5, 1}};
    for (const auto& s : spots) fill_ellipse(img, s[0], s[1], s[2] + 0.5, s[2] + 0.3, pal(art, f ? 'm' : 'P'));
    // Eyes that glare, and a jagged mouth.
    for (int side = -1; side <= 1; side += 2) {
        fill_ellipse(img, 15.5 + side * 4.5, 11.5, 2.6, 2.2, pal(art, 'y'));
        img.set(15 + side * 4 + (f ? 1 : 0), 12, pal(art, 'K'));
        img.set(16 + side * 4 + (f ? 1 : 0), 12, pal(art, 'K'));
        draw_line(img, 15 + side * 2, 8, 15 + side * 7, 9 - (f ? 1 : 0), pal(art, 'K'));
    }
    for (int x = 10; x <= 21; ++x) img.set(x, 17, pal(art, 'K'));
    for (int x = 11; x <= 20; x += 3) { img.set(x, 16, pal(art, 'W')); img.set(x + 1, 18, pal(art, 'W')); }
    add_outline(img, pal(art, 'K'));
    return img;
}

Image pod(const ArtSources& art, int f)
{
    Image img(32, 32);
    // Short spines all round, turning a little each frame.
    for (int i = 0; i < 10; ++i) {
        double th = (i * 36 + f * 12) * PI / 180;
        draw_line(img, int(15.5 + 9 * std::cos(th)), int(15.5 + 9 * std::sin(th)),
                  int(std::lround(15.5 + 13.5 * std::cos(th))), int(std::lround(15.5 + 13.5 * std::sin(th))), pal(art, 'p'));
    }
    fill_sphere(img, 15.5, 15.5, 10.5, {pal(art, 'p'), pal(art, 'P'), pal(art, 'm'), pal(art, 'M')});
    // Seeds glowing under the skin, pulsing in turn.
    static const int seed_xy[][2] = {{11, 12}, {19, 11}, {16, 18}, {10, 19}, {21, 19}};
    const char* glow = "ryoRy";
    for (int i = 0; i < 5; ++i) {
        char c = glow[(i + f) % 5];
        fill_ellipse(img, seed_xy[i][0], seed_xy[i][1], 1.6, 1.6, pal(art, c));
    }
    add_outline(img, pal(art, 'K'));
    return img;
}

Image swarmer(const ArtSources& art)
{
    Image img(32, 32);
    blit(img, grid(art, "swarmer"), 9, 11);
    add_outline(img, pal(art, 'K'));
    return img;
}

// The bomber, a squat carrier; `bulge` 0..2 swells the mine in its belly.
Image bomber(const ArtSources& art, int bulge)
{
    Image img(32, 32);
    if (bulge > 0) {
        double r = 3.5 + 1.8 * bulge;
        fill_sphere(img, 15.5, 21.5 + bulge, r, {pal(art, 'r'), pal(art, 'R'), pal(art, 'o'), pal(art, 'y')});
    }
    fill_polygon(img, {3, 18, 8, 8, 23, 8, 28, 18, 24, 22, 7, 22}, pal(art, 'T'));
    fill_polygon(img, {8, 8, 23, 8, 25, 12, 6, 12}, pal(art, 'a'));
    fill_polygon(img, {3, 18, 28, 18, 24, 22, 7, 22}, pal(art, 't'));
    fill_rect(img, 9, 13, 14, 3, pal(art, 'y'));
    for (int x = 10; x < 23; x += 3) img.set(x, 14, pal(art, 'o'));
    fill_rect(img, 12, 22, 8, 2, pal(art, 'k'));
    add_outline(img, pal(art, 'K'));
    return img;
}

// Mine: a spiked ball; lit when it flashes; a starburst as it goes.
Image mine(const ArtSources& art, int kind)
{
    Image img(32, 32);
    if (kind == 2) {
        for (int i = 0; i < 12; ++i) {
            double th = i * 30 * PI / 180, r = (i % 2) ? 8 : 13;
            draw_line(img, 16, 16, int(std::lround(16 + r * std::cos(th))), int(std::lround(16 + r * std::sin(th))),
                      pal(art, i % 2 ? 'o' : 'y'));
        }
        fill_ellipse(img, 16, 16, 4, 4, pal(art, 'Y'));
        fill_ellipse(img, 16, 16, 2, 2, pal(art, 'W'));
        return img;
    }
    Colour spike = pal(art, kind ? 'y' : 'G');
    for (int i = 0; i < 8; ++i) {
        double th = i * 45 * PI / 180;
        draw_line(img, 16, 16, int(std::lround(16 + 8 * std::cos(th))), int(std::lround(16 + 8 * std::sin(th))), spike);
    }
    if (kind) fill_sphere(img, 16, 16, 5.5, {pal(art, 'R'), pal(art, 'o'), pal(art, 'y'), pal(art, 'Y')});
    else fill_sphere(img, 16, 16, 5.5, {pal(art, 'k'), pal(art, 'g'), pal(art, 'G'), pal(art, 'H')});
    fill_ellipse(img, 16, 16, 1.2, 1.2, pal(art, kind ? 'W' : 'R'));
    add_outline(img, pal(art, 'K'));
    return img;
}

// Baiter: a long, pointed hunter with a tall swept fin above and below, a
// four-pointed star where the ufo is a domed disc, so that the two tell
// apart by shape alone. Over its five frames it throbs: the core under the
// canopy swells and brightens and the glow round the hull grows and fades,
// while the band of lights races nose to tail in whole cells.
Image baiter(const ArtSources& art, int f)
{
    static const int SWELL[5] = {0, 2, 3, 2, 1};   // a loop that rises and falls
    const int level = SWELL[f % 5];
    Image img(32, 32);
    const double cx = 15.5, cy = 16;
    // Hull and fins as one outline, scaled round the centre for the glow.
    const double star[] = {0, 16, 8, 12.5, 10, 5, 13, 2, 16.5, 11.5, 23, 12.5, 31, 16,
                           23, 19.5, 16.5, 20.5, 13, 30, 10, 27, 8, 19.5};
    auto shape = [&](double grow) {
        std::vector<double> pts;
        for (size_t i = 0; i < std::size(star); i += 2) {
            pts.push_back(cx + (star[i] - cx) * grow);
            pts.push_back(cy + (star[i + 1] - cy) * grow);
        }
        return pts;
    };
    const char glow[4] = {'n', 'N', 'l', 'L'};
    // The glow: a one-pixel ring round hull and fins that lights up and
    // dims with the core, leaving the star's notches open.
    Image body(32, 32);
    fill_polygon(body, shape(0.94), pal(art, 'n'));
    if (level > 0) {
        Image halo = body;
        add_outline(halo, pal(art, glow[level]));
        blit(img, halo, 0, 0);
    }
    blit(img, body, 0, 0);
    // Fins: lit on their leading edges.
    fill_polygon(img, {10.5, 12.5, 12.5, 4, 13.5, 3.5, 15.5, 12.5}, pal(art, 'N'));
    fill_polygon(img, {10.5, 19.5, 12.5, 28, 13.5, 28.5, 15.5, 19.5}, pal(art, 'N'));
    // The hull's spine, light on top.
    fill_polygon(img, {2, 16, 8, 13.5, 23, 13.5, 29, 16, 23, 17, 8, 17}, pal(art, 'N'));
    fill_polygon(img, {5, 15, 9, 13.8, 20, 13.8, 22, 15}, pal(art, 'l'));
    fill_ellipse(img, 15.5, 15, 4.5, 2.2, pal(art, 'C'));
    const char core[4] = {'r', 'R', 'o', 'y'};
    fill_ellipse(img, 15.5, 15.3, 1.0 + level * 0.8, 0.7 + level * 0.35, pal(art, core[level]));
    img.set(13, 14, pal(art, 'W'));
    // Lit cells of three, one cell further each frame.
    for (int x = 4; x < 28; ++x) {
        bool lit = ((x / 3) + f) % 5 < 2;
        img.set(x, 18, pal(art, lit ? 'y' : 'r'));
    }
    add_outline(img, pal(art, 'K'));
    return img;
}

// The boss: an armoured sphere with one great eye that looks round the
// clock over the twelve frames, spikes turning on its rim. Hurt: red-hot,
// the eye squeezed shut.
Image boss(const ArtSources& art, int f, bool hurt)
{
    Image img(128, 128);
    const double cx = 63.5, cy = 63.5, R = 46;
    // Spikes: eight, turning 45/12 degrees a frame, so the loop is seamless.
    for (int i = 0; i < 8; ++i) {
        double th = (i * 45 + f * 3.75) * PI / 180;
        double bx = cx + (R - 4) * std::cos(th), by = cy + (R - 4) * std::sin(th);
        double tx = cx + (R + 16) * std::cos(th), ty = cy + (R + 16) * std::sin(th);
        double px = -std::sin(th) * 7, py = std::cos(th) * 7;
        fill_polygon(img, {bx + px, by + py, tx, ty, bx - px, by - py}, pal(art, hurt ? 'R' : 'g'));
        fill_polygon(img, {bx + px * 0.4, by + py * 0.4, tx, ty, bx, by}, pal(art, hurt ? 'o' : 'G'));
    }
    if (hurt) fill_sphere(img, cx, cy, R, {pal(art, 'r'), pal(art, 'R'), pal(art, 'o'), pal(art, 'y'), pal(art, 'Y')});
    else fill_sphere(img, cx, cy, R, {pal(art, 'p'), pal(art, 'k'), pal(art, 'g'), pal(art, 'G'), pal(art, 'H')});
    // Armour seams: rings of latitude and a few meridians, darker.
    Colour seam = pal(art, hurt ? 'r' : 'K');
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            double dx = (x - cx) / R, dy = (y - cy) / R;
            double d = dx * dx + dy * dy;
            if (d > 0.96) continue;
            double z = std::sqrt(1 - d);
            double lat = std::asin(dy), lon = std::atan2(dx, z);
            double a = std::fmod(std::fabs(lat) / (PI / 7), 1.0), b = std::fmod(std::fabs(lon + 10 * PI) / (PI / 5), 1.0);
            if (a < 0.07 || b < 0.05) img.set(x, y, seam);
            else if (!hurt && (a < 0.14 || b < 0.1) && hash3(x, y, 2) % 2) img.set(x, y, pal(art, 'g'));
        }
    // Rivets round the eye socket.
    for (int i = 0; i < 16; ++i) {
        double th = i * 22.5 * PI / 180;
        int rx = int(std::lround(cx + 25 * std::cos(th))), ry = int(std::lround(cy + 25 * std::sin(th)));
        img.set(rx, ry, pal(art, hurt ? 'Y' : 'H'));
        img.set(rx + 1, ry + 1, pal(art, 'K'));
    }
    fill_ellipse(img, cx, cy, 22, 22, pal(art, 'K'));
    if (hurt) {
        // Squeezed shut: a jagged slit.
        fill_ellipse(img, cx, cy, 20, 20, pal(art, 'r'));
        for (int x = -16; x <= 16; ++x) {
            int y = int(cy) + ((x / 3) % 2 ? 2 : -2);
            fill_rect(img, int(cx) + x, y - 1, 1, 3, pal(art, 'K'));
        }
    } else {
        fill_sphere(img, cx, cy, 20, {pal(art, 'C'), pal(art, 'W'), pal(art, 'W')});
        // The iris looks round: twelve directions, one per frame.
        double th = f * 30 * PI / 180;
        double ix = cx + 8 * std::cos(th), iy = cy + 8 * std::sin(th);
        fill_sphere(img, ix, iy, 10, {pal(art, 'r'), pal(art, 'R'), pal(art, 'o'), pal(art, 'y')});
        fill_ellipse(img, ix, iy, 4.5 + (f % 3 == 0 ? 0.8 : 0), 4.5 + (f % 3 == 0 ? 0.8 : 0), pal(art, 'K'));
        fill_ellipse(img, ix - 3, iy - 3, 1.5, 1.5, pal(art, 'W'));
    }
    // A brow plate over the eye, riveted.
    blit(img, grid(art, "boss-plate"), int(cx) - 8, int(cy) - 34);
    if (hurt) recolour(img, {{pal(art, 'H'), pal(art, 'y')}, {pal(art, 'G'), pal(art, 'o')}, {pal(art, 'W'), pal(art, 'Y')}});
    add_outline(img, pal(art, 'K'));
    return img;
}

// Smoke puffs from the damaged boss: a fiery puff that shrinks and darkens.
Image flame_puff(const ArtSources& art, int stage)
{
    Image img(32, 32);
    static const char* ramps[3] = {"RoyY", "roR", "kgG"};
    const char* ramp = ramps[stage];
    double r = 11 - 3 * stage;
    int n = int(std::char_traits<char>::length(ramp));
    std::vector<Colour> cols;
    for (int i = 0; i < n; ++i) cols.push_back(pal(art, ramp[i]));
    // A cluster of three balls reads as a billow.
    fill_sphere(img, 16 - r * 0.4, 17, r * 0.7, cols);
    fill_sphere(img, 16 + r * 0.45, 17.5, r * 0.6, cols);
    fill_sphere(img, 16, 16 - r * 0.25, r * 0.75, cols);
    add_outline(img, pal(art, stage == 2 ? 'k' : 'r'));
    return img;
}

// Enemy bullets: 7 x 7 in the top-left corner, flickering through colours.
Image bullet(const ArtSources& art, int f)
{
    Image img(32, 32);
    const char* ring = "RomcM";
    Colour c = pal(art, ring[f]);
    if (f % 2) {
        fill_polygon(img, {3, 0, 6, 3, 3, 6, 0, 3}, c);
    } else {
        fill_ellipse(img, 3, 3, 3.2, 3.2, c);
    }
    fill_ellipse(img, 3, 3, 1.6, 1.6, pal(art, 'Y'));
    img.set(3, 3, pal(art, 'W'));
    return img;
}

// ---------------------------------------------------------------- land

// Rock that tiles every 32 pixels both ways, under a lit rim that follows
// the surface line: surface(x) is the first land row of column x.
Image land_tile(const ArtSources& art, int kind)
{
    Image img(32, 32);
    for (int x = 0; x < 32; ++x) {
        int top = kind == 0 ? 31 - x : (kind == 1 ? 0 : x);
        for (int y = top; y < 32; ++y) {
            int d = y - top;
            uint32_t h = hash3(x, y, 1);
            Colour c;
            // The level tile also fills every cell under the surface, so any
            // rim of its own, even a broken one, stripes the rock every 32
            // rows: its top rows are rock like the rest, and the brown rock
            // itself is the edge against the black sky.
            if (kind != 1 && d == 0) c = pal(art, 'S');
            else if (kind != 1 && d == 1) c = pal(art, 's');
            else {
                // Pebbles: darker clumps with sandy glints, tiling every 32 pixels.
                uint32_t clump = hash3(x / 4, y / 3, 4) % 9;
                c = pal(art, 'U');
                if (clump == 0) c = pal(art, 'u');
                if (h % 11 == 0) c = pal(art, 's');
                if (h % 13 == 0) c = pal(art, 'u');
            }
            img.set(x, y, c);
        }
    }
    return img;
}

} // namespace

void build_ship_pictures(const ArtSources& art, std::vector<Image>& pics)
{
    Image right = ship_right(art);
    at(pics, IMG_SHIP_RIGHT) = right;
    at(pics, IMG_SHIP_LEFT) = mirrored(right);
    at(pics, IMG_SHIP_RIGHT2) = second_player(art, right);
    at(pics, IMG_SHIP_LEFT2) = mirrored(at(pics, IMG_SHIP_RIGHT2));
    at(pics, IMG_SHIP_RIGHT_DYING) = dying_ship(art, right);
    at(pics, IMG_SHIP_LEFT_DYING) = mirrored(at(pics, IMG_SHIP_RIGHT_DYING));
    for (int i = 0; i < 3; ++i) at(pics, IMG_SHIP_WIN0 + i) = victory_ship(art, i);
    for (int i = 0; i < 2; ++i) at(pics, IMG_DISCO1 + i) = disco_ball(art, i);
    for (int i = 0; i < 2; ++i) {
        at(pics, IMG_FLAME_RIGHT0 + i) = flame_right(art, i);
        at(pics, IMG_FLAME_LEFT0 + i) = mirrored(at(pics, IMG_FLAME_RIGHT0 + i));
    }
    // Thirty-two hot beam colours, one a row.
    static const char ramp[] = "YyyooRRrRmmMMCCcccaallLLYyoRmMCa";
    Image lasers(8, 32);
    for (int y = 0; y < 32; ++y) fill_rect(lasers, 0, y, 8, 1, pal(art, ramp[y]));
    at(pics, IMG_LASERS) = lasers;
}

void build_penguinoid_pictures(const ArtSources& art, std::vector<Image>& pics)
{
    for (int f = 0; f < 8; ++f) {
        at(pics, IMG_TUX_R0 + f) = penguinoid_walk(art, f);
        at(pics, IMG_TUX_L0 + f) = mirrored(at(pics, IMG_TUX_R0 + f));
    }
    for (int f = 0; f < 2; ++f) at(pics, IMG_TUX_FALL0 + f) = penguinoid_fall(art, f);
    at(pics, IMG_TUX_RFLAG) = penguinoid_flag(art);
    at(pics, IMG_TUX_LFLAG) = mirrored(at(pics, IMG_TUX_RFLAG));
}

void build_enemy_pictures(const ArtSources& art, std::vector<Image>& pics)
{
    for (int f = 0; f < 12; ++f) {
        at(pics, IMG_UFO_LFT00 + f) = ufo(art, 14, f);
        at(pics, IMG_UFO_CTR00 + f) = ufo(art, 0, f);
        at(pics, IMG_UFO_RGT00 + f) = ufo(art, -14, f);
    }
    for (int f = 0; f < 4; ++f) at(pics, IMG_UFO_BEAM0 + f) = ufo_beam(art, f);
    for (int f = 0; f < 2; ++f) at(pics, IMG_MUTANT0 + f) = mutant(art, f);
    for (int f = 0; f < 3; ++f) at(pics, IMG_POD0 + f) = pod(art, f);
    at(pics, IMG_SWARMER) = swarmer(art);
    at(pics, IMG_BOMBER) = bomber(art, 0);
    at(pics, IMG_BOMBER_BULGE0) = bomber(art, 1);
    at(pics, IMG_BOMBER_BULGE1) = bomber(art, 2);
    for (int k = 0; k < 3; ++k) at(pics, IMG_MINE + k) = mine(art, k);
    for (int f = 0; f < 5; ++f) at(pics, IMG_BAITER0 + f) = baiter(art, f);
    for (int f = 0; f < 12; ++f) at(pics, IMG_BOSS00 + f) = boss(art, f, false);
    at(pics, IMG_BOSS_HURT) = boss(art, 0, true);
    for (int s = 0; s < 3; ++s) at(pics, IMG_BOSS_FLAME1 + s) = flame_puff(art, s);
    for (int f = 0; f < 5; ++f) at(pics, IMG_BULLET0 + f) = bullet(art, f);
}

void build_land_and_effect_pictures(const ArtSources& art, std::vector<Image>& pics)
{
    at(pics, IMG_LAND_LEFT) = land_tile(art, 0);
    at(pics, IMG_LAND_CENTER) = land_tile(art, 1);
    at(pics, IMG_LAND_RIGHT) = land_tile(art, 2);
}
