// SPDX-License-Identifier: GPL-2.0-or-later
// The replay file's input stream: one record per answer the game got from
// the machine, in the order it asked. Shared by the recorder, the player
// and the file parser.
#pragma once
#include <cstddef>
#include <cstdint>

#include "app/platform.h"

// One byte per answer; an event adds its five fields, a played sound its
// channel, as zigzag varints.
enum ReplayToken : uint8_t {
    TOKEN_QUEUE_EMPTY = 0,   // poll_event: the queue is drained
    TOKEN_EVENT = 1,         // poll_event: an event (type, key, joystick, index, value)
    TOKEN_CHANNEL_IDLE = 2,  // channel_playing: 0
    TOKEN_CHANNEL_BUSY = 3,  // channel_playing: 1
    TOKEN_MUSIC_OFF = 4,     // music_playing: 0
    TOKEN_MUSIC_ON = 5,      // music_playing: 1
    TOKEN_PLAYED_ON = 6,     // play_channel: the channel used (varint)
    TOKEN_COUNT
};

const int EVENT_FIELDS = 5;
const int VARINT_MAX_BYTES = 5;
const int TOKEN_MAX_BYTES = 1 + EVENT_FIELDS * VARINT_MAX_BYTES;

// Writes `value` at `out`; returns the bytes used (at most VARINT_MAX_BYTES).
int put_varint(uint8_t* out, int32_t value);
// One record at *pos, moving *pos past it: its kind, and the event or the
// channel it carries. False when it is unknown or runs past `size`.
bool get_token(const uint8_t* in, size_t size, size_t* pos, int* kind, InputEvent* event, int32_t* channel);
// FNV-1a, 32 bits: the checksum of each block of input.
uint32_t fnv32(const uint8_t* data, size_t size);
