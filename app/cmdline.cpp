// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/cmdline.h"

#include <cstdio>
#include <cstring>

#include "app/flags.h"
#include "app/replay.h"
#include "app/scale.h"

// Turns the command line into process-wide flags, or into a printed text and an exit status. main
// sets the defaults and loads the settings file first, then calls scan_options, so words given
// here override both. The flags are read later, when setup_media opens the display and audio.
// Words not known here are offered to scan_replay_option before they are refused.
const char USAGE_TEXT[] =
    "\nUsage: ploxitaner [--disable-sound] [--fullscreen] |\n"
    "       [--help | --copying | --usage | --version]\n"
    "\n"
    "  --disable-sound    Do not play music/sounds.\n"
    "                     (Also '--nosound' and '-q')\n"
    "  --fullscreen       Play fullscreen instead of windowed.\n"
    "                     (Also '-f')\n"
    "  --scale N          Show the window N times the picture's size, 1 to 8.\n"
    "                     (Default: the largest that fits the desktop)\n"
    "  --record FILE      Write every game played to FILE.\n"
    "  --replay FILE      Play back the games recorded in FILE.\n"
    "  --verify           With --replay: check them without a window.\n"
    "\n"
    "  --help             Display game help.  (Also '-h')\n"
    "  --usage            Display this usage info.  (Also '-u')\n"
    "  --copying          Display copying license (GPL)  (Also '-c')\n"
    "  --version          Display version (also '-v')\n"
    "\n";

const char HELP_TEXT[] =
    "\nPloxitaner 0.0.13\n"
    "\n"
    "Title screen controls:\n"
    "  Up/Down        Choose option\n"
    "  Space/Return   Select option\n"
    "  Firebutton     Select option\n"
    "  Escape         Quit program\n"
    "\n"
    "Game controls:\n"
    "  Up/Down        Move up/down\n"
    "  Left/Right     Face/move left/right\n"
    "  Space/FireB    Fire lasers\n"
    "  Alt/FireA      Detonate Smart Bomb\n"
    "  1/FireC        Thrust\n"
    "  2/FireD        Reverse\n"
    "  P/Tab          Pause/Unpause\n"
    "  Escape         Abort game\n"
    "\n"
    "On every screen:\n"
    "  F11            Switch between fullscreen and windowed\n"
    "\n";

// The version number is spelled out separately here, in HELP_TEXT and in COPYING_TEXT, so the
// three have to be changed together.
const char VERSION_TEXT[] = "Ploxitaner 0.0.13\n";

const char COPYING_TEXT[] =
    "\nPloxitaner 0.0.13\n"
    "\n"
    "Ploxitaner is free software: you may pass it on and change it under the\n"
    "terms of the GNU General Public License as published by the Free\n"
    "Software Foundation, either version 2 of that licence or, at your\n"
    "choice, any later version.\n"
    "\n"
    "It comes WITHOUT ANY WARRANTY, not even the implied warranty that it is\n"
    "fit to sell or fit for any particular purpose. The GNU General Public\n"
    "License gives the details.\n"
    "\n";

// Compares whole words, case included, so a joined "-fq" matches neither "-f" nor "-q". The third
// spelling is optional, and its null default is tested first because strcmp must not be given
// null.
static bool is_one_of(const char* arg, const char* a, const char* b, const char* c = nullptr)
{
    return strcmp(arg, a) == 0 || strcmp(arg, b) == 0 || (c && strcmp(arg, c) == 0);
}

// A malformed command line: one line saying what was wrong, then the usage.
static int refuse(const char* format, const char* word)
{
    // The format must hold exactly one %s. The user's word goes in as its argument, so a percent
    // sign typed on the command line is printed as it stands.
    fprintf(stderr, format, word);
    // Goes to stderr with the error, whereas --usage prints the same text to stdout as the output
    // asked for.
    fputs(USAGE_TEXT, stderr);
    return 1;
}

// Flags are written as the words are met, so a repeated option takes its last value: "--scale 2
// --scale 3" leaves 3. A later bad word does not undo them, but main then returns before any media
// is set up.
int scan_options(int argc, char** argv)
{
    // Starts at 1 to skip the program name. The body moves i on as well when an option takes a
    // value.
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (is_one_of(arg, "--fullscreen", "-f")) {
            fullscreen = 1;
        } else if (strcmp(arg, "--scale") == 0) {
            // Checked before i moves: for "ploxitaner --scale", argc is 2 and i is 1, so 1 + 1 >=
            // 2 and no value is there to read.
            if (i + 1 >= argc) return refuse("ploxitaner: %s needs a number from 1 to 8\n", arg);
            // Stepping i here consumes the number, so the loop does not meet it again as an
            // unknown option, and the message below can quote it as argv[i].
            scale_option = parse_scale(argv[++i]);
            // Zero means the word was not accepted, so the "follow the settings" value of
            // scale_option cannot be chosen this way.
            if (!scale_option) return refuse("ploxitaner: --scale takes 1 to 8, not '%s'\n", argv[i]);
        } else if (is_one_of(arg, "--disable-sound", "--nosound", "-q")) {
            // setup_audio then leaves the audio device unopened, and setup_media skips loading
            // sounds and music.
            sound_enabled = 0;
        } else if (is_one_of(arg, "--copying", "-c")) {
            fputs(COPYING_TEXT, stdout);
            // Ends the scan at once, so order matters: a bad word after a text option goes
            // unnoticed, while one before it is refused with status 1.
            return 0;
        } else if (is_one_of(arg, "--help", "-h")) {
            fputs(HELP_TEXT, stdout);
            return 0;
        } else if (is_one_of(arg, "--version", "-v")) {
            fputs(VERSION_TEXT, stdout);
            return 0;
        } else if (is_one_of(arg, "--usage", "-u")) {
            fputs(USAGE_TEXT, stdout);
            return 0;
        } else if (int replay = scan_replay_option(argc, argv, &i); replay != 0) {
            // --record FILE, --replay FILE, --verify; a missing FILE is a
            // malformed command line like an unknown word.
            if (replay < 0) return refuse("ploxitaner: %s needs a file name\n", arg);
        } else {
            return refuse("ploxitaner: unknown option '%s'\n", arg);
        }
    }
    // Has to be negative, because main takes 0 and above as an exit status.
    return -1;
}
