// SPDX-License-Identifier: GPL-2.0-or-later
// Desktops of several monitors: which monitor the picture goes on, at what
// scale and where, for a full screen and for a window.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl/monitors.h"

namespace {

const ScreenRect NONE = {0, 0, 0, 0};

MonitorSet set_of(std::vector<ScreenRect> rects, int primary = -1)
{
    MonitorSet m = {0, primary, {}};
    for (const ScreenRect& r : rects) m.rect[m.count++] = r;
    return m;
}

// Two 1920 x 1080 side by side; 2560 x 1440 beside 1920 x 1080; 1366 x 768
// beside 1920 x 1080; two stacked; a 640 x 480 one the picture never fits.
const MonitorSet EQUAL = set_of({{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}});
const MonitorSet EQUAL_RIGHT_PRIMARY = set_of({{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}}, 1);
const MonitorSet UNEQUAL = set_of({{0, 0, 2560, 1440}, {2560, 0, 1920, 1080}});
const MonitorSet SMALL_LARGE = set_of({{0, 0, 1366, 768}, {1366, 0, 1920, 1080}});
const MonitorSet STACKED = set_of({{0, 0, 1920, 1080}, {0, 1080, 1920, 1080}});
const MonitorSet TINY_PRIMARY = set_of({{0, 0, 640, 480}, {640, 0, 1920, 1080}}, 0);
const MonitorSet ONE = set_of({{0, 0, 1920, 1080}});
const MonitorSet UNKNOWN = set_of({});

TEST(MonitorChoice, FullScreenOnOneMonitor)
{
    struct Case {
        const char* what;
        const MonitorSet& monitors;
        ScreenRect surface, near;
        Placement want;
    };
    const Case cases[] = {
        {"no window yet, no primary: the first", EQUAL, {0, 0, 3840, 1080}, NONE, {0, 2, 160, 60}},
        {"no window yet: the primary", EQUAL_RIGHT_PRIMARY, {0, 0, 3840, 1080}, NONE, {1, 2, 2080, 60}},
        {"the window on the second", EQUAL, {0, 0, 3840, 1080}, {2000, 50, 1600, 960}, {1, 2, 2080, 60}},
        {"most of the window on the second", EQUAL, {0, 0, 3840, 1080}, {1500, 0, 1600, 960}, {1, 2, 2080, 60}},
        {"most of the window on the first", EQUAL, {0, 0, 3840, 1080}, {100, 0, 1600, 960}, {0, 2, 160, 60}},
        {"the window off every monitor: the primary", EQUAL_RIGHT_PRIMARY, {0, 0, 3840, 1080},
         {5000, 3000, 800, 480}, {1, 2, 2080, 60}},
        {"the larger monitor takes scale 3", UNEQUAL, {0, 0, 4480, 1440}, NONE, {0, 3, 80, 0}},
        {"the smaller beside it scale 2", UNEQUAL, {0, 0, 4480, 1440}, {2700, 100, 1600, 960}, {1, 2, 2720, 60}},
        {"the small monitor scale 1", SMALL_LARGE, {0, 0, 3286, 1080}, NONE, {0, 1, 283, 144}},
        {"the lower of two stacked", STACKED, {0, 0, 1920, 2160}, {100, 1200, 1600, 960}, {1, 2, 160, 1140}},
        {"a primary the picture does not fit is passed over", TINY_PRIMARY, {0, 0, 2560, 1080}, NONE,
         {1, 2, 800, 60}},
        // A full-screen surface over the first monitor only, as a library
        // that knows the monitors itself gives: the window's monitor is not
        // on it, so the picture goes where the surface is.
        {"the surface on one monitor", EQUAL, {0, 0, 1920, 1080}, {2000, 50, 1600, 960}, {0, 2, 160, 60}},
        {"a surface not at the corner", EQUAL, {1920, 0, 1920, 1080}, NONE, {1, 2, 160, 60}},
        // One monitor or none: the whole surface, as on a plain desktop.
        {"one monitor", ONE, {0, 0, 1920, 1080}, NONE, {-1, 2, 160, 60}},
        {"monitors unknown", UNKNOWN, {0, 0, 3840, 1080}, NONE, {-1, 2, 1120, 60}},
        {"monitors unknown, too small", UNKNOWN, {0, 0, 640, 400}, NONE, {-1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Placement p = full_screen_placement(c.monitors, c.surface, c.near);
        EXPECT_EQ(p.monitor, c.want.monitor);
        EXPECT_EQ(p.scale, c.want.scale);
        if (p.scale > 0) {  // the caller refuses a full screen of scale 0
            EXPECT_EQ(p.x, c.want.x);
            EXPECT_EQ(p.y, c.want.y);
        }
    }
}

TEST(MonitorChoice, WindowScaleAndPlaceFromOneMonitor)
{
    struct Case {
        const char* what;
        const MonitorSet& monitors;
        ScreenRect near;
        int option, setting;
        Placement want;
    };
    const Case cases[] = {
        // 90 % of 1366 x 768 holds only scale 1, though the desktop is 1080 high.
        {"the small monitor first", SMALL_LARGE, NONE, 0, 0, {0, 1, 283, 144}},
        {"back from full screen on the large one", SMALL_LARGE, {1366, 0, 1920, 1080}, 0, 0, {1, 2, 1526, 60}},
        {"the larger of unequal ones", UNEQUAL, NONE, 0, 0, {0, 2, 480, 240}},
        {"the primary", EQUAL_RIGHT_PRIMARY, NONE, 0, 0, {1, 2, 2080, 60}},
        {"the settings' scale, centred", EQUAL, {1920, 0, 1920, 1080}, 0, 1, {1, 1, 2480, 300}},
        // Larger than the monitor: its corner on the monitor's.
        {"the command line's scale, too large", EQUAL, {1920, 0, 1920, 1080}, 3, 0, {1, 3, 1920, 0}},
        {"not placed on one monitor", ONE, NONE, 0, 0, {-1, 2, 0, 0}},
        {"not placed when unknown", UNKNOWN, NONE, 0, 0, {-1, 2, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The desktop's size only counts where the monitors are not known.
        const Placement p = window_placement(c.monitors, c.near, c.option, c.setting, 1920, 1080);
        EXPECT_EQ(p.monitor, c.want.monitor);
        EXPECT_EQ(p.scale, c.want.scale);
        if (p.monitor >= 0) {
            EXPECT_EQ(p.x, c.want.x);
            EXPECT_EQ(p.y, c.want.y);
        }
    }
}

}  // namespace
