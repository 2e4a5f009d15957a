// SPDX-License-Identifier: GPL-2.0-or-later
// Whether another client holds the keyboard, asked of the X server through
// the connection the SDL library already has. Both SDL 1.2 libraries hide
// the focus change a window manager's keyboard grab brings, and the key
// that set it off goes to the window manager alone.
#include <SDL.h>

// Declared in keyboard.h, which Xlib's own KeyCode keeps out of here.
bool keyboard_taken_elsewhere();

#if PLOX_X11
#include <SDL_syswm.h>

bool keyboard_taken_elsewhere()
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) != 1 || info.subsystem != SDL_SYSWM_X11) return false;
    Display* x = info.info.x11.display;
    if (!x || !info.info.x11.window) return false;
    if (info.info.x11.lock_func) info.info.x11.lock_func();
    // A grab of our own is refused while another client's holds; granted,
    // it is let go at once. It freezes the keyboard meanwhile (GrabModeSync):
    // a key pressed in that round trip waits in the server and, once the grab
    // is gone, reaches the window manager's bindings as it would have.
    // Taken asynchronously, a Tab coming then went to the game and Alt-Tab
    // did nothing (one try in twenty on a busy machine).
    int answer = XGrabKeyboard(x, info.info.x11.window, False, GrabModeAsync, GrabModeSync, CurrentTime);
    if (answer == GrabSuccess) XUngrabKeyboard(x, CurrentTime);
    XFlush(x);
    if (info.info.x11.unlock_func) info.info.x11.unlock_func();
    return answer == AlreadyGrabbed || answer == GrabFrozen;
}
#else
// Built without the X libraries: nothing to ask.
bool keyboard_taken_elsewhere() { return false; }
#endif
