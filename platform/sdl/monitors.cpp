// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/sdl/monitors.h"

#include "app/scale.h"
#include "game/game.h"

// Picks the monitor for the picture and works out its scale and corner, using rectangle arithmetic
// alone and keeping no state between calls. Both placement functions ask choose_monitor for an
// index, which ranks monitors by their overlap with a given rectangle, then scale and centre the
// picture on that monitor. Full-screen results are relative to the surface, window results to the
// root. With fewer than two monitors, or no usable one, both fall back to the plain surface or
// desktop size.
long overlap_area(const ScreenRect& a, const ScreenRect& b)
{
    const long x0 = a.x > b.x ? a.x : b.x;
    const long y0 = a.y > b.y ? a.y : b.y;
    const long x1 = static_cast<long>(a.x) + a.w < static_cast<long>(b.x) + b.w ? static_cast<long>(a.x) + a.w
                                                                                 : static_cast<long>(b.x) + b.w;
    const long y1 = static_cast<long>(a.y) + a.h < static_cast<long>(b.y) + b.h ? static_cast<long>(a.y) + a.h
                                                                                 : static_cast<long>(b.y) + b.h;
    if (a.w <= 0 || a.h <= 0 || b.w <= 0 || b.h <= 0 || x1 <= x0 || y1 <= y0) return 0;
    return (x1 - x0) * (y1 - y0);
}

static ScreenRect intersection(const ScreenRect& a, const ScreenRect& b)
{
    // Without this test, rectangles that lie apart would give a negative width or height.
    if (overlap_area(a, b) == 0) return ScreenRect{0, 0, 0, 0};
    const int x0 = a.x > b.x ? a.x : b.x;
    const int y0 = a.y > b.y ? a.y : b.y;
    const int x1 = a.x + a.w < b.x + b.w ? a.x + a.w : b.x + b.w;
    const int y1 = a.y + a.h < b.y + b.h ? a.y + a.h : b.y + b.h;
    return ScreenRect{x0, y0, x1 - x0, y1 - y0};
}

// Clamped so that no loop over the count runs past the end of rect.
static int monitor_count(const MonitorSet& m) { return m.count < 0 ? 0 : m.count > MONITOR_MAX ? MONITOR_MAX : m.count; }

int choose_monitor(const MonitorSet& monitors, const ScreenRect& near, const ScreenRect& within)
{
    const int n = monitor_count(monitors);
    // An empty `within` means no limit, not that nothing is usable; window_placement passes one.
    const bool bounded = within.w > 0 && within.h > 0;
    auto pick = [&](bool need_fit) {
        auto usable = [&](int i) {
            const ScreenRect r = bounded ? intersection(monitors.rect[i], within) : monitors.rect[i];
            if (r.w <= 0 || r.h <= 0) return false;
            return !need_fit || (r.w >= SCREEN_WIDTH && r.h >= SCREEN_HEIGHT);
        };
        int best = -1;
        long best_area = 0;
        for (int i = 0; i < n; ++i) {
            const long a = usable(i) ? overlap_area(monitors.rect[i], near) : 0;
            // Strictly greater, so a tie keeps the lower index and an empty `near` leaves the
            // choice to the primary. A window 800 wide at x 1800 across two 1920-wide monitors has
            // 120 columns on the first and 680 on the second, which wins.
            if (a > best_area) {
                best = i;
                best_area = a;
            }
        }
        if (best >= 0) return best;
        if (monitors.primary >= 0 && monitors.primary < n && usable(monitors.primary)) return monitors.primary;
        for (int i = 0; i < n; ++i)
            if (usable(i)) return i;
        return -1;
    };
    // A monitor the picture fits at its own size first, any other after.
    const int fitting = pick(true);
    return fitting >= 0 ? fitting : pick(false);
}

Placement full_screen_placement(const MonitorSet& monitors, const ScreenRect& surface, const ScreenRect& near)
{
    const int whole = full_screen_scale(surface.w, surface.h);
    Placement p = {-1, whole, centred_offset(surface.w, SCREEN_WIDTH, whole),
                   centred_offset(surface.h, SCREEN_HEIGHT, whole)};
    if (monitor_count(monitors) < 2) return p;
    const int m = choose_monitor(monitors, near, surface);
    if (m < 0) return p;
    const ScreenRect part = intersection(monitors.rect[m], surface);
    const int scale = full_screen_scale(part.w, part.h);
    if (scale == 0) return p;
    p.monitor = m;
    p.scale = scale;
    // From root to surface coordinates: a 1920-wide part at x 1920 of a surface at 0, scale 2,
    // gives 1920 + (1920 - 1600) / 2 = 2080.
    p.x = part.x - surface.x + centred_offset(part.w, SCREEN_WIDTH, scale);
    p.y = part.y - surface.y + centred_offset(part.h, SCREEN_HEIGHT, scale);
    return p;
}

Placement window_placement(const MonitorSet& monitors, const ScreenRect& near, int option, int setting,
                           int desktop_w, int desktop_h)
{
    const int m = monitor_count(monitors) < 2 ? -1 : choose_monitor(monitors, near, ScreenRect{0, 0, 0, 0});
    if (m < 0) return Placement{-1, window_scale(option, setting, desktop_w, desktop_h), 0, 0};
    const ScreenRect& r = monitors.rect[m];
    const int scale = window_scale(option, setting, r.w, r.h);
    const int w = SCREEN_WIDTH * scale, h = SCREEN_HEIGHT * scale;
    // A requested scale can exceed the monitor; the zero offset then keeps the window's top-left
    // corner on it.
    return Placement{m, scale, r.x + (w < r.w ? (r.w - w) / 2 : 0), r.y + (h < r.h ? (r.h - h) / 2 : 0)};
}
