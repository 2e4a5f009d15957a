// SPDX-License-Identifier: GPL-2.0-or-later
#include "canvas.h"

#include <algorithm>
#include <cmath>

// Draws shapes into pictures and copies or transforms them, with the colour CLEAR standing for
// transparent. Drawing goes through Image::set, which ignores pixels outside, and copying reads
// through Image::get, which gives CLEAR there, so coordinates may run over the edges. Computed
// colours pass through rgb, which keeps them opaque, while a colour handed to a fill is written as
// it is, so filling with CLEAR erases. Functions that return an Image leave their source
// untouched.
Colour rgb(int r, int g, int b)
{
    r = std::clamp(r, 0, 255);
    g = std::clamp(g, 0, 255);
    b = std::clamp(b, 0, 255);
    Colour c = Colour(r) << 16 | Colour(g) << 8 | Colour(b);
    return c == CLEAR ? 0xFEFEFE : c;
}

// Blending 0 and 200 at 0.25 gives 50. The result is opaque even when both inputs are CLEAR,
// because rgb turns that into 0xFEFEFE.
Colour mix(Colour a, Colour b, double t)
{
    auto ch = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return rgb(ch(red_of(a), red_of(b)), ch(green_of(a), green_of(b)), ch(blue_of(a), blue_of(b)));
}

void fill_rect(Image& img, int x, int y, int w, int h, Colour c)
{
    for (int j = std::max(0, y); j < std::min(img.h, y + h); ++j)
        for (int i = std::max(0, x); i < std::min(img.w, x + w); ++i) img.set(i, j, c);
}

void draw_line(Image& img, int x0, int y0, int x1, int y1, Colour c)
{
    // dy is kept negative so that one error term serves both axes and all directions.
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        img.set(x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        int e2 = 2 * err;
        // Both tests use the e2 from before the step, and both may pass, which makes a diagonal
        // move. From (0,0) to (3,1) this sets (0,0), (1,0), (2,1) and (3,1).
        if (e2 >= dy) { err += dy; x0 += sx; }
        if (e2 <= dx) { err += dx; y0 += sy; }
    }
}

void fill_ellipse(Image& img, double cx, double cy, double rx, double ry, Colour c)
{
    if (rx <= 0 || ry <= 0) return;
    int y0 = std::max(0, int(std::floor(cy - ry))), y1 = std::min(img.h - 1, int(std::ceil(cy + ry)));
    int x0 = std::max(0, int(std::floor(cx - rx))), x1 = std::min(img.w - 1, int(std::ceil(cx + rx)));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            double u = (x - cx) / rx, v = (y - cy) / ry;
            // The rim counts as inside: radius 2 around 5 covers 3 to 7, five pixels.
            if (u * u + v * v <= 1.0) img.set(x, y, c);
        }
}

void fill_polygon(Image& img, const std::vector<double>& xy, Colour c)
{
    size_t n = xy.size() / 2;
    if (n < 3) return;
    for (int y = 0; y < img.h; ++y) {
        double py = y;
        std::vector<double> xs;
        for (size_t i = 0; i < n; ++i) {
            double ax = xy[2 * i], ay = xy[2 * i + 1];
            double bx = xy[2 * ((i + 1) % n)], by = xy[2 * ((i + 1) % n) + 1];
            // Each edge includes its upper end but not its lower one, so a corner the outline
            // passes through counts once and crossings come in pairs. Horizontal edges never
            // match, which also keeps by - ay from being zero. A square from 0 to 4 thus fills
            // rows 0 to 3 but columns 0 to 4.
            if ((ay <= py && by > py) || (by <= py && ay > py))
                xs.push_back(ax + (py - ay) * (bx - ax) / (by - ay));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            for (int x = int(std::ceil(xs[i])); x <= int(std::floor(xs[i + 1])); ++x) img.set(x, y, c);
    }
}

void fill_sphere(Image& img, double cx, double cy, double r, const std::vector<Colour>& ramp)
{
    if (ramp.empty() || r <= 0) return;
    // Light from the upper left, slightly towards the viewer.
    const double lx = -0.55, ly = -0.6, lz = 0.58;
    for (int y = int(std::floor(cy - r)); y <= int(std::ceil(cy + r)); ++y)
        for (int x = int(std::floor(cx - r)); x <= int(std::ceil(cx + r)); ++x) {
            double u = (x - cx) / r, v = (y - cy) / r;
            double d = u * u + v * v;
            if (d > 1.0) continue;
            // Height of the ball's surface towards the viewer; u, v and z together form the unit
            // normal.
            double z = std::sqrt(1.0 - d);
            double lit = std::clamp(u * lx + v * ly + z * lz, 0.0, 1.0);
            // A little ordered dither between two ramp steps keeps it pixel-art.
            double pos = lit * (ramp.size() - 1) + (((x + y) & 1) ? 0.18 : -0.18);
            // With five ramp steps and lit 0.6, pos is 2.58 or 2.22, so neighbouring pixels
            // alternate between steps 3 and 2.
            int k = std::clamp(int(std::lround(pos)), 0, int(ramp.size()) - 1);
            img.set(x, y, ramp[size_t(k)]);
        }
}

void blit(Image& dst, const Image& src, int x, int y)
{
    blit_part(dst, src, 0, 0, src.w, src.h, x, y);
}

// Source and target should be different pictures if the areas overlap, since pixels already
// written would be read again.
void blit_part(Image& dst, const Image& src, int sx, int sy, int w, int h, int x, int y)
{
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            Colour c = src.get(sx + i, sy + j);
            if (c != CLEAR) dst.set(x + i, y + j, c);
        }
}

Image mirrored(const Image& src)
{
    Image out(src.w, src.h);
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) out.set(src.w - 1 - x, y, src.get(x, y));
    return out;
}

Image scaled(const Image& src, int factor)
{
    Image out(src.w * factor, src.h * factor);
    // Integer division repeats each source pixel: with factor 3, columns 0 to 2 all read column 0.
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) out.set(x, y, src.get(x / factor, y / factor));
    return out;
}

void add_outline(Image& img, Colour c)
{
    // Neighbours are tested in the untouched copy; otherwise the new outline would count as opaque
    // and spread.
    Image copy = img;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x)
            if (!copy.opaque(x, y) &&
                (copy.opaque(x - 1, y) || copy.opaque(x + 1, y) || copy.opaque(x, y - 1) || copy.opaque(x, y + 1)))
                img.set(x, y, c);
}

void recolour(Image& img, const std::vector<std::pair<Colour, Colour>>& table)
{
    // Stopping at the first match lets a table swap two colours without changing a pixel back.
    for (Colour& p : img.px)
        for (const auto& [from, to] : table)
            if (p == from) { p = to; break; }
}

Image rotated(const Image& src, double degrees)
{
    // The size stays the same, so corners that turn past the border are lost.
    Image out(src.w, src.h);
    double a = degrees * 3.141592653589793 / 180.0, ca = std::cos(a), sa = std::sin(a);
    double cx = (src.w - 1) / 2.0, cy = (src.h - 1) / 2.0;
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) {
            // Looking up a source for every target pixel leaves no holes. At 90 degrees the pixel
            // right of the centre reads the one below it.
            double dx = x - cx, dy = y - cy;
            // Inverse map; screen y points down, so counter-clockwise flips the sign.
            double sx = ca * dx - sa * dy + cx, sy = sa * dx + ca * dy + cy;
            out.set(x, y, src.get(int(std::lround(sx)), int(std::lround(sy))));
        }
    return out;
}
