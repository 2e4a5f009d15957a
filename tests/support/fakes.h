// SPDX-License-Identifier: GPL-2.0-or-later
// Test doubles for the platform seam: a scripted event queue, a virtual
// clock that never sleeps, and an audio backend that records every call.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>

#include "app/platform.h"

struct AudioCall {
    std::string op;      // "play", "halt", "volume", "music", "halt_music", "pause_music", "resume_music", "music_volume"
    int channel;         // play: the channel asked for; halt: the channel
    int value;           // play: sound; music: track; volumes: volume
    int started_on;      // play: the channel that the fake reports, or -1
};

struct FakeAudio {
    std::vector<AudioCall> calls;
    bool channel_busy[8] = {};   // what channel_playing answers
    bool music_is_playing = false;
    bool all_channels_busy = false;  // play_channel(-1, ..) then fails
    bool play_marks_busy = true;     // a played channel reads as busy afterwards
    void clear() { *this = FakeAudio(); }
    // Only the "play" calls, as (sound, channel asked) pairs.
    std::vector<std::pair<int, int>> plays() const;
    int count(const std::string& op) const;
};

struct FakePlatform {
    std::vector<InputEvent> queue;   // drained front to back by poll_event
    size_t next = 0;
    uint32_t now = 0;                // virtual milliseconds
    uint32_t tick_step = 0;          // added to the clock at every ticks() call
    uint32_t slept = 0;              // total ms of delay() calls
    int flips = 0;
    int updates = 0;
    int last_update[4] = {0, 0, 0, 0};   // x, y, w, h of the latest update_rect
    std::vector<int> in_game;        // set_in_game calls, in order
    // As after a stop signal: every drain of the queue then begins with an
    // INPUT_STOP, as the real queue hands them out.
    bool stop = false;
    bool stop_sent = false;
    void clear() { *this = FakePlatform(); }
};

extern FakeAudio fake_audio;
extern FakePlatform fake_platform;
extern const AudioBackend FAKE_AUDIO;
extern const PlatformApi FAKE_PLATFORM;

// Installs both fakes and clears them.
void install_fakes();

// Event builders.
InputEvent key_down(int key);
InputEvent key_up(int key);
InputEvent joy_axis(int joystick, int axis, int value);
InputEvent joy_hat(int joystick, int hat, int value);
InputEvent joy_button_down(int joystick, int button);
InputEvent joy_button_up(int joystick, int button);
InputEvent quit_event();
InputEvent focus_lost();
// Ends one drain of the queue: the events after it come in the next frame.
InputEvent frame_break();
void push_event(const InputEvent& e);

// Opens an 800 x 480 screen under SDL's dummy video driver (once per
// process) and fills images[] with flat test pictures of the sizes the game
// relies on, each a solid colour unique to its index (see test_colour).
void open_test_screen();
void install_test_images();
// Loads the real generated pictures from the build's data tree instead,
// through SDL's own loader and display format, or (as_the_game_loads)
// through the game's loader, whose pictures live in its own block.
bool load_built_images(bool as_the_game_loads = false);
Uint32 test_colour(int image);
// RGB of a screen pixel.
struct Rgb { int r, g, b; bool operator==(const Rgb&) const = default; };
Rgb screen_pixel(int x, int y);
Rgb test_rgb(int image);
