// SPDX-License-Identifier: GPL-2.0-or-later
// The pieces of media set-up that run on the loading screen, apart so that
// they can be driven frame by frame.
#pragma once

// Back to the first blink state (off, last blink at time 0).
void reset_loading_blink();
// Toggles the loading text when more than 50 ms have passed since the last
// toggle, and pushes only the loading-text area to the display.
void loading_blink_step();
// Puts the loading picture back under the loading-text area.
void restore_loading_text_area();
// The press-a-key picture, until a key or joystick button is pressed;
// `after_first_picture`, if given, runs once its first frame is pushed.
void run_press_a_key_loop(void (*after_first_picture)() = nullptr);
// The picture converted to the video surface's pixel format, exactly as
// SDL_DisplayFormat gives it, or null.
struct SDL_Surface* display_format_of(struct SDL_Surface* raw);
// A picture file in the display's format, as SDL's loader followed by
// display_format_of gives it, or null.
struct SDL_Surface* load_picture(const char* path);
