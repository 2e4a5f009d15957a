// SPDX-License-Identifier: GPL-2.0-or-later
// The cost of showing the picture on the display at scales 1 to 3.
#pragma once

void bench_present(int frames);
