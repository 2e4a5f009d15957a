// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/sdl/keyboard.h"

int us_key_at(int scancode)
{
    // X key codes 10 to 61 are the main block, row by row from the digits,
    // the same under the evdev and the older keyboard drivers; 94 is the
    // extra key beside the left Shift of European keyboards. 0: not a key
    // a layout relabels (Tab, Return, the modifiers, ...).
    static const char MAIN_BLOCK[] = "1234567890-=\0\0"
                                     "qwertyuiop[]\0\0"
                                     "asdfghjkl;'`\0\\"
                                     "zxcvbnm,./";
    const int first = 10;
    if (scancode == 94) return '<';
    if (scancode < first || scancode >= first + static_cast<int>(sizeof MAIN_BLOCK) - 1) return 0;
    return static_cast<unsigned char>(MAIN_BLOCK[scancode - first]);
}

bool is_alt_key(int key) { return key == KEY_LALT || key == KEY_RALT; }

void alt_hold_cancel(AltHold& h)
{
    if (h.press.type == INPUT_NONE) return;
    h.dropped_release = h.press.key;
    h.press.type = INPUT_NONE;
}

int alt_hold_feed(AltHold& h, const InputEvent& e, bool away, uint32_t now, InputEvent out[2])
{
    const bool held = h.press.type != INPUT_NONE;
    if (e.type == INPUT_KEY_DOWN && is_alt_key(e.key)) {
        // The other Alt while one is held combines with it.
        alt_hold_cancel(h);
        if (h.dropped_release == e.key) h.dropped_release = 0;
        h.press = e;
        h.since = now;
        return 0;
    }
    if (e.type == INPUT_KEY_UP && held && e.key == h.press.key) {
        out[0] = h.press;
        out[1] = e;
        h.press.type = INPUT_NONE;
        return 2;
    }
    if (e.type == INPUT_KEY_UP && h.dropped_release && e.key == h.dropped_release) {
        h.dropped_release = 0;
        return 0;
    }
    if (away || e.type == INPUT_KEY_DOWN) alt_hold_cancel(h);
    out[0] = e;
    return 1;
}

bool alt_hold_due(AltHold& h, uint32_t now, InputEvent* out)
{
    if (h.press.type == INPUT_NONE || now - h.since < ALT_HOLD_MS) return false;
    *out = h.press;
    h.press.type = INPUT_NONE;
    return true;
}
