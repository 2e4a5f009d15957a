// SPDX-License-Identifier: GPL-2.0-or-later
// The options screen, dressed as a text editor with the settings file open.
#include "screens/options.h"

#include <cstdio>
#include <cstring>

#include "app/catalogue.h"
#include "app/flags.h"
#include "app/media.h"
#include "app/settings.h"
#include "app/sound.h"
#include "render/draw.h"
#include "screens/pixels.h"
#include "screens/screens.h"

const char* const HAT_DIRECTION_NAMES[16] = {
    "......", "up",    "right", "up-rt", "down", "!?", "dn-rt", "!?",
    "left",   "up-lt", "!?",    "!?",    "dn-lt", "!?", "!?",    "!?",
};

// One editable line. Left lowers while the value is above `low`, Right
// raises while it is below `high`; a value read from the file outside the
// range therefore only moves back towards it.
struct OptionLine {
    const char* label;
    int32_t Settings::*field;
    int low;
    int high;
};

static const OptionLine OPTION_LINES[OPTION_LAST_LINE - OPTION_FIRST_LINE + 1] = {
    {"CONFIG_EFFECTS_VOLUME =", &Settings::effects_volume, 0, 5},
    {"CONFIG_MUSIC_VOLUME =", &Settings::music_volume, 0, 5},
    {"CONFIG_JOY_FIRE =", &Settings::joy_fire, 0, 32},
    {"CONFIG_JOY_BOMB =", &Settings::joy_bomb, 0, 32},
    {"CONFIG_JOY_X_AXIS =", &Settings::joy_x_axis, -1, 12},
    {"CONFIG_JOY_Y_AXIS =", &Settings::joy_y_axis, 0, 12},
    {"CONFIG_JOY_THURST =", &Settings::joy_thrust, -1, 32},
    {"CONFIG_JOY_REVERSE =", &Settings::joy_reverse, -1, 32},
    {"CONFIG_HAT_NO_X =", &Settings::hat_no_x, 0, 1},
};

static const OptionLine* option_line_info(int line)
{
    if (line < OPTION_FIRST_LINE || line > OPTION_LAST_LINE) return nullptr;
    return &OPTION_LINES[line - OPTION_FIRST_LINE];
}

int option_value(int line)
{
    const OptionLine* o = option_line_info(line);
    return o ? settings.*(o->field) : 0;
}

static const int VALUE_COL = 38;
static const int PANEL_COL = 45;

static int line_row(int line) { return line + 11; }

// The font's glyphs are colour-keyed, so a glyph drawn over another mixes
// with it. Text that replaces text of its own kind in place (values, the
// mode-line number, the sensing readings) first blanks the cells it will
// cover, as the hat reading does by design.
static void replace_text(int col, int row, const char* text)
{
    char blank[64];
    size_t n = std::strlen(text);
    if (n > sizeof blank - 1) n = sizeof blank - 1;
    std::memset(blank, ' ', n);
    blank[n] = 0;
    draw_text(col, row, blank);
    draw_text(col, row, text);
}

static void replace_number(int col, int row, int value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d ", value);
    replace_text(col, row, text);
}

// The first character cell of a line's value, one pixel taller than the
// text at either side.
static void fill_cursor_cell(int line, Uint8 r, Uint8 g, Uint8 b)
{
    fill_screen_rect(304, 10 * line + 109, 8, 10, r, g, b);
}

void options_adjust(int line, int direction)
{
    const OptionLine* o = option_line_info(line);
    if (!o) return;
    int32_t& v = settings.*(o->field);
    const int32_t before = v;
    if (direction < 0 && v > o->low) v -= 1;
    else if (direction > 0 && v < o->high) v += 1;
    if (v == before || !sound_enabled) return;
    if (o->field == &Settings::effects_volume) {
        audio->set_channel_volume(v * 25);
        play_sound(SND_SELECT, -1, 0);   // a sample of the new level
    } else if (o->field == &Settings::music_volume) {
        audio->set_music_volume(v * 25);
    }
}

// Every second pixel goes black, letting half of the old picture through.
static void darken_screen()
{
    SurfaceLock lock(screen);
    if (!lock.ok) return;
    const Uint32 black = SDL_MapRGB(screen->format, 0, 0, 0);
    if (screen->format->BytesPerPixel == 4) {
        // The usual 32-bit screen, written a row at a time.
        for (int y = 0; y < screen->h; ++y) {
            Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(screen->pixels) + y * screen->pitch);
            for (int x = y % 2; x < screen->w; x += 2) row[x] = black;
        }
        return;
    }
    for (int y = 0; y < screen->h; ++y)
        for (int x = y % 2; x < screen->w; x += 2) write_pixel(screen, x, y, black);
}

