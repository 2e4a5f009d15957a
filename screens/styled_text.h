// SPDX-License-Identifier: GPL-2.0-or-later
// Styled lettering drawn at run time from the 8 x 8 font: each ink pixel a
// scale x scale block, shaded from the top colour to the bottom one, over a
// shadow. Text is never pushed on its own: a full flip shows it.
#pragma once
#include <SDL.h>

struct TextLook {
    SDL_Color top, bottom, shadow;
    int scale;
};

extern const TextLook LOOK_HEADING;   // screen titles: gold, 32 px
extern const TextLook LOOK_LINE;      // table lines and facts: the menus' blue, 16 px
extern const TextLook LOOK_NEW_LINE;  // a new entry: gold, 16 px
extern const TextLook LOOK_LABEL;     // column heads and prompts: steel, 16 px
extern const TextLook LOOK_INITIAL;   // the initials being entered: gold, 48 px
extern const TextLook LOOK_HELP;      // key help: light steel, 8 px

int styled_text_width(const char* text, const TextLook& look);
void draw_styled_text(int x, int y, const char* text, const TextLook& look);
void draw_styled_centred(int y, const char* text, const TextLook& look);
