// SPDX-License-Identifier: GPL-2.0-or-later
// The command line: option words and the texts they print.
#pragma once

extern const char USAGE_TEXT[];
extern const char HELP_TEXT[];
extern const char VERSION_TEXT[];
extern const char COPYING_TEXT[];

// Scans the arguments in order. Returns -1 to carry on with start-up, or
// the exit status once a text option or an unknown word has been handled.
int scan_options(int argc, char** argv);
