// SPDX-License-Identifier: GPL-2.0-or-later
// The monitors of a desktop that spans several: which one the picture
// belongs on, at what scale and where. The choice is plain arithmetic on
// rectangles (testable without a display); the X side reads the monitors
// and moves the window through the connection the SDL library already has.
#pragma once

struct ScreenRect {
    int x, y, w, h;  // in the root window's pixels; w or h <= 0 means none
};

const int MONITOR_MAX = 16;

struct MonitorSet {
    int count;    // 0 when unknown (no X, no extension): one plain desktop
    int primary;  // index of the primary monitor, -1 when none is marked
    ScreenRect rect[MONITOR_MAX];
};

struct Placement {
    int monitor;  // index of the chosen monitor, -1 for the plain desktop
    int scale;    // 1..8, or 0 when the picture does not fit
    int x, y;     // full screen: the picture's top-left on the surface;
                  // window: the window's top-left on the root (monitor >= 0)
};

// Pixels two rectangles share.
long overlap_area(const ScreenRect& a, const ScreenRect& b);

// The monitor holding most of `near` (the window, or the monitor last used);
// with no overlap (or no `near`) the primary, else the first. Monitors the
// 800 x 480 picture fits come before those it does not. Only the part of a
// monitor inside `within` counts, when that is given. -1 when none.
int choose_monitor(const MonitorSet& monitors, const ScreenRect& near, const ScreenRect& within);

// Full screen on a surface covering `surface` of the root: the largest whole
// scale on the chosen monitor's part of it, centred there, black elsewhere.
// With fewer than two monitors, or a monitor part the picture does not fit,
// the whole surface counts as one (monitor -1), as on a single desktop.
Placement full_screen_placement(const MonitorSet& monitors, const ScreenRect& surface, const ScreenRect& near);

// A window: the scale from the command line or settings, else the largest
// within 90 % of the chosen monitor, and the window centred on it (its
// corner on the monitor's when larger). With fewer than two monitors the
// desktop's size decides and the window is not placed (monitor -1).
Placement window_placement(const MonitorSet& monitors, const ScreenRect& near, int option, int setting,
                           int desktop_w, int desktop_h);

struct SDL_Surface;

// --- the X side (no-ops without X or outside the X11 video driver) ---------

// Reads XRandR monitors, else Xinerama heads. False (count 0) when neither
// is there or the video driver is not X11.
bool read_monitors(MonitorSet* out);
// The picture window's rectangle on the root: false when unknown.
bool game_window_rect(ScreenRect* out);
// Moves the game's top-level window so its picture's corner is at (x, y).
void move_game_window(int x, int y);
// Whether the window manager has the game's window in its full-screen
// state (_NET_WM_STATE_FULLSCREEN): 1 or 0, -1 when it cannot be told.
int window_manager_full_screen();
// Puts the icon in _NET_WM_ICON of a window that exists before the first
// video mode: one library sets only the older icon hint, which taskbars
// and window lists no longer read. Pure white is transparent.
void publish_window_icon(SDL_Surface* icon);
