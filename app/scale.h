// SPDX-License-Identifier: GPL-2.0-or-later
// How large the 800 x 480 picture is shown: the whole-number scale of a
// window or a full screen, and the nearest-neighbour enlargement itself.
// Plain arithmetic on sizes and pixel rows, so it is testable without a
// display.
#pragma once
#include <cstdint>

const int SCALE_MAX = 8;
const int SCALE_AUTO = 0;

// "1" to "8" give that scale; anything else 0 (not a scale).
int parse_scale(const char* text);

// The window's scale: the command line's (1 to 8) if given, else the
// settings' if it is 1 to 8; anything else is automatic: the largest scale
// whose window fits within 90 % of the desktop's width and height, and 1
// where none larger fits or the desktop size is unknown (0 or less).
int window_scale(int option, int setting, int desktop_w, int desktop_h);

// The warning for a window the command line's --scale makes larger than
// the desktop (which still opens: the player asked for it), naming the
// largest scale that fits; false, and nothing written, when it fits or
// the desktop size is unknown.
bool oversized_window_warning(int option, int desktop_w, int desktop_h, char* out, int size);

// The largest scale whose picture fits the whole screen, or 0 when even
// the picture at its own size does not (or the size is unknown).
int full_screen_scale(int screen_w, int screen_h);

// Where a picture of w x h at the given scale sits centred on a display of
// display_w x display_h (negative when it does not fit).
int centred_offset(int display_size, int picture_size, int scale);

// Copies the w x h pixels at `src` into `dst`, every pixel as a block of
// scale x scale. Pitches are in bytes; bytes_per_pixel is 1 to 4. Uses the
// machine's wide and streaming stores where it has them (32-bit pixels,
// scale 2 and up); otherwise the portable copy.
void scale_pixels(const uint8_t* src, int src_pitch, int w, int h, int bytes_per_pixel, uint8_t* dst,
                  int dst_pitch, int scale);

// The two copies behind scale_pixels, the same pixels by either. The wide
// one answers false, copying nothing, where it does not apply (no SSE2, not
// 32-bit pixels, scale 1, or a row wider than 800 pixels).
void scale_pixels_portable(const uint8_t* src, int src_pitch, int w, int h, int bytes_per_pixel, uint8_t* dst,
                           int dst_pitch, int scale);
bool scale_pixels_wide(const uint8_t* src, int src_pitch, int w, int h, int bytes_per_pixel, uint8_t* dst,
                       int dst_pitch, int scale);
