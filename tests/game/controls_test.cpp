// SPDX-License-Identifier: GPL-2.0-or-later
#include "game_fixture.h"

#include <vector>

#include "app/catalogue.h"

namespace {

struct Flags {
    int left, right, up, down, thrust, facing;
    bool operator==(const Flags&) const = default;
};

Flags flags_now()
{
    const ControlState& c = session.controls;
    return {c.left, c.right, c.up, c.down, c.thrust, current_player_state().facing};
}

std::ostream& operator<<(std::ostream& os, const Flags& f)
{
    return os << "L" << f.left << " R" << f.right << " U" << f.up << " D" << f.down << " T" << f.thrust
              << " facing " << f.facing;
}

void feed(const std::vector<InputEvent>& events)
{
    for (const InputEvent& e : events) push_event(e);
    handle_input();
}

}  // namespace

class ControlsTest : public GameTest {};

TEST_F(ControlsTest, KeyPressesAndReleasesSetTheHeldFlags)
{
    struct Case {
        const char* name;
        std::vector<InputEvent> events;
        Flags expected;
    };
    const Case cases[] = {
        {"left", {key_down(KEY_LEFT)}, {1, 0, 0, 0, 0, 0}},
        {"right after left", {key_down(KEY_LEFT), key_down(KEY_RIGHT)}, {0, 1, 0, 0, 0, 1}},
        {"left, right, release right", {key_down(KEY_LEFT), key_down(KEY_RIGHT), key_up(KEY_RIGHT)}, {0, 0, 0, 0, 0, 1}},
        {"reverse while moving left", {key_down(KEY_LEFT), key_down(KEY_2)}, {0, 0, 0, 0, 0, 1}},
        {"reverse twice", {key_down(KEY_2), key_down(KEY_2)}, {0, 0, 0, 0, 0, 1}},
        {"thrust held", {key_down(KEY_1)}, {0, 0, 0, 0, 1, 1}},
        {"thrust released", {key_down(KEY_1), key_up(KEY_1)}, {0, 0, 0, 0, 0, 1}},
        {"up and down", {key_down(KEY_UP), key_down(KEY_DOWN)}, {0, 0, 1, 1, 0, 1}},
        {"up and down released", {key_down(KEY_UP), key_down(KEY_DOWN), key_up(KEY_UP), key_up(KEY_DOWN)}, {0, 0, 0, 0, 0, 1}},
        {"other keys ignored", {key_down('a'), key_down(KEY_RETURN), key_up(KEY_2)}, {0, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_game_state();
        feed(c.events);
        EXPECT_EQ(c.expected, flags_now());
    }
}

TEST_F(ControlsTest, BlockedShipIgnoresSteeringFireAndBombsButNotClimbEscapeOrReleases)
{
    ship().dying = 30;
    controls().thrust = 1;
    feed({key_down(KEY_LEFT), key_down(KEY_RIGHT), key_down(KEY_2), key_down(KEY_1), key_down(KEY_SPACE),
          key_down(KEY_RSHIFT), key_down(KEY_LSHIFT), key_down(KEY_RCTRL), key_down(KEY_LCTRL), key_down(KEY_RALT),
          key_down(KEY_LALT), key_down(KEY_UP), key_down(KEY_DOWN), key_up(KEY_1)});
    EXPECT_EQ((Flags{0, 0, 1, 1, 0, 1}), flags_now());
    EXPECT_EQ(0, live_lasers());
    EXPECT_EQ(3, ship().smart_bombs);
    EXPECT_TRUE(fake_audio.calls.empty());

    feed({key_down(KEY_ESCAPE)});
    EXPECT_EQ(1, session.abort_requested);
}

TEST_F(ControlsTest, BombKeysEachDetonate)
{
    ship().smart_bombs = 10;
    feed({key_down(KEY_RSHIFT), key_down(KEY_LSHIFT), key_down(KEY_RCTRL), key_down(KEY_LCTRL),
          key_down(KEY_RALT), key_down(KEY_LALT)});
    EXPECT_EQ(4, ship().smart_bombs);
}

TEST_F(ControlsTest, EscapeAbortsAndWindowCloseQuits)
{
    feed({quit_event()});
    EXPECT_EQ(1, session.quit_requested);
    EXPECT_EQ(0, session.abort_requested);
    feed({key_down(KEY_ESCAPE)});
    EXPECT_EQ(1, session.abort_requested);
}

TEST_F(ControlsTest, PauseClearsMoveFlagsButKeepsThrust)
{
    open_test_screen();
    install_test_images();
    for (int key : {KEY_P, KEY_TAB}) {
        SCOPED_TRACE(key);
        reset_game_state();
        feed({key_down(KEY_LEFT), key_down(KEY_UP), key_down(KEY_1)});
        // The release of 1 and the key that ends the pause go to the pause screen.
        feed({key_down(key), key_up(KEY_1), key_down('x')});
        EXPECT_EQ((Flags{0, 0, 0, 0, 1, 0}), flags_now());
    }

    // Losing the focus pauses as P does, with the pause sound; another loss
    // during the pause changes nothing, and only a key ends it.
    reset_game_state();
    fake_audio.clear();
    feed({key_down(KEY_LEFT), key_down(KEY_UP), key_down(KEY_1)});
    feed({focus_lost(), focus_lost(), key_up(KEY_1), key_down('x')});
    EXPECT_EQ((Flags{0, 0, 0, 0, 1, 0}), flags_now());
    EXPECT_EQ(fake_audio.plays(), (std::vector<std::pair<int, int>>{{SND_PAUSE, 0}}));

    // Pausing is not refused to a ship that is being lost or winning.
    for (int field = 0; field < 2; ++field) {
        SCOPED_TRACE(field == 0 ? "dying" : "winning");
        reset_game_state();
        (field == 0 ? ship().dying : ship().victory) = 30;
        feed({key_down(KEY_UP), key_down(KEY_P), key_down('x')});
        // The pause ate 'x' and cleared Up.
        EXPECT_EQ((Flags{0, 0, 0, 0, 0, 1}), flags_now());
    }
}

TEST_F(ControlsTest, AxisDeadZoneIsInclusiveOf512)
{
    struct Case {
        int value;
        int left, right, facing;
    };
    const Case x_cases[] = {
        {-32768, 1, 0, 0}, {-513, 1, 0, 0}, {-512, 0, 0, 1}, {0, 0, 0, 1}, {512, 0, 0, 1}, {513, 0, 1, 1}, {32767, 0, 1, 1},
    };
    for (const Case& c : x_cases) {
        SCOPED_TRACE(c.value);
        reset_game_state();
        controls().left = 1;
        controls().right = 1;
        feed({joy_axis(0, 0, c.value)});
        EXPECT_EQ(c.left, controls().left);
        EXPECT_EQ(c.right, controls().right);
        EXPECT_EQ(c.facing, ship().facing);
    }

    const Case y_cases[] = {{-513, 1, 0, 0}, {-512, 0, 0, 0}, {512, 0, 0, 0}, {513, 0, 1, 0}};
    for (const Case& c : y_cases) {
        SCOPED_TRACE(c.value);
        reset_game_state();
        controls().up = 1;
        controls().down = 1;
        feed({joy_axis(0, 1, c.value)});
        EXPECT_EQ(c.left, controls().up);
        EXPECT_EQ(c.right, controls().down);
    }
}

TEST_F(ControlsTest, AxisOnABlockedShipReleasesSteeringAndOtherAxesAreIgnored)
{
    ship().victory = 10;
    controls().left = 1;
    controls().right = 1;
    feed({joy_axis(0, 0, -20000)});
    EXPECT_EQ((Flags{0, 0, 0, 0, 0, 1}), flags_now());
    feed({joy_axis(0, 1, 20000)});  // climb and dive are never blocked
    EXPECT_EQ(1, controls().down);

    reset_game_state();
    feed({joy_axis(0, 2, -20000), joy_axis(0, 3, 20000)});
    EXPECT_EQ((Flags{0, 0, 0, 0, 0, 1}), flags_now());

    // One axis named for both directions steers only.
    reset_game_state();
    settings.joy_y_axis = 0;
    feed({joy_axis(0, 0, -20000)});
    EXPECT_EQ((Flags{1, 0, 0, 0, 0, 0}), flags_now());
}

TEST_F(ControlsTest, HatSetsDirectionsAndFacingEvenWhileBlocked)
{
    struct Case {
        int bits, hat_no_x, dying;
        Flags expected;
    };
    const Case cases[] = {
        {1, 0, 0, {0, 0, 1, 0, 0, 1}},
        {4, 0, 0, {0, 0, 0, 1, 0, 1}},
        {1 | 4, 0, 0, {0, 0, 1, 0, 0, 1}},
        {8, 0, 0, {1, 0, 0, 0, 0, 0}},
        {2 | 8, 0, 0, {1, 0, 0, 0, 0, 0}},
        {4 | 2, 0, 0, {0, 1, 0, 1, 0, 1}},
        {8, 0, 40, {1, 0, 0, 0, 0, 0}},
        {0, 0, 0, {0, 0, 0, 0, 0, 1}},
        {8 | 1, 1, 0, {0, 0, 1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bits " << c.bits << " no_x " << c.hat_no_x);
        reset_game_state();
        settings.hat_no_x = c.hat_no_x;
        ship().dying = c.dying;
        controls().left = 1;
        controls().right = 1;
        controls().up = 1;
        controls().down = 1;
        feed({joy_hat(0, 0, c.bits)});
        EXPECT_EQ(c.expected, flags_now());
    }
}

TEST_F(ControlsTest, ButtonsFollowTheMapping)
{
    settings.joy_reverse = 2;
    settings.joy_thrust = 3;
    feed({joy_button_down(0, 0)});
    EXPECT_EQ(1, live_lasers());
    EXPECT_EQ(1, count_plays(SND_LASER, 1));
    feed({joy_button_down(0, 1)});
    EXPECT_EQ(2, ship().smart_bombs);
    feed({joy_button_down(0, 2)});
    EXPECT_EQ(0, ship().facing);
    feed({joy_button_down(0, 3)});
    EXPECT_EQ(1, controls().thrust);
    feed({joy_button_up(0, 0)});
    EXPECT_EQ(1, controls().thrust);
    feed({joy_button_up(0, 3)});
    EXPECT_EQ(0, controls().thrust);

    // Unmapped buttons and -1 settings do nothing; one button mapped twice acts once.
    reset_game_state();
    settings.joy_bomb = 0;
    feed({joy_button_down(0, 7), joy_button_down(0, 0)});
    EXPECT_EQ(1, live_lasers());
    EXPECT_EQ(3, ship().smart_bombs);
    EXPECT_EQ(1, ship().facing);

    reset_game_state();
    ship().dying = 3;
    settings.joy_thrust = 3;
    feed({joy_button_down(0, 0), joy_button_down(0, 1), joy_button_down(0, 3)});
    EXPECT_EQ(0, live_lasers());
    EXPECT_EQ(3, ship().smart_bombs);
    EXPECT_EQ(0, controls().thrust);
}

// The pause button pauses as P does, also while the ship is blocked, but a
// button mapped to a move keeps the move; none pauses by default.
TEST_F(ControlsTest, PauseButton)
{
    open_test_screen();
    install_test_images();
    struct Case {
        const char* name;
        int joy_pause, dying, button;
        int pauses, lasers;
    };
    const Case cases[] = {
        {"no pause button by default", -1, 0, 5, 0, 0},
        {"the pause button", 5, 0, 5, 1, 0},
        {"another button", 5, 0, 6, 0, 0},
        {"while the ship is dying", 5, 3, 5, 1, 0},
        {"the fire button set to pause too fires", 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_game_state();
        settings.joy_pause = c.joy_pause;
        ship().dying = c.dying;
        // The key press ends a pause the button may have started.
        feed({joy_button_down(0, c.button), key_down('x')});
        EXPECT_EQ(c.pauses, fake_audio.count("pause_music"));
        EXPECT_EQ(c.lasers, live_lasers());
    }
}

TEST_F(ControlsTest, JoystickEventsAreRoutedByCurrentPlayerOnlyWithTwoSticks)
{
    struct Case {
        int sticks, current, from;
        bool taken;
    };
    const Case cases[] = {
        {0, 0, 0, true}, {1, 1, 0, true}, {2, 0, 0, true}, {2, 0, 1, false}, {2, 1, 0, false}, {2, 1, 1, true}, {3, 1, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sticks << " sticks, player " << c.current << ", stick " << c.from);
        reset_game_state();
        joystick_count = c.sticks;
        session.num_players = 2;
        session.current_player = c.current;
        settings.joy_thrust = 3;
        feed({joy_hat(c.from, 0, 1), joy_axis(c.from, 0, -1000), joy_button_down(c.from, 3)});
        EXPECT_EQ(c.taken ? 1 : 0, controls().left);
        EXPECT_EQ(c.taken ? 1 : 0, controls().up);
        EXPECT_EQ(c.taken ? 1 : 0, controls().thrust);
        controls().thrust = 1;
        feed({joy_button_up(c.from, 3)});
        EXPECT_EQ(c.taken ? 0 : 1, controls().thrust);
    }
}

namespace {

// What one key press (and release) did to a game: the held flags seen after
// the press and after the release, beams, bombs and pauses.
struct KeyEffect {
    Flags held, released;
    int lasers, bombs, pauses;
    bool operator==(const KeyEffect&) const = default;
};

std::ostream& operator<<(std::ostream& os, const KeyEffect& e)
{
    return os << "[" << e.held << "] then [" << e.released << "] lasers " << e.lasers << " bombs " << e.bombs
              << " pauses " << e.pauses;
}

// `symbol`: what the layout prints on the key (0: unknown, as in old replays).
KeyEffect press_and_release(const KeyBindings& bindings, int key, int symbol = 0)
{
    reset_game_state();
    key_bindings = bindings;
    // Moving left first shows what a reverse or a right turn undoes.
    session.controls.left = 1;
    current_player_state().facing = 0;
    InputEvent down = key_down(key), up = key_up(key);
    down.index = up.index = symbol;
    // The 'x' ends a pause the key may have started; no binding has it.
    feed({down, key_down('x')});
    KeyEffect e;
    e.held = flags_now();
    feed({up});
    e.released = flags_now();
    e.lasers = live_lasers();
    e.bombs = 3 - current_player_state().smart_bombs;
    e.pauses = fake_audio.count("pause_music");
    return e;
}

}  // namespace

// A key bound in the settings file does what its written key did, and the
// written keys of that action no longer do anything.
TEST_F(ControlsTest, RemappedKeysReplaceTheWrittenKeys)
{
    open_test_screen();
    install_test_images();
    struct Case {
        const char* name;
        int32_t KeyBindings::*binding;
        std::vector<int> written;  // the keys the action has by default
        int bound_key;
    };
    // Thrust and reverse on the keys an AZERTY number row reports unshifted.
    const Case cases[] = {
        {"left", &KeyBindings::left, {KEY_LEFT}, 'q'},
        {"right", &KeyBindings::right, {KEY_RIGHT}, 'd'},
        {"up", &KeyBindings::up, {KEY_UP}, 'z'},
        {"down", &KeyBindings::down, {KEY_DOWN}, 's'},
        {"fire", &KeyBindings::fire, {KEY_SPACE}, 'f'},
        {"bomb", &KeyBindings::bomb, {KEY_RSHIFT, KEY_LSHIFT, KEY_RCTRL, KEY_LCTRL, KEY_RALT, KEY_LALT}, 'b'},
        {"thrust", &KeyBindings::thrust, {KEY_1}, '&'},
        {"reverse", &KeyBindings::reverse, {KEY_2}, 233},
        {"pause", &KeyBindings::pause, {KEY_P, KEY_TAB}, 'k'},
    };
    const KeyEffect nothing = press_and_release(DEFAULT_KEY_BINDINGS, 'j');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyBindings remapped = DEFAULT_KEY_BINDINGS;
        remapped.*c.binding = c.bound_key;
        for (int written : c.written) {
            SCOPED_TRACE(written);
            const KeyEffect original = press_and_release(DEFAULT_KEY_BINDINGS, written);
            EXPECT_NE(original, nothing) << "the written key does nothing by default";
            EXPECT_EQ(press_and_release(remapped, c.bound_key), original);
            EXPECT_EQ(press_and_release(remapped, written), nothing);
            EXPECT_EQ(press_and_release(DEFAULT_KEY_BINDINGS, c.bound_key), nothing);
        }
    }
}

// A key comes by its place on a US keyboard and with the layout's symbol
// for it. The place decides; a binding left at its default takes the
// symbol as well, so that thrust and reverse are also on the keys a layout
// labels 1 and 2 wherever they sit, and so does a number no place has.
TEST_F(ControlsTest, DefaultBindingsAlsoTakeTheLayoutsSymbol)
{
    open_test_screen();
    install_test_images();
    KeyBindings remapped_thrust = DEFAULT_KEY_BINDINGS;
    remapped_thrust.thrust = 't';
    KeyBindings by_old_symbols = DEFAULT_KEY_BINDINGS;  // as an older file has it for French keys
    by_old_symbols.thrust = '&';
    by_old_symbols.reverse = 233;
    const KeyEffect nothing = press_and_release(DEFAULT_KEY_BINDINGS, 'j');
    const KeyEffect thrust = press_and_release(DEFAULT_KEY_BINDINGS, KEY_1);
    const KeyEffect reverse = press_and_release(DEFAULT_KEY_BINDINGS, KEY_2);
    const KeyEffect pause = press_and_release(DEFAULT_KEY_BINDINGS, KEY_P);
    struct Case {
        const char* name;
        const KeyBindings& bindings;
        int place, symbol;
        const KeyEffect& expected;
    };
    const Case cases[] = {
        {"French digit row, as one library reports it", DEFAULT_KEY_BINDINGS, KEY_1, '&', thrust},
        {"French digit row, as the other reports it", DEFAULT_KEY_BINDINGS, KEY_1, KEY_1, thrust},
        {"French second key", DEFAULT_KEY_BINDINGS, KEY_2, 233, reverse},
        {"a 1 elsewhere", DEFAULT_KEY_BINDINGS, 'q', KEY_1, thrust},
        {"a P elsewhere", DEFAULT_KEY_BINDINGS, 'r', KEY_P, pause},
        {"the place wins over the symbol", DEFAULT_KEY_BINDINGS, KEY_2, KEY_1, reverse},
        {"a bound key by its place only", remapped_thrust, 'q', 't', nothing},
        {"no symbol for a remapped binding", remapped_thrust, 'q', KEY_1, nothing},
        {"but its place", remapped_thrust, 't', 'y', thrust},
        {"a number no place has goes by the symbol", by_old_symbols, KEY_1, '&', thrust},
        {"as does the second", by_old_symbols, KEY_2, 233, reverse},
        {"and the default it replaced is gone", by_old_symbols, KEY_1, KEY_1, nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(press_and_release(c.bindings, c.place, c.symbol), c.expected);
    }
}

TEST_F(ControlsTest, BindingsMeetingOnOneKeyAndEscape)
{
    // Bound to two actions, a key does the first: steering before fire.
    KeyBindings b = DEFAULT_KEY_BINDINGS;
    b.fire = KEY_LEFT;
    EXPECT_EQ(press_and_release(b, KEY_LEFT), press_and_release(DEFAULT_KEY_BINDINGS, KEY_LEFT));
    // Rebinding one group member keeps only that one.
    b = DEFAULT_KEY_BINDINGS;
    b.bomb = KEY_LSHIFT;
    EXPECT_EQ(press_and_release(b, KEY_LSHIFT).bombs, 1);
    EXPECT_EQ(press_and_release(b, KEY_LALT).bombs, 0);
    // Escape is no binding: it still aborts when an action claims it.
    reset_game_state();
    key_bindings.fire = KEY_ESCAPE;
    feed({key_down(KEY_ESCAPE)});
    EXPECT_EQ(1, session.abort_requested);
    EXPECT_EQ(0, live_lasers());
}
