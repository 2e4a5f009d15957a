// SPDX-License-Identifier: GPL-2.0-or-later
// BMP for the game (what its loader reads), written by hand, and PNG for
// people (the review sheet and the desktop icons), written through libpng.
#include <png.h>

#include <algorithm>

#include "canvas.h"

static void put16(std::vector<uint8_t>& b, uint32_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
static void put32(std::vector<uint8_t>& b, uint32_t v) { put16(b, v & 0xFFFF); put16(b, v >> 16); }

std::vector<uint8_t> encode_bmp(const Image& img)
{
    const uint32_t row = (uint32_t(img.w) * 3 + 3) & ~3u;   // rows pad to 4 bytes
    const uint32_t data = row * uint32_t(img.h);
    std::vector<uint8_t> b;
    b.reserve(54 + data);
    b.push_back('B'); b.push_back('M');
    put32(b, 54 + data); put32(b, 0); put32(b, 54);
    put32(b, 40); put32(b, uint32_t(img.w)); put32(b, uint32_t(img.h));   // positive height: bottom-up
    put16(b, 1); put16(b, 24); put32(b, 0); put32(b, data);
    put32(b, 2835); put32(b, 2835); put32(b, 0); put32(b, 0);            // 72 dpi, no palette
    for (int y = img.h - 1; y >= 0; --y) {
        for (int x = 0; x < img.w; ++x) {
            Colour c = img.get(x, y);
            b.push_back(uint8_t(blue_of(c))); b.push_back(uint8_t(green_of(c))); b.push_back(uint8_t(red_of(c)));
        }
        for (uint32_t p = uint32_t(img.w) * 3; p < row; ++p) b.push_back(0);
    }
    return b;
}

// The game's pictures as the usual display holds its pixels, so the game
// uses a file's own pages as the picture: 32 bits a pixel (red at bit 16,
// blue at bit 0, the top byte zero), the top row first (a negative height),
// the channels named by BI_BITFIELDS masks after the 40-byte header, and
// the pixels from byte 128, a cache line's boundary once mapped.
std::vector<uint8_t> encode_picture_bmp(const Image& img)
{
    const uint32_t data = uint32_t(img.w) * 4 * uint32_t(img.h);
    std::vector<uint8_t> b;
    b.reserve(PICTURE_BMP_PIXELS + data);
    b.push_back('B'); b.push_back('M');
    put32(b, PICTURE_BMP_PIXELS + data); put32(b, 0); put32(b, PICTURE_BMP_PIXELS);
    put32(b, 40); put32(b, uint32_t(img.w)); put32(b, uint32_t(-img.h));  // negative height: top-down
    put16(b, 1); put16(b, 32); put32(b, 3); put32(b, data);                 // 3: BI_BITFIELDS
    put32(b, 2835); put32(b, 2835); put32(b, 0); put32(b, 0);             // 72 dpi, no palette
    put32(b, 0xFF0000); put32(b, 0x00FF00); put32(b, 0x0000FF);           // red, green, blue
    b.resize(PICTURE_BMP_PIXELS, 0);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            Colour c = img.get(x, y);
            b.push_back(uint8_t(blue_of(c))); b.push_back(uint8_t(green_of(c))); b.push_back(uint8_t(red_of(c)));
            b.push_back(0);
        }
    return b;
}

// PNG through libpng at full compression. A picture with transparent
// (key-coloured) pixels gets an alpha channel; others stay RGB. No time or
// text chunks, so the bytes depend on the picture alone.
static void png_append(png_structp png, png_bytep data, png_size_t n)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

static void png_no_flush(png_structp) {}

bool encode_png_rgba(int w, int h, const std::vector<uint8_t>& rgba, bool alpha, std::vector<uint8_t>* out)
{
    out->clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    const int channels = alpha ? 4 : 3;
    std::vector<uint8_t> rows(size_t(w) * size_t(h) * size_t(channels));
    for (size_t i = 0, j = 0; i < size_t(w) * size_t(h); ++i)
        for (int c = 0; c < channels; ++c) rows[j++] = rgba[i * 4 + size_t(c)];
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out->clear();
        return false;
    }
    png_set_write_fn(png, out, png_append, png_no_flush);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, rows.data() + size_t(y) * size_t(w) * size_t(channels));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::vector<uint8_t> encode_png(const Image& img)
{
    std::vector<uint8_t> rgba(size_t(img.w) * size_t(img.h) * 4);
    bool alpha = false;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            Colour c = img.get(x, y);
            uint8_t* p = &rgba[(size_t(y) * size_t(img.w) + size_t(x)) * 4];
            bool clear = c == CLEAR;
            alpha |= clear;
            p[0] = clear ? 0 : uint8_t(red_of(c));
            p[1] = clear ? 0 : uint8_t(green_of(c));
            p[2] = clear ? 0 : uint8_t(blue_of(c));
            p[3] = clear ? 0 : 255;
        }
    std::vector<uint8_t> out;
    if (!encode_png_rgba(img.w, img.h, rgba, alpha, &out)) out.clear();
    return out;
}
