// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/scale.h"

#include <cstdio>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

bool valid_copy(int w, int h, int bytes_per_pixel, int scale)
{
    return w > 0 && h > 0 && scale >= 1 && scale <= SCALE_MAX && bytes_per_pixel >= 1 && bytes_per_pixel <= 4;
}

#ifdef __SSE2__
// The widened row is built once in a buffer that stays in the first-level
// cache, then written to each of its destination rows with streaming
// stores: those go to memory without first reading every line of the
// display into the cache, and leave the cache to the game. Per row that is
// scale times the bytes written at memory speed, and no reads of the display.
alignas(16) uint32_t wide_row[SCREEN_WIDTH * SCALE_MAX + 4];

template <int S>
void widen_row_sse2(const uint32_t* src, int w, uint32_t* dst)
{
    int x = 0;
    for (; x + 4 <= w; x += 4, dst += 4 * S) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        __m128i* d = reinterpret_cast<__m128i*>(dst);
        if constexpr (S == 2) {
            _mm_store_si128(d, _mm_unpacklo_epi32(v, v));
            _mm_store_si128(d + 1, _mm_unpackhi_epi32(v, v));
        } else if constexpr (S == 3) {
            _mm_store_si128(d, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 0, 0)));
            _mm_store_si128(d + 1, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 1, 1)));
            _mm_store_si128(d + 2, _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 2)));
        } else {
            // Scale 4 and up: each pixel fills whole vectors, the last of
            // its run overlapping the next pixel's first when S is not a
            // multiple of 4 (stored in order, so the later one wins).
            const __m128i p[4] = {_mm_shuffle_epi32(v, 0x00), _mm_shuffle_epi32(v, 0x55),
                                  _mm_shuffle_epi32(v, 0xAA), _mm_shuffle_epi32(v, 0xFF)};
            for (int k = 0; k < 4; ++k)
                for (int j = 0; j < S; j += 4)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k * S + (j + 4 <= S ? j : S - 4)), p[k]);
        }
    }
    widen_row_32<S>(src + x, w - x, dst);
}

void widen_row_sse2_any(const uint32_t* src, int w, uint32_t* dst, int scale)
{
    switch (scale) {
    case 2: widen_row_sse2<2>(src, w, dst); break;
    case 3: widen_row_sse2<3>(src, w, dst); break;
    case 4: widen_row_sse2<4>(src, w, dst); break;
    case 5: widen_row_sse2<5>(src, w, dst); break;
    case 6: widen_row_sse2<6>(src, w, dst); break;
    case 7: widen_row_sse2<7>(src, w, dst); break;
    default: widen_row_sse2<8>(src, w, dst); break;
    }
}

// `bytes` from the (aligned) buffer to `dst`, of any alignment: the bytes
// before dst's first 16-byte boundary and after its last one by memcpy, the
// rest by streaming stores.
void stream_row(uint8_t* dst, const uint8_t* from, size_t bytes)
{
    size_t head = (16 - reinterpret_cast<uintptr_t>(dst) % 16) % 16;
    if (head > bytes) head = bytes;
    memcpy(dst, from, head);
    size_t i = head;
    for (; i + 64 <= bytes; i += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 48), d);
    }
    for (; i + 16 <= bytes; i += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
    memcpy(dst + i, from + i, bytes - i);
}
#endif

}  // namespace

bool scale_pixels_wide(const uint8_t* src, int src_pitch, int w, int h, int bytes_per_pixel, uint8_t* dst,
                       int dst_pitch, int scale)
{
#ifdef __SSE2__
    if (!valid_copy(w, h, bytes_per_pixel, scale) || bytes_per_pixel != 4 || scale < 2 || w > SCREEN_WIDTH)
        return false;
    const size_t row_bytes = static_cast<size_t>(w) * 4 * scale;
    const uint8_t* row = reinterpret_cast<const uint8_t*>(wide_row);
    for (int y = 0; y < h; ++y) {
        widen_row_sse2_any(reinterpret_cast<const uint32_t*>(src), w, wide_row, scale);
        uint8_t* first = dst + static_cast<long>(y) * scale * dst_pitch;
        for (int k = 0; k < scale; ++k) stream_row(first + static_cast<long>(k) * dst_pitch, row, row_bytes);
        src += src_pitch;
    }
    // Streaming stores are weakly ordered: all of them land before whoever
    // shows the display (another process, for the X server) reads it.
    _mm_sfence();
    return true;
#else
    (void)src, (void)src_pitch, (void)w, (void)h, (void)bytes_per_pixel, (void)dst, (void)dst_pitch, (void)scale;
    return false;
#endif
}

void scale_pixels(const uint8_t* src, int src_pitch, int w, int h, int bytes_per_pixel, uint8_t* dst,
                  int dst_pitch, int scale)
{
    if (!scale_pixels_wide(src, src_pitch, w, h, bytes_per_pixel, dst, dst_pitch, scale))
        scale_pixels_portable(src, src_pitch, w, h, bytes_per_pixel, dst, dst_pitch, scale);
}

void scale_pixels_portable(const uint8_t* src, int src_pitch, int w, int h, int bytes_per_pixel, uint8_t* dst,
                           int dst_pitch, int scale)
{
    if (!valid_copy(w, h, bytes_per_pixel, scale)) return;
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
