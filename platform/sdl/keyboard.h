// SPDX-License-Identifier: GPL-2.0-or-later
// The keyboard as the game wants it, from what an SDL 1.2 library reports:
// keys named by their place, and an Alt press held back until it is sure
// to be meant for the game. Plain functions of plain records, so that the
// rules are tested without a display.
#pragma once
#include <cstdint>

#include "app/platform.h"

// The number the key with X key code `scancode` has on a US keyboard, for
// the keys whose label a layout changes (digits, letters, punctuation); 0
// for every other key, whose symbol the layout leaves alone. Both SDL 1.2
// libraries report the X key code under X; the symbols they report for the
// same key differ (the digit row of a French layout: the layout's & and é
// on one, 1 and 2 on the other).
int us_key_at(int scancode);

// A window manager's Alt combination (Alt-Tab) reaches the window as an Alt
// press; the Tab goes to the window manager alone, which then holds the
// keyboard until Alt is let go, and only after that does the window lose
// the focus. So an Alt press is held back: let go within ALT_HOLD_MS it
// reaches the game with its release; held that long it reaches the game
// then. Another key, any loss of focus (the pointer's included) or the
// keyboard taken by another client before that cancels it, and its release
// is dropped too. A deliberate Alt-Tab brings the Tab within about 150 ms
// of the Alt; the grab it sets off is seen at the next drain of the queue,
// one 33 ms frame later at most. 200 ms covers both with a frame to spare,
// and an Alt tapped alone, as a bomb key is, detonates at its release,
// sooner.
const uint32_t ALT_HOLD_MS = 200;

struct AltHold {
    InputEvent press;         // the held press; press.type is INPUT_NONE when none
    uint32_t since;           // when it came
    int dropped_release;      // the key of a cancelled press, whose release is dropped; 0 none
};

bool is_alt_key(int key);

// One event from the library (`away`: it tells of any lost focus) at time
// `now`: writes the events the game gets for it to out[0..] and returns
// how many (0 to 2).
int alt_hold_feed(AltHold& h, const InputEvent& e, bool away, uint32_t now, InputEvent out[2]);
// A key the platform keeps for itself (F11), or the keyboard taken by
// another client, cancels a held press.
void alt_hold_cancel(AltHold& h);
inline bool alt_held(const AltHold& h) { return h.press.type != INPUT_NONE; }
// The held press once it has been held long enough, asked when the
// library's queue is empty: true and *out filled, or false.
bool alt_hold_due(AltHold& h, uint32_t now, InputEvent* out);

// Under X: whether another client, a window manager for one, holds the
// keyboard grabbed now (x11_keyboard.cpp). False elsewhere.
bool keyboard_taken_elsewhere();
