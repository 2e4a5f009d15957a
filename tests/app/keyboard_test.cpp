// SPDX-License-Identifier: GPL-2.0-or-later
// The keyboard rules of the desktop platform: keys by their place, and the
// Alt press held back so that a window manager's Alt-Tab costs no bomb.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdl/keyboard.h"

namespace {

TEST(KeyPlaces, XKeyCodesGiveTheUsKeyInThatPlace)
{
    // A key of 0 means that the place has no US character to offer.
    struct Case {
        int scancode, key;
    };
    // Keys that print a character give the unshifted US one, whatever the user's layout prints
    // there. Codes such as 0, 255 and -1 must give 0 as well, so a code needs a range check before
    // it can serve as a table index.
    const Case cases[] = {
        {9, 0},     // Escape: no layout relabels it
        {10, '1'},  {11, '2'},  {19, '0'},  {20, '-'}, {21, '='},
        {22, 0},    {23, 0},    // Backspace, Tab
        {24, 'q'},  {33, 'p'},  {35, ']'},
        {36, 0},    {37, 0},    // Return, left Ctrl
        {38, 'a'},  {46, 'l'},  {49, '`'},
        {50, 0},    {51, '\\'}, // left Shift, backslash
        {52, 'z'},  {58, 'm'},  {61, '/'},
        {62, 0},    {64, 0},    {65, 0},  // right Shift, left Alt, space
        {94, '<'},  {0, 0},     {255, 0}, {-1, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(us_key_at(c.scancode), c.key) << "X key code " << c.scancode;
}

InputEvent down(int key) { return {INPUT_KEY_DOWN, key, 0, 0, 0}; }
InputEvent up(int key) { return {INPUT_KEY_UP, key, 0, 0, 0}; }
InputEvent lost_focus() { return {INPUT_FOCUS_LOST, 0, 0, 0, 0}; }
InputEvent other() { return {INPUT_OTHER, 0, 0, 0, 0}; }
// The button number goes into the fourth field, the one describe reads back as index.
InputEvent button(int b) { return {INPUT_JOY_BUTTON_DOWN, 0, 0, b, 0}; }

// One step: an event from the library at time `at` (`away`: it tells of a
// lost focus), or, with type INPUT_NONE, the end of a drain at `at`.
struct Step {
    // INPUT_NONE never reaches alt_hold_feed: run takes it as the mark for the end of a drain and
    // asks alt_hold_due instead.
    InputEvent event;
    uint32_t at;
    // Defaults to false so that most steps can be written as an event and a time.
    bool away = false;
};
Step drained(uint32_t at) { return {{INPUT_NONE, 0, 0, 0, 0}, at}; }

std::string describe(const InputEvent& e)
{
    // An event of a type not listed shows up as a question mark in the result, so it fails the
    // comparison instead of passing unnoticed.
    switch (e.type) {
    case INPUT_KEY_DOWN: return "down " + std::to_string(e.key);
    case INPUT_KEY_UP: return "up " + std::to_string(e.key);
    case INPUT_FOCUS_LOST: return "focus lost";
    case INPUT_OTHER: return "other";
    case INPUT_JOY_BUTTON_DOWN: return "button " + std::to_string(e.index);
    default: return "?";
    }
}

// What the game gets, as the platform's queue hands it out.
std::string run(const std::vector<Step>& steps)
{
    // One state lives through all the steps, since whether a release is passed on depends on what
    // became of its press.
    AltHold h{};
    std::string got;
    auto give = [&](const InputEvent& e) { got += (got.empty() ? "" : ", ") + describe(e); };
    for (const Step& s : steps) {
        if (s.event.type == INPUT_NONE) {
            InputEvent e;
            // A held Alt can come due without any new event arriving, so the end of each drain has
            // to ask for it. It gives at most one event, the delayed press.
            if (alt_hold_due(h, s.at, &e)) give(e);
            continue;
        }
        // Room for two, because releasing a tapped Alt hands over the delayed press and the
        // release together.
        InputEvent out[2];
        int n = alt_hold_feed(h, s.event, s.away, s.at, out);
        for (int i = 0; i < n; ++i) give(out[i]);
    }
    return got;
}

TEST(AltHoldBack, AltReachesTheGameOnlyWhenMeantForIt)
{
    // The expected texts use the key numbers: 308 is the left Alt, 307 the right Alt, 306 the left
    // Ctrl, 9 Tab and 32 the space bar.
    const int ALT = KEY_LALT, TAB = KEY_TAB;
    // The steps mix this with fixed times. They stay in time order only while it lies between 150,
    // the Alt release in the case of Tab alone, and 250, the Tab press after the time is up.
    const uint32_t HOLD = ALT_HOLD_MS;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::string expected;
    };
    // A press still held back is cancelled by another key or by an event marked away, and its
    // release is then swallowed too, so the game gets no release without a press. Under a window
    // manager the marked event at 120 cancels it, nothing comes due at HOLD, and the release at
    // 900 vanishes. The second Alt counts as another key for the first, so only 307 gets through.
    // Once the press has been delivered, its release always follows.
    const Case cases[] = {
        {"tapped alone: at its release", {{down(ALT), 0}, drained(30), {up(ALT), 90}, drained(100)}, "down 308, up 308"},
        {"held: once its time is up, not before",
         {{down(ALT), 0}, drained(HOLD - 1), drained(HOLD), {up(ALT), 900}},
         "down 308, up 308"},
        {"the right Alt too", {{down(KEY_RALT), 0}, drained(HOLD)}, "down 307"},
        {"Alt-Tab under a window manager: the pointer goes with the grab, the focus after it",
         {{down(ALT), 0}, drained(30), {other(), 120, true}, drained(HOLD), {lost_focus(), 900, true}, {up(ALT), 900},
          drained(930)},
         "other, focus lost"},
        {"the focus lost while held", {{down(ALT), 0}, {lost_focus(), 50, true}, drained(HOLD)}, "focus lost"},
        {"Alt-Tab reaching the window: Tab alone",
         {{down(ALT), 0}, {down(TAB), 80}, {up(TAB), 120}, {up(ALT), 150}, drained(HOLD)},
         "down 9, up 9"},
        {"a key after the time is up: both",
         {{down(ALT), 0}, drained(HOLD), {down(TAB), 250}, {up(ALT), 300}},
         "down 308, down 9, up 308"},
        {"a focus lost once delivered changes nothing",
         {{down(ALT), 0}, drained(HOLD + 10), {lost_focus(), 300, true}, {up(ALT), 320}},
         "down 308, focus lost, up 308"},
        {"other keys pass at once, and their releases",
         {{down(KEY_LCTRL), 0}, {up(KEY_LCTRL), 10}, {down(KEY_SPACE), 20}},
         "down 306, up 306, down 32"},
        {"a joystick button does not combine with Alt",
         {{down(ALT), 0}, {button(1), 10}, {up(ALT), 40}},
         "button 1, down 308, up 308"},
        {"both Alts together: only the second",
         {{down(ALT), 0}, {down(KEY_RALT), 20}, {up(ALT), 40}, {up(KEY_RALT), 60}},
         "down 307, up 307"},
        {"a cancelled Alt pressed again counts afresh",
         {{down(ALT), 0}, {lost_focus(), 10, true}, {down(ALT), 500}, {up(ALT), 560}},
         "focus lost, down 308, up 308"},
        {"the release of a cancelled Alt is dropped only once",
         {{down(ALT), 0}, {lost_focus(), 10, true}, {up(ALT), 20}, {up(ALT), 30}},
         "focus lost, up 308"},
    };
    // Each case starts from a fresh state inside run, so their order does not matter.
    for (const Case& c : cases) EXPECT_EQ(run(c.steps), c.expected) << c.name;
}

TEST(AltHoldBack, AKeyThePlatformKeepsCancelsIt)
{
    // Calls the functions directly, because a cancellation from outside is not an event that run
    // could feed in.
    AltHold h{};
    InputEvent out[2];
    EXPECT_EQ(alt_hold_feed(h, down(KEY_LALT), false, 0, out), 0);
    alt_hold_cancel(h);  // Alt-F11
    // At exactly this time the press would have been handed over had it not been cancelled.
    EXPECT_FALSE(alt_hold_due(h, ALT_HOLD_MS, out));
    // The cancellation has to outlast the press: the release comes later and must be dropped as
    // well.
    EXPECT_EQ(alt_hold_feed(h, up(KEY_LALT), false, 300, out), 0);
}

}  // namespace
