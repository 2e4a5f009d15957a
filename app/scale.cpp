// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/scale.h"

#include <cstdio>
#include <cstring>

#include "game/game.h"

int parse_scale(const char* text)
{
    if (!text || text[0] < '1' || text[0] > '0' + SCALE_MAX || text[1] != '\0') return 0;
    return text[0] - '0';
}

int window_scale(int option, int setting, int desktop_w, int desktop_h)
{
    if (option >= 1 && option <= SCALE_MAX) return option;
    if (setting >= 1 && setting <= SCALE_MAX) return setting;
    int scale = 1;
    // 90 %, in integers: 10 x picture <= 9 x desktop.
    for (int s = 2; s <= SCALE_MAX; ++s)
        if (10L * SCREEN_WIDTH * s <= 9L * desktop_w && 10L * SCREEN_HEIGHT * s <= 9L * desktop_h) scale = s;
    return scale;
}

bool oversized_window_warning(int option, int desktop_w, int desktop_h, char* out, int size)
{
    if (option < 1 || option > SCALE_MAX || desktop_w <= 0 || desktop_h <= 0) return false;
    const int w = SCREEN_WIDTH * option, h = SCREEN_HEIGHT * option;
    if (w <= desktop_w && h <= desktop_h) return false;
    const int fits = full_screen_scale(desktop_w, desktop_h);
    if (fits > 0)
        snprintf(out, static_cast<size_t>(size),
                 "Warning: the %dx%d window of --scale %d is larger than the %dx%d desktop; "
                 "--scale %d is the largest that fits.\n",
                 w, h, option, desktop_w, desktop_h, fits);
    else
        snprintf(out, static_cast<size_t>(size),
                 "Warning: the %dx%d window of --scale %d is larger than the %dx%d desktop; "
                 "not even --scale 1 fits.\n",
                 w, h, option, desktop_w, desktop_h);
    return true;
}

int full_screen_scale(int screen_w, int screen_h)
{
    int scale = 0;
    for (int s = 1; s <= SCALE_MAX; ++s)
        if (SCREEN_WIDTH * s <= screen_w && SCREEN_HEIGHT * s <= screen_h) scale = s;
    return scale;
}

int centred_offset(int display_size, int picture_size, int scale) { return (display_size - picture_size * scale) / 2; }

namespace {

// One source row into the first of its destination rows; the other rows of
// the block are copies of that one. The scale is a template argument so the
// inner loop has a fixed count and compiles to straight stores.
template <int S>
void widen_row_32(const uint32_t* src, int w, uint32_t* dst)
{
    for (int x = 0; x < w; ++x) {
        const uint32_t p = src[x];
        for (int k = 0; k < S; ++k) dst[k] = p;
        dst += S;
    }
}

void widen_row_32_any(const uint32_t* src, int w, uint32_t* dst, int scale)
{
    switch (scale) {
    case 1: memcpy(dst, src, static_cast<size_t>(w) * 4); break;
    case 2: widen_row_32<2>(src, w, dst); break;
    case 3: widen_row_32<3>(src, w, dst); break;
    case 4: widen_row_32<4>(src, w, dst); break;
    case 5: widen_row_32<5>(src, w, dst); break;
    case 6: widen_row_32<6>(src, w, dst); break;
    case 7: widen_row_32<7>(src, w, dst); break;
    default: widen_row_32<8>(src, w, dst); break;
    }
}

void widen_row_bytes(const uint8_t* src, int w, int bpp, uint8_t* dst, int scale)
{
    for (int x = 0; x < w; ++x) {
        for (int k = 0; k < scale; ++k) {
            memcpy(dst, src, static_cast<size_t>(bpp));
            dst += bpp;
        }
        src += bpp;
    }
}

}  // namespace

void scale_pixels(const uint8_t* src, int src_pitch, int w, int h, int bytes_per_pixel, uint8_t* dst,
                  int dst_pitch, int scale)
{
    if (w <= 0 || h <= 0 || scale < 1 || scale > SCALE_MAX || bytes_per_pixel < 1 || bytes_per_pixel > 4) return;
    const size_t row_bytes = static_cast<size_t>(w) * bytes_per_pixel * scale;
    for (int y = 0; y < h; ++y) {
        uint8_t* first = dst + static_cast<long>(y) * scale * dst_pitch;
        if (bytes_per_pixel == 4)
            widen_row_32_any(reinterpret_cast<const uint32_t*>(src), w, reinterpret_cast<uint32_t*>(first), scale);
        else
            widen_row_bytes(src, w, bytes_per_pixel, first, scale);
        for (int k = 1; k < scale; ++k) memcpy(first + static_cast<long>(k) * dst_pitch, first, row_bytes);
        src += src_pitch;
    }
}
