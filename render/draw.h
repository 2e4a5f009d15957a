// SPDX-License-Identifier: GPL-2.0-or-later
// Blits and fills on the screen surface, with the clipping SDL gives.
// Shared by the play field, the status area and the front-end screens.
#pragma once
#include <SDL.h>

// Whole image `image` (catalogue index) with its top-left corner at (x, y).
void draw_image(int image, int x, int y);
// The rectangle (sx, sy, w, h) of the image to (x, y).
void draw_image_part(int image, int sx, int sy, int w, int h, int x, int y);
// Gives a loaded, colour-keyed image a twin without run-length encoding
// that draw_image_part copies parts from: the same pixels, found faster.
void prepare_part_source(int image);
// Any surface onto the screen, SDL_BlitSurface semantics without its
// habit of changing the rectangles passed in.
void blit_surface(SDL_Surface* src, int sx, int sy, int w, int h, int x, int y);
void fill_screen_rect(int x, int y, int w, int h, Uint8 r, Uint8 g, Uint8 b);
int image_width(int image);
int image_height(int image);
