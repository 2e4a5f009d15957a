// SPDX-License-Identifier: GPL-2.0-or-later
// The initials entry: three letters stepped through the alphabet with the
// arrows, the stick or the hat, in the front-end font.
#include <cstdio>
#include <cstring>

#include "app/catalogue.h"
#include "app/flags.h"
#include "app/settings.h"
#include "app/sound.h"
#include "render/draw.h"
#include "screens/highscore_screens.h"
#include "screens/screens.h"
#include "screens/styled_text.h"

static const int ALPHABET_SIZE = static_cast<int>(sizeof INITIALS_ALPHABET) - 1;
static const int AXIS_PUSH = 512;     // beyond this a reading is a push
static const int AXIS_CENTRE = 256;   // within this the stick is back
static const int HAT_UP = 1;
static const int HAT_RIGHT = 2;
static const int HAT_DOWN = 4;
static const int HAT_LEFT = 8;

static int alphabet_index(char c)
{
    const char* p = strchr(INITIALS_ALPHABET, c);
    return p && c ? static_cast<int>(p - INITIALS_ALPHABET) : 0;
}

void initials_enter(InitialsScreen& s, int player, int32_t score, int32_t level)
{
    s.player = player;
    s.score = score;
    s.level = level;
    for (int i = 0; i < INITIALS_LENGTH; ++i) s.letter[i] = alphabet_index(DEFAULT_INITIALS[i]);
    s.cursor = 0;
    s.frame = 0;
    s.last_x_value = 0;
    s.last_y_value = 0;
    s.done = false;
    s.quit = false;
}

void initials_text(const InitialsScreen& s, char out[INITIALS_LENGTH + 1])
{
    for (int i = 0; i < INITIALS_LENGTH; ++i) out[i] = INITIALS_ALPHABET[s.letter[i]];
    out[INITIALS_LENGTH] = '\0';
}

// Up steps forward through the alphabet, Down back; both wrap around.
static void step_letter(InitialsScreen& s, int direction)
{
    int& l = s.letter[s.cursor];
    l = (l + direction + ALPHABET_SIZE) % ALPHABET_SIZE;
    play_sound(SND_SELECT, -1, 0);
}

static void move_cursor(InitialsScreen& s, int direction)
{
    const int c = s.cursor + direction;
    if (c >= 0 && c < INITIALS_LENGTH) s.cursor = c;
}

static void confirm(InitialsScreen& s)
{
    s.done = true;
    play_sound(SND_CONFIRM, 0, 1);
}

// As on the title screen, a stick push counts once: it must come from the
// centre to pass the outer threshold.
static int axis_push(int value, int previous)
{
    if (value < -AXIS_PUSH && previous >= -AXIS_CENTRE) return -1;
    if (value > AXIS_PUSH && previous <= AXIS_CENTRE) return 1;
    return 0;
}

void initials_handle_event(InitialsScreen& s, const InputEvent& e)
{
    // Once confirmed only a window close (or a stop) still counts.
    if (s.done && e.type != INPUT_QUIT && e.type != INPUT_STOP) return;
    switch (e.type) {
    case INPUT_KEY_DOWN:
        switch (e.key) {
        case KEY_UP: step_letter(s, 1); break;
        case KEY_DOWN: step_letter(s, -1); break;
        case KEY_LEFT: move_cursor(s, -1); break;
        case KEY_RIGHT: move_cursor(s, 1); break;
        case KEY_SPACE: case KEY_RETURN: case KEY_KP_ENTER: confirm(s); break;
        // What is shown is kept: an entry is never thrown away.
        case KEY_ESCAPE: s.done = true; break;
        default:
            // The player's own fire key too, for keyboards set up in the file.
            if (e.key == key_bindings.fire) confirm(s);
            break;
        }
        return;
    case INPUT_QUIT:
    case INPUT_STOP:
        s.done = true;
        s.quit = true;
        return;
    case INPUT_JOY_AXIS:
    case INPUT_JOY_HAT:
    case INPUT_JOY_BUTTON_DOWN:
        break;
    default:
        return;
    }

    // With two sticks attached, each player enters with their own.
    if (joystick_count > 1 && e.joystick != s.player) return;
    if (e.type == INPUT_JOY_AXIS) {
        if (e.index == settings.joy_x_axis) {
            move_cursor(s, axis_push(e.value, s.last_x_value));
            s.last_x_value = e.value;
        } else if (e.index == settings.joy_y_axis) {
            // Stick up reads negative and steps forward, like the Up key.
            const int push = axis_push(e.value, s.last_y_value);
            if (push != 0) step_letter(s, -push);
            s.last_y_value = e.value;
        }
    } else if (e.type == INPUT_JOY_HAT) {
        if (e.value & HAT_UP) step_letter(s, 1);
        else if (e.value & HAT_DOWN) step_letter(s, -1);
        if (e.value & HAT_LEFT) move_cursor(s, -1);
        else if (e.value & HAT_RIGHT) move_cursor(s, 1);
    } else if (e.index == settings.joy_fire) {
        confirm(s);
    }
}

void initials_draw(const InitialsScreen& s)
{
    fill_screen_rect(0, 0, 800, 480, 0, 0, 0);
    char line[64];
    draw_styled_centred(44, "NEW HIGH SCORE", LOOK_HEADING);
    snprintf(line, sizeof line, "PLAYER %d", s.player + 1);
    draw_styled_centred(116, line, LOOK_LINE);
    snprintf(line, sizeof line, "SCORE %d   LEVEL %d", static_cast<int>(s.score), static_cast<int>(s.level));
    draw_styled_centred(146, line, LOOK_LINE);
    draw_styled_centred(196, "ENTER YOUR INITIALS", LOOK_LABEL);

    // The letter being changed blinks to an underline, so a blank initial
    // can be seen too, and a bar under it marks it throughout.
    const bool blink_off = (s.frame / INITIALS_BLINK_FRAMES) % 2 == 1;
    for (int i = 0; i < INITIALS_LENGTH; ++i) {
        char cell[2] = {INITIALS_ALPHABET[s.letter[i]], '\0'};
        if (i == s.cursor && blink_off) cell[0] = '_';
        const int x = INITIALS_LEFT + INITIALS_STEP * i;
        draw_styled_text(x, INITIALS_TOP, cell, LOOK_INITIAL);
        if (i == s.cursor) fill_screen_rect(x, INITIALS_MARK_TOP, 48, 4, 240, 120, 36);
    }

    // Key help in the options screen's manner, one block left-aligned.
    static const char* const help[] = {
        "up down       change the letter",
        "left right    move to a letter",
        "fire return   done",
        "ESC           keep as shown",
    };
    for (int i = 0; i < 4; ++i) draw_styled_text(272, 340 + 14 * i, help[i], LOOK_HELP);
}

int run_initials_screen(int player, int32_t score, int32_t level, char out[INITIALS_LENGTH + 1])
{
    static InitialsScreen s;
    initials_enter(s, player, score, level);
    do {
        const uint32_t start = platform->ticks();
        InputEvent e;
        while (platform->poll_event(&e)) initials_handle_event(s, e);
        s.frame += 1;
        // The whole picture goes out with the flip.
        initials_draw(s);
        platform->flip();
        const uint32_t elapsed = platform->ticks() - start;
        if (elapsed < HIGHSCORE_FRAME_MS) platform->delay(HIGHSCORE_FRAME_MS - elapsed);
    } while (!s.done);
    initials_text(s, out);
    return s.quit ? 1 : 0;
}
