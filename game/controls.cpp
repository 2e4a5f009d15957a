// SPDX-License-Identifier: GPL-2.0-or-later
// In-game controls: the event queue becomes held flags and immediate actions.
#include "app/catalogue.h"
#include "app/flags.h"
#include "app/platform.h"
#include "app/random.h"
#include "app/settings.h"
#include "app/sound.h"
#include "game/game.h"
#include "screens/screens.h"

// Below this magnitude an axis reads as centred.
static const int AXIS_DEAD_ZONE = 512;

static const int HAT_UP = 1;
static const int HAT_RIGHT = 2;
static const int HAT_DOWN = 4;
static const int HAT_LEFT = 8;

int ship_blocked()
{
    const PlayerState& p = current_player_state();
    return p.dying > 0 || p.victory > 0;
}

static void fire()
{
    PlayerState& p = current_player_state();
    int row = p.ship_y + 18 + 2 * random_below(4);
    fire_laser(p.screen_x + 8 * p.x_speed, row, p.facing);
    // The shot sounds even when every beam slot is taken.
    play_sound(SND_LASER, 1, 0);
}

static void reverse()
{
    PlayerState& p = current_player_state();
    p.facing = p.facing == 0 ? 1 : 0;
    session.controls.left = 0;
    session.controls.right = 0;
}

static void steer_left()
{
    session.controls.right = 0;
    session.controls.left = 1;
    current_player_state().facing = 0;
}

static void steer_right()
{
    session.controls.left = 0;
    session.controls.right = 1;
    current_player_state().facing = 1;
}

static void pause_game()
{
    ControlState& c = session.controls;
    run_pause_screen();
    // Releases during the pause went to the pause screen, so held moves
    // would stick; thrust is deliberately kept.
    c.up = 0;
    c.down = 0;
    c.left = 0;
    c.right = 0;
}

enum KeyAction {
    ACTION_NONE,
    ACTION_ABORT,
    ACTION_LEFT,
    ACTION_RIGHT,
    ACTION_REVERSE,
    ACTION_THRUST,
    ACTION_UP,
    ACTION_DOWN,
    ACTION_FIRE,
    ACTION_BOMB,
    ACTION_PAUSE
};

static const int BOMB_KEYS[] = {KEY_RSHIFT, KEY_LSHIFT, KEY_RCTRL, KEY_LCTRL, KEY_RALT, KEY_LALT, 0};
static const int PAUSE_KEYS[] = {KEY_P, KEY_TAB, 0};

// A binding left at its default stands for every key of its written group,
// so a player who never touches the settings keeps all of them.
static bool bound(int key, int32_t binding, int32_t default_binding, const int* group)
{
    if (!group || binding != default_binding) return key == binding;
    for (; *group; ++group)
        if (key == *group) return true;
    return false;
}

// The numbers that name a key by its place: those of the US keyboard's
// digits, letters and punctuation. Other keys' numbers are the same by
// place and by symbol.
static bool names_a_place(int32_t n)
{
    static const char PLACES[] = "1234567890-=qwertyuiop[]asdfghjkl;'`\\zxcvbnm,./<";
    for (const char* p = PLACES; *p; ++p)
        if (n == *p) return true;
    return false;
}

// Escape is not a binding, so a game can always be left. A key bound to two
// actions does the first of them in this order. With `by_symbol`, a binding
// counts only while it holds its default, or when its number is no key's
// place: & (38) or é (233), say, which settings files from before keys
// went by their place hold for a French keyboard's digit row.
static int key_action(int key, bool by_symbol)
{
    const KeyBindings& b = key_bindings;
    const KeyBindings& d = DEFAULT_KEY_BINDINGS;
    struct Binding {
        int32_t KeyBindings::*field;
        const int* group;
        int action;
    };
    static const Binding order[] = {
        {&KeyBindings::left, nullptr, ACTION_LEFT},     {&KeyBindings::right, nullptr, ACTION_RIGHT},
        {&KeyBindings::reverse, nullptr, ACTION_REVERSE}, {&KeyBindings::thrust, nullptr, ACTION_THRUST},
        {&KeyBindings::up, nullptr, ACTION_UP},         {&KeyBindings::down, nullptr, ACTION_DOWN},
        {&KeyBindings::fire, nullptr, ACTION_FIRE},     {&KeyBindings::bomb, BOMB_KEYS, ACTION_BOMB},
        {&KeyBindings::pause, PAUSE_KEYS, ACTION_PAUSE},
    };
    if (key == KEY_ESCAPE) return ACTION_ABORT;
    for (const Binding& o : order) {
        if (by_symbol && b.*o.field != d.*o.field && names_a_place(b.*o.field)) continue;
        if (bound(key, b.*o.field, d.*o.field, o.group)) return o.action;
    }
    return ACTION_NONE;
}

