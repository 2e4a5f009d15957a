// SPDX-License-Identifier: GPL-2.0-or-later
// Pictures in memory for the asset tool: 24-bit colour, with pure white as
// the transparent colour exactly as the game treats it. Drawing primitives
// work in integer pixels and never read outside the picture.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

using Colour = uint32_t;                     // 0xRRGGBB
constexpr Colour CLEAR = 0xFFFFFF;           // the game's colour key
constexpr Colour BLACK = 0x000000;

inline int red_of(Colour c) { return (c >> 16) & 255; }
inline int green_of(Colour c) { return (c >> 8) & 255; }
inline int blue_of(Colour c) { return c & 255; }
// Clamps each channel and keeps a computed colour from turning into the key.
Colour rgb(int r, int g, int b);
// a + (b - a) * t for t in 0..1, channel by channel.
Colour mix(Colour a, Colour b, double t);

struct Image {
    int w = 0, h = 0;
    std::vector<Colour> px;
    Image() = default;
    Image(int width, int height, Colour fill = CLEAR) : w(width), h(height), px(size_t(width) * height, fill) {}
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    Colour get(int x, int y) const { return inside(x, y) ? px[size_t(y) * w + x] : CLEAR; }
    void set(int x, int y, Colour c) { if (inside(x, y)) px[size_t(y) * w + x] = c; }
    bool opaque(int x, int y) const { return get(x, y) != CLEAR; }
};

void fill_rect(Image& img, int x, int y, int w, int h, Colour c);
void draw_line(Image& img, int x0, int y0, int x1, int y1, Colour c);
// Filled ellipse centred on (cx, cy) in pixel-centre coordinates.
void fill_ellipse(Image& img, double cx, double cy, double rx, double ry, Colour c);
// Filled polygon, even-odd rule, points in pixel-centre coordinates.
void fill_polygon(Image& img, const std::vector<double>& xy, Colour c);
// A lit ball: colour ramp (dark to light) chosen by the angle to a light
// at the top left, so round things share one lighting.
void fill_sphere(Image& img, double cx, double cy, double r, const std::vector<Colour>& ramp);
// Copies src's opaque pixels to (x, y).
void blit(Image& dst, const Image& src, int x, int y);
void blit_part(Image& dst, const Image& src, int sx, int sy, int w, int h, int x, int y);
Image mirrored(const Image& src);
Image scaled(const Image& src, int factor);
// Every transparent pixel next to (4-neighbour) an opaque one takes `c`.
void add_outline(Image& img, Colour c);
// Replaces colours by a from -> to table (pairs).
void recolour(Image& img, const std::vector<std::pair<Colour, Colour>>& table);
// Nearest-pixel rotation about the picture centre, degrees, counter-clockwise.
Image rotated(const Image& src, double degrees);

// File encoders.
std::vector<uint8_t> encode_bmp(const Image& img);          // 24 bits, bottom-up (the window icon)
std::vector<uint8_t> encode_picture_bmp(const Image& img);  // 32 bits, top-down (the catalogue)
const uint32_t PICTURE_BMP_PIXELS = 128;                    // where a picture file's pixels start
// Transparent (key-coloured) pixels become alpha 0; empty on failure.
std::vector<uint8_t> encode_png(const Image& img);
// From 8-bit RGBA, row by row; alpha false drops the alpha channel.
bool encode_png_rgba(int w, int h, const std::vector<uint8_t>& rgba, bool alpha, std::vector<uint8_t>* out);
