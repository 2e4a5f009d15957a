// SPDX-License-Identifier: GPL-2.0-or-later
// The X side of the monitors: everything goes through the display
// connection of the SDL library in use (either SDL 1.2 library hands it out
// through SDL_GetWMInfo), under its lock, so the game never opens a second
// connection or races the library's own use of this one.
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>

#include "platform/sdl/monitors.h"

#if PLOX_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

namespace {

// The connection and windows of the moment, held under the library's lock
// for as long as this lives.
struct XLink {
    Display* d = nullptr;
    Window picture = 0;  // the window the picture is drawn in
    Window top = 0;      // the window the window manager manages
    void (*unlock)() = nullptr;

    XLink()
    {
        SDL_SysWMinfo info;
        memset(&info, 0, sizeof info);
        SDL_VERSION(&info.version);
        if (SDL_GetWMInfo(&info) <= 0 || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return;
        if (info.info.x11.lock_func) info.info.x11.lock_func();
        unlock = info.info.x11.unlock_func;
        d = info.info.x11.display;
        picture = info.info.x11.window;
        // One library wraps the picture's window in a managed one of its
        // own; the other manages the picture's window itself.
        top = info.info.x11.wmwindow ? info.info.x11.wmwindow : info.info.x11.window;
    }
    ~XLink()
    {
        if (d && unlock) unlock();
    }
    XLink(const XLink&) = delete;
    XLink& operator=(const XLink&) = delete;
};

void add_monitor(MonitorSet* out, int x, int y, int w, int h, bool primary)
{
    if (out->count >= MONITOR_MAX || w <= 0 || h <= 0) return;
    if (primary && out->primary < 0) out->primary = out->count;
    out->rect[out->count++] = ScreenRect{x, y, w, h};
}

void read_randr(Display* d, MonitorSet* out)
{
    int event_base, error_base, major = 0, minor = 0;
    if (!XRRQueryExtension(d, &event_base, &error_base) || !XRRQueryVersion(d, &major, &minor)) return;
    if (major < 1 || (major == 1 && minor < 5)) return;  // monitors came with 1.5
    int n = 0;
    XRRMonitorInfo* m = XRRGetMonitors(d, DefaultRootWindow(d), True, &n);
    if (!m) return;
    for (int i = 0; i < n; ++i) add_monitor(out, m[i].x, m[i].y, m[i].width, m[i].height, m[i].primary);
    XRRFreeMonitors(m);
}

void read_xinerama(Display* d, MonitorSet* out)
{
    int event_base, error_base;
    if (!XineramaQueryExtension(d, &event_base, &error_base) || !XineramaIsActive(d)) return;
    int n = 0;
    XineramaScreenInfo* s = XineramaQueryScreens(d, &n);
    if (!s) return;
    // Head 0 is the primary by the extension's own convention.
    for (int i = 0; i < n; ++i) add_monitor(out, s[i].x_org, s[i].y_org, s[i].width, s[i].height, i == 0);
    XFree(s);
}

Atom atom(Display* d, const char* name) { return XInternAtom(d, name, False); }

}  // namespace

bool read_monitors(MonitorSet* out)
{
    *out = MonitorSet{0, -1, {}};
    XLink x;
    if (!x.d) return false;
    // A server started with Xinerama may offer no RandR monitors, or a
    // single one for the whole screen: whichever knows more heads wins.
    MonitorSet xinerama = {0, -1, {}};
    read_randr(x.d, out);
    read_xinerama(x.d, &xinerama);
    if (xinerama.count > out->count) *out = xinerama;
    return out->count > 0;
}

bool game_window_rect(ScreenRect* out)
{
    XLink x;
    if (!x.d || !x.picture) return false;
    XWindowAttributes a;
    Window child;
    int rx, ry;
    if (!XGetWindowAttributes(x.d, x.picture, &a) ||
        !XTranslateCoordinates(x.d, x.picture, DefaultRootWindow(x.d), 0, 0, &rx, &ry, &child))
        return false;
    *out = ScreenRect{rx, ry, a.width, a.height};
    return true;
}

void move_game_window(int x_at, int y_at)
{
    XLink x;
    if (!x.d || !x.top) return;
    // The picture's window may sit inside the managed one; move the managed
    // one by the difference so the picture lands where asked.
    Window child;
    int px, py, tx, ty;
    const Window root = DefaultRootWindow(x.d);
    if (!XTranslateCoordinates(x.d, x.picture, root, 0, 0, &px, &py, &child) ||
        !XTranslateCoordinates(x.d, x.top, root, 0, 0, &tx, &ty, &child))
        return;
    XWindowAttributes a;
    if (!XGetWindowAttributes(x.d, x.top, &a)) return;
    // Without a window manager the managed window's own position is its
    // place on the root; with one, the request is the client's corner.
    XMoveWindow(x.d, x.top, x_at - (px - tx), y_at - (py - ty));
    XSync(x.d, False);
}

int window_manager_full_screen()
{
    XLink x;
    if (!x.d || !x.top) return -1;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x.d, x.top, atom(x.d, "_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type, &format, &count,
                           &after, &data) != Success)
        return -1;
    int on = 0;
    if (data && type == XA_ATOM && format == 32) {
        const Atom full = atom(x.d, "_NET_WM_STATE_FULLSCREEN");
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) on |= atoms[i] == full;
    }
    if (data) XFree(data);
    return on;
}

void publish_window_icon(SDL_Surface* icon)
{
    XLink x;
    if (!x.d || !x.top || !icon || icon->w > 256 || icon->h > 256) return;
    // Width, height, then ARGB pixels, each in a long as Xlib wants for
    // 32-bit properties.
    static unsigned long data[2 + 256 * 256];
    data[0] = static_cast<unsigned long>(icon->w);
    data[1] = static_cast<unsigned long>(icon->h);
    if (SDL_MUSTLOCK(icon) && SDL_LockSurface(icon) < 0) return;
    const int bpp = icon->format->BytesPerPixel;
    for (int y = 0; y < icon->h; ++y)
        for (int xx = 0; xx < icon->w; ++xx) {
            const Uint8* p = static_cast<const Uint8*>(icon->pixels) + y * icon->pitch + xx * bpp;
            Uint32 v = 0;
            memcpy(&v, p, static_cast<size_t>(bpp));  // little-endian, as the pictures are read
            Uint8 r, g, b;
            SDL_GetRGB(v, icon->format, &r, &g, &b);
            const bool clear = r == 255 && g == 255 && b == 255;
            data[2 + y * icon->w + xx] =
                clear ? 0 : 0xff000000ul | static_cast<unsigned long>(r) << 16 | static_cast<unsigned long>(g) << 8 | b;
        }
    if (SDL_MUSTLOCK(icon)) SDL_UnlockSurface(icon);
    XChangeProperty(x.d, x.top, atom(x.d, "_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(data), 2 + icon->w * icon->h);
    XFlush(x.d);
}

#else

void publish_window_icon(SDL_Surface*) {}
bool read_monitors(MonitorSet* out)
{
    *out = MonitorSet{0, -1, {}};
    return false;
}
bool game_window_rect(ScreenRect*) { return false; }
void move_game_window(int, int) {}
int window_manager_full_screen() { return -1; }

#endif
