// SPDX-License-Identifier: GPL-2.0-or-later
// Counts the heap allocations the game makes while frames run. The test
// program replaces the allocator's entry points (or, under the sanitizers,
// hooks their allocator) so every allocation is seen; one is counted when
// it is made on the thread that started the watch and was not asked for by
// the media library's own code. SDL built over SDL 2 (sdl12-compat) keeps
// caches of its own inside calls such as a blit; those are the library's
// business, while anything the game's code allocates, directly, through
// new or through the C library, still counts.
#pragma once

void heap_watch_start();
// Stops the watch and returns what it counted.
long heap_watch_stop();
// True while counting is possible at all in this build.
bool heap_watch_available();