// A key counts by where it sits (`key`); failing that, a binding left at its
// default also takes the key the layout labels with it (`symbol`), so the
// written keys work on keyboards that put them elsewhere.
static int event_action(const InputEvent& e)
{
    int action = key_action(e.key, false);
    if (action == ACTION_NONE && e.index > 0 && e.index != e.key) action = key_action(e.index, true);
    return action;
}

static void key_pressed(const InputEvent& e)
{
    ControlState& c = session.controls;
    int blocked = ship_blocked();
    switch (event_action(e)) {
    case ACTION_ABORT: session.abort_requested = 1; break;
    case ACTION_LEFT: if (!blocked) steer_left(); break;
    case ACTION_RIGHT: if (!blocked) steer_right(); break;
    case ACTION_REVERSE: if (!blocked) reverse(); break;
    case ACTION_THRUST: if (!blocked) c.thrust = 1; break;
    case ACTION_UP: c.up = 1; break;
    case ACTION_DOWN: c.down = 1; break;
    case ACTION_FIRE: if (!blocked) fire(); break;
    case ACTION_BOMB: if (!blocked) detonate_smart_bomb(); break;
    case ACTION_PAUSE:
        pause_game();
        break;
    default: break;
    }
}

static void key_released(const InputEvent& e)
{
    ControlState& c = session.controls;
    switch (event_action(e)) {
    case ACTION_LEFT: c.left = 0; break;
    case ACTION_RIGHT: c.right = 0; break;
    case ACTION_UP: c.up = 0; break;
    case ACTION_DOWN: c.down = 0; break;
    case ACTION_THRUST: c.thrust = 0; break;
    default: break;
    }
}

static void axis_moved(int axis, int value)
{
    ControlState& c = session.controls;
    int blocked = ship_blocked();
    if (axis == settings.joy_x_axis) {
        if (value < -AXIS_DEAD_ZONE && !blocked) steer_left();
        else c.left = 0;
        if (value > AXIS_DEAD_ZONE && !blocked) steer_right();
        else c.right = 0;
    } else if (axis == settings.joy_y_axis) {
        c.down = value > AXIS_DEAD_ZONE ? 1 : 0;
        c.up = value < -AXIS_DEAD_ZONE ? 1 : 0;
    }
}

// The hat is never blocked: it may turn a dying ship, which cannot move anyway.
static void hat_moved(int bits)
{
    ControlState& c = session.controls;
    c.up = 0;
    c.down = 0;
    c.left = 0;
    c.right = 0;
    if (bits & HAT_UP) c.up = 1;
    else if (bits & HAT_DOWN) c.down = 1;
    if (settings.hat_no_x == 0) {
        if (bits & HAT_LEFT) {
            c.left = 1;
            current_player_state().facing = 0;
        } else if (bits & HAT_RIGHT) {
            c.right = 1;
            current_player_state().facing = 1;
        }
    }
}

static void button_pressed(int button)
{
    bool mapped = button == settings.joy_fire || button == settings.joy_bomb || button == settings.joy_reverse ||
                  button == settings.joy_thrust;
    // A pause button pauses like P, also while the ship is blocked; a button
    // mapped to a move as well does the move.
    if (!mapped) {
        if (button == settings.joy_pause) pause_game();
        return;
    }
    // Every other button action is one a blocked ship refuses.
    if (ship_blocked()) return;
    if (button == settings.joy_fire) fire();
    else if (button == settings.joy_bomb) detonate_smart_bomb();
    else if (button == settings.joy_reverse) reverse();
    else if (button == settings.joy_thrust) session.controls.thrust = 1;
}

void handle_game_event(const InputEvent& event)
{
    switch (event.type) {
    case INPUT_KEY_DOWN: key_pressed(event); return;
    case INPUT_KEY_UP: key_released(event); return;
    case INPUT_QUIT:
    case INPUT_STOP: session.quit_requested = 1; return;
    // A player who looks away finds the game paused, as if P were pressed.
    case INPUT_FOCUS_LOST: pause_game(); return;
    case INPUT_JOY_AXIS:
    case INPUT_JOY_HAT:
    case INPUT_JOY_BUTTON_DOWN:
    case INPUT_JOY_BUTTON_UP:
        break;
    default: return;
    }

    // With a second stick attached, each player's turns belong to their own.
    if (joystick_count > 1 && event.joystick != session.current_player) return;

    switch (event.type) {
    case INPUT_JOY_AXIS: axis_moved(event.index, event.value); break;
    case INPUT_JOY_HAT: hat_moved(event.value); break;
    case INPUT_JOY_BUTTON_DOWN: button_pressed(event.index); break;
    case INPUT_JOY_BUTTON_UP:
        if (event.index == settings.joy_thrust) session.controls.thrust = 0;
        break;
    default: break;
    }
}

void handle_input()
{
    InputEvent event;
    while (platform->poll_event(&event)) handle_game_event(event);
}
