// SPDX-License-Identifier: GPL-2.0-or-later
// The seam between the game and the machine. Everything above this header
// is plain and deterministic; the real implementations (platform/sdl/)
// talk to SDL and SDL_mixer, and tests install fakes that script events,
// run a virtual clock and record every sound.
#pragma once
#include <cstdint>

// Key codes are SDL 1.2 key symbols, so the tables of the game read as the
// raw numbers they are. A key event names the key by where it sits: the
// number the key in that place has on a US keyboard, whatever the layout
// prints on it, so that a number means the same key on every layout and
// every SDL library.
enum KeyCode {
    KEY_TAB = 9,
    KEY_RETURN = 13,
    KEY_ESCAPE = 27,
    KEY_SPACE = 32,
    KEY_1 = 49,
    KEY_2 = 50,
    KEY_H = 104,
    KEY_P = 112,
    KEY_KP_ENTER = 271,
    KEY_UP = 273,
    KEY_DOWN = 274,
    KEY_RIGHT = 275,
    KEY_LEFT = 276,
    KEY_RSHIFT = 303,
    KEY_LSHIFT = 304,
    KEY_RCTRL = 305,
    KEY_LCTRL = 306,
    KEY_RALT = 307,
    KEY_LALT = 308
};

enum InputType {
    INPUT_NONE = 0,
    INPUT_KEY_DOWN,
    INPUT_KEY_UP,
    INPUT_JOY_AXIS,
    INPUT_JOY_HAT,
    INPUT_JOY_BUTTON_DOWN,
    INPUT_JOY_BUTTON_UP,
    INPUT_QUIT,    // window close request
    INPUT_OTHER,   // anything else the media library reports
    INPUT_FOCUS_LOST, // the window lost the keyboard focus or was iconified
    // The program is asked to end: SIGTERM, SIGINT or SIGHUP (a logout,
    // Ctrl-C, a closed terminal). Once asked, every drain of the queue
    // begins with one, so each screen's loop sees it, and a game sees it
    // again after the pause it was in. Unlike a window close, it ends every
    // screen: a game as a window close during play, the others as one on
    // the title screen.
    INPUT_STOP
};

// One input event, reduced from the media library's event record.
struct InputEvent {
    int type;      // InputType
    int key;       // key events: KeyCode, by the key's place (see above)
    int joystick;  // joystick events: joystick number
    int index;     // axis, hat or button number; key events: the layout's own
                   // symbol for the key, as the library reports it (0 unknown)
    int value;     // axis reading (-32768..32767) or hat bits (up 1, right 2, down 4, left 8)
};

struct PlatformApi {
    uint32_t (*ticks)();                          // milliseconds since start
    void (*delay)(uint32_t ms);                   // sleep
    int (*poll_event)(InputEvent* out);           // 1 and fills *out, or 0 when the queue is empty
    void (*flip)();                               // whole screen to the display
    void (*update_rect)(int x, int y, int w, int h); // part of the screen to the display
    // A game starts (1) or ends (0); the display hides the pointer during
    // play. Optional: doubles that have no pointer leave it null.
    void (*set_in_game)(int playing);
    // 1 when a wait of the game's should end now: a stop signal has come,
    // or a replay was stopped or its recorded wait was cut short here. The
    // game then drains the event queue. Optional: null never interrupts.
    // The real delay() returns early once a stop signal has come.
    int (*interrupted)();
};

// Sounds and tracks are catalogue indexes (app/catalogue.h).
struct AudioBackend {
    int (*play_channel)(int channel, int sound);  // play once; returns the channel used or -1
    int (*channel_playing)(int channel);
    void (*halt_channel)(int channel);            // -1 halts every channel
    void (*set_channel_volume)(int volume);       // every channel, 0..128
    void (*play_music)(int track);                // play once, no loop
    int (*music_playing)();
    void (*halt_music)();
    void (*pause_music)();
    void (*resume_music)();
    void (*set_music_volume)(int volume);         // 0..128
};

extern const PlatformApi* platform;
extern const AudioBackend* audio;

// The SDL implementations, installed by main() before set-up.
extern const PlatformApi SDL_PLATFORM;
extern const AudioBackend SDL_AUDIO;
