// SPDX-License-Identifier: GPL-2.0-or-later
// The native pictures the web page must show, drawn by the native build's
// own code into SDL's memory screen at scale 1:
//   web_reference OUT     (run from the build folder: it reads data/)
// writes OUT/press-a-key.txt, the 64-bit FNV-1a hash of the whole picture
// after every frame of the press-a-key loop's full cycle (the page is caught
// at whichever frame it shows), and OUT/title-N.rgb, the title after its
// reveal without the random starfield, at each of the arrow's three frames.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/catalogue.h"
#include "app/flags.h"
#include "app/loader.h"
#include "app/media.h"
#include "app/platform.h"
#include "app/random.h"
#include "app/settings.h"
#include "game/game.h"
#include "render/draw.h"
#include "screens/pixels.h"
#include "screens/screens.h"
#include "screens/title.h"

namespace {

uint32_t clock_ms;
int frames_left;
FILE* hashes;

uint64_t picture_hash()
{
    uint64_t h = 14695981039346656037ull;
    SurfaceLock lock(screen);
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            Uint8 rgb[3];
            SDL_GetRGB(read_pixel(screen, x, y), screen->format, &rgb[0], &rgb[1], &rgb[2]);
            for (Uint8 c : rgb) h = (h ^ c) * 1099511628211ull;
        }
    return h;
}

uint32_t ticks() { return clock_ms; }
void delay(uint32_t ms) { clock_ms += ms; }
bool key_sent;
int poll_event(InputEvent* out)
{
    if (frames_left > 0 || key_sent) return 0;
    key_sent = true;
    *out = InputEvent{INPUT_KEY_DOWN, KEY_SPACE, 0, 0, 0};
    return 1;
}
void flip() {}
void update_rect(int, int, int, int)
{
    if (hashes) fprintf(hashes, "%016llx\n", static_cast<unsigned long long>(picture_hash()));
    --frames_left;
}
const PlatformApi REFERENCE_PLATFORM = {ticks, delay, poll_event, flip, update_rect, nullptr};

bool write_rgb(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    SurfaceLock lock(screen);
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            Uint8 rgb[3];
            SDL_GetRGB(read_pixel(screen, x, y), screen->format, &rgb[0], &rgb[1], &rgb[2]);
            fwrite(rgb, 1, 3, f);
        }
    return fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s OUT\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    set_default_settings();
    sound_enabled = 0;
    setup_media_headless();
    platform = &REFERENCE_PLATFORM;

    // The end of loading, as setup_media leaves it for the press-a-key loop.
    draw_image(IMG_LOADING, 0, 0);
    restore_loading_text_area();
    draw_text_centered(33, "RELEASE 0.0.13");
    // The wave's amplitude goes 0..64..0 in 128 frames, the blink repeats
    // every 30: every picture the loop can show comes within 1920 frames.
    hashes = fopen((out + "/press-a-key.txt").c_str(), "w");
    if (!hashes) return 1;
    frames_left = 1920;
    run_press_a_key_loop();
    if (fclose(hashes) != 0) return 1;
    hashes = nullptr;

    static TitleScreen t;
    seed_random(1);
    title_enter(t);
    int written = 0;
    while (written < 3) {
        title_update(t);
        t.visible_stars = 0;
        title_draw(t);
        // Well past the reveal, once at each of the arrow's frames.
        if (t.frame >= 200 && t.frame % 10 == 0) {
            const int arrow = (t.frame / 10) % 3;
            if (!write_rgb(out + "/title-" + std::to_string(arrow) + ".rgb")) return 1;
            ++written;
        }
    }
    return 0;
}
