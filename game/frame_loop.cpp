// SPDX-License-Identifier: GPL-2.0-or-later
// One game: set-up, the fixed order of phases in a frame, pacing, the music
// rule and the end-of-game jingle.
#include "app/catalogue.h"
#include "app/flags.h"
#include "app/platform.h"
#include "app/random.h"
#include "app/sound.h"
#include "game/game.h"
#include "render/render.h"
#include "world/world.h"

static void reset_player(PlayerState& p)
{
    p.ship_x = 0;
    p.ship_y = 240;
    p.x_speed = 0;
    p.facing = 1;
    p.screen_x = 128;
    p.shield = 50;
    p.dying = 0;
    p.victory = 0;
    p.lives = 3;
    p.smart_bombs = 3;
    p.score = 0;
    p.level = 1;
    p.planet_destroyed = 0;
    p.wave_timer = 0;
    p.bonus_timer = 0;
}

void setup_game(int choice)
{
    // The title track is still playing.
    if (sound_enabled) stop_music();

    session.num_players = choice == 0 ? 1 : 2;
    session.controls = ControlState{};

    for (int p = 0; p < 2; ++p) {
        reset_player(players[p]);
        build_surface(p);
        place_penguinoids(p, 16);
        players[p].wave_timer = 0;
        players[p].bonus_timer = 0;
    }
    // -1 is what the score file stores for "no second player".
    if (session.num_players == 1) {
        players[1].level = -1;
        players[1].score = -1;
    }

    place_stars();
    reset_screen_fade();

    clear_effects();
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < MAX_ENEMIES; ++i) enemy_pools[p][i].alive = 0;
    for (int i = 0; i < MAX_BULLETS; ++i) bullets[i].alive = 0;
    for (int i = 0; i < MAX_LASERS; ++i) lasers[i].alive = 0;

    session.frame_counter = 0;
    session.abort_requested = 0;
    session.quit_requested = 0;
    session.current_player = 0;
    session.flash_frames = 0;
    session.flash_colours = 0;
    session.extra_life_flash_timer = 0;
    session.extra_life_flashes = 0;
    session.live_enemies = 0;
    session.live_penguinoids = 0;
}

void update_game()
{
    session.frame_start = platform->ticks();
    ++session.frame_counter;
    if (current_player_state().bonus_timer == 0) ++current_player_state().wave_timer;

    handle_input();
    update_wave_schedule();
    update_message_timer();
    update_extra_life_flash();
    update_ship_motion();
    update_loss_and_victory();   // may hand the turn over; later phases see the new player
    update_lasers();
    update_bullets();
    update_effects();
    update_penguinoids();
    update_planet_destruction();
    update_enemies();
    update_level_progress();
    update_shield();
    update_camera_lead();
}

void run_game_frame()
{
    update_game();
    draw_frame();
    platform->flip();
}

void pace_frame()
{
    // Unsigned difference, so a clock that wraps around still paces correctly.
    uint32_t elapsed = platform->ticks() - session.frame_start;
    if (elapsed < static_cast<uint32_t>(FRAME_MS)) platform->delay(FRAME_MS - elapsed);
}

void update_game_music()
{
    if (!sound_enabled || audio->music_playing()) return;
    int track;
    if (current_player_state().level == BOSS_LEVEL) {
        int any_alive = 0;
        const Enemy* e = current_enemies();
        for (int i = 0; i < MAX_ENEMIES; ++i)
            if (e[i].alive) any_alive = 1;
        track = any_alive ? MUSIC_BOSS : MUSIC_CALM_BOSS;
    } else {
        track = MUSIC_ROTATION0 + random_below(MUSIC_ROTATION_COUNT);
    }
    start_music(track);
}

void end_game()
{
    // A won game ends on its own celebration, without the jingle.
    if (!sound_enabled || current_player_state().victory != 0) return;
    stop_music();
    audio->halt_channel(-1);
    play_sound(SND_GAMEOVER_DARN + random_below(3), 0, 1);
    for (int waited = 0; waited < JINGLE_WAIT_MAX_MS; waited += JINGLE_POLL_MS) {
        platform->delay(JINGLE_POLL_MS);
        // A stop signal (or, in a replay, the replaying machine's Escape)
        // ends the wait at once. What it brought is read here, so that a
        // recording holds the queue's answers where its wait was cut short
        // and its replay ends the wait at the same place.
        if (platform->interrupted && platform->interrupted()) {
            InputEvent e;
            while (platform->poll_event(&e)) {
            }
            break;
        }
        if (!audio->channel_playing(0)) break;
    }
}

int run_game(int choice)
{
    setup_game(choice);
    if (platform->set_in_game) platform->set_in_game(1);
    for (;;) {
        run_game_frame();
        pace_frame();
        update_game_music();
        if (session.abort_requested || session.quit_requested) break;
    }
    if (platform->set_in_game) platform->set_in_game(0);
    end_game();
    return session.quit_requested;
}