void options_enter(OptionsScreen& o)
{
    o.option_line = OPTION_FIRST_LINE;
    o.blink_counter = 0;
    o.done = false;
    o.quit = false;

    // Nothing of the entry is pushed strip by strip: the title bar's flip,
    // and the first frame's flip right after the entry, show it whole.
    set_text_pushes(false);
    darken_screen();
    fill_screen_rect(100, 96, 440, 280, 128, 128, 128);
    fill_screen_rect(102, 110, 436, 264, 0, 0, 0);
    draw_text(14, 10, "o --ploxitmacs---------------------------------- =ox");
    platform->flip();

    draw_text(14, 12, "# Ploxitaner Options File   Automatically Generated");
    for (int line = OPTION_FIRST_LINE; line <= OPTION_LAST_LINE; ++line) {
        draw_text(14, line_row(line), option_line_info(line)->label);
        draw_number(VALUE_COL, line_row(line), option_value(line));
    }
    draw_text(PANEL_COL, 14, "sensing");
    draw_text(PANEL_COL, 15, "-------");
    draw_text(PANEL_COL, 16, "button = ......");
    draw_text(PANEL_COL, 18, "axis   = ......");
    draw_text(PANEL_COL, 19, "value  = ......");
    draw_text(PANEL_COL, 21, "hat    = ......");
    draw_text_framed(14, 23, "--#--  ploxitanerrc  Ovwrt --L7--All----------------");
    draw_text(14, 24, "Key translations");
    draw_text(14, 26, "key          binding");
    draw_text(14, 27, "---          -------");
    draw_text(14, 28, "up           prev-option");
    draw_text(14, 29, "down         next-option");
    draw_text(14, 30, "left         decrease-option-value");
    draw_text(14, 31, "right        increase-option-value");
    draw_text(14, 33, "ESC          save-some-options");
    draw_text_framed(14, 35, "-1---  #Help#    Help View--L1--All-----------------");
    set_text_pushes(true);

    if (sound_enabled) start_music(MUSIC_OPTIONS);
}

static void handle_key(OptionsScreen& o, int key)
{
    switch (key) {
    case KEY_ESCAPE: case KEY_SPACE: case KEY_RETURN: case KEY_KP_ENTER:
        o.done = true;
        break;
    case KEY_UP:
        if (o.option_line > OPTION_FIRST_LINE) o.option_line -= 1;
        break;
    case KEY_DOWN:
        if (o.option_line < OPTION_LAST_LINE) o.option_line += 1;
        break;
    case KEY_LEFT: options_adjust(o.option_line, -1); break;
    case KEY_RIGHT: options_adjust(o.option_line, +1); break;
    default:
        return;   // no click for keys without a binding
    }
    play_sound(SND_KEYCLICK, -1, 0);
}

// The sensing panel shows raw joystick input; it never changes Settings.
void options_handle_event(OptionsScreen& o, const InputEvent& e)
{
    char text[48];
    switch (e.type) {
    case INPUT_KEY_DOWN:
        handle_key(o, e.key);
        break;
    case INPUT_JOY_BUTTON_DOWN:
        std::snprintf(text, sizeof text, "button = %6d", e.index);
        replace_text(PANEL_COL, 16, text);
        break;
    case INPUT_JOY_BUTTON_UP:
        draw_text(PANEL_COL, 16, "button = ......");
        break;
    case INPUT_JOY_AXIS:
        if (e.value == 0) {
            draw_text(PANEL_COL, 18, "axis   = ......");
            draw_text(PANEL_COL, 19, "value  = ......");
        } else {
            std::snprintf(text, sizeof text, "axis   = %6d", e.index);
            replace_text(PANEL_COL, 18, text);
            std::snprintf(text, sizeof text, "value  = %6d", e.value);
            replace_text(PANEL_COL, 19, text);
        }
        break;
    case INPUT_JOY_HAT: {
        // Positions beyond the four direction bits cannot come from a real
        // hat; they read as a contradiction like the opposing pairs.
        const char* name = e.value >= 0 && e.value < 16 ? HAT_DIRECTION_NAMES[e.value] : "!?";
        draw_text(PANEL_COL, 21, "hat    =       ");
        std::snprintf(text, sizeof text, "hat    = %6s", name);
        draw_text(PANEL_COL, 21, text);
        break;
    }
    case INPUT_QUIT:
    case INPUT_STOP:
        o.quit = true;
        break;
    default:
        break;
    }
}

void options_run_frame(OptionsScreen& o)
{
    const uint32_t start = platform->ticks();
    o.blink_counter += 1;
    const int previous = o.option_line;

    InputEvent e;
    while (platform->poll_event(&e)) options_handle_event(o, e);

    if (o.option_line != previous) {
        fill_cursor_cell(previous, 0, 0, 0);
        replace_number(VALUE_COL, line_row(previous), option_value(previous));
        platform->flip();
    }

    // The mode line's line number sits on the cell after its "L".
    replace_number(44, 23, o.option_line);

    if (o.blink_counter % 20 <= 9) {
        fill_cursor_cell(o.option_line, 255, 255, 255);
    } else {
        fill_cursor_cell(o.option_line, 0, 0, 0);
        replace_number(VALUE_COL, line_row(o.option_line), option_value(o.option_line));
    }
    platform->flip();

    if (sound_enabled && !audio->music_playing()) start_music(MUSIC_OPTIONS);

    const uint32_t elapsed = platform->ticks() - start;
    if (elapsed < OPTIONS_FRAME_MS) platform->delay(OPTIONS_FRAME_MS - elapsed);
}

int run_options_screen()
{
    OptionsScreen o;
    options_enter(o);
    do {
        options_run_frame(o);
    } while (!o.done && !o.quit);
    return o.quit ? 1 : 0;
}
