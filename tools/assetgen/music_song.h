// SPDX-License-Identifier: GPL-2.0-or-later
// A song as the music text files under assets/music/ describe it: named
// sections of rows (one cell per channel and row), played in an order.
// The same song drives the tracker-module writer and the Ogg synthesiser.
//
// Song text, one directive a line ("#" starts a comment):
//   title T / tempo N / speed N      tracker timing: a row lasts speed x 2.5 / tempo s
//   fx echo=ROWS feedback=G reverb=G synthesiser effects
//   inst NAME vol=V                  a sample or patch, in instrument order
//   channel NAME INST|kit [pan=P]    channels in order, with their default instrument
//   kit k=kick s=snare ...           drum letters
//   section NAME ROWS [tempo= speed= from=OTHER transpose=N fade=ROWS]
//                                    fade: the section's last ROWS rows fall
//                                    to silence (a song's ending)
//   transpose N                      every section N semitones up (the key)
//   CHANNEL MODE [opts]: CONTENT     a channel's part of the section above
//   order NAME NAME ...
//   level DB                         gain in dB: on every volume of a module;
//                                    on the house loudness of an Ogg track
// Modes: drums (one kit letter or '.' per row, capitals accented);
// notes (NOTE[:rows], r rest, _ tie; '~' adds vibrato, '!' accents);
// bass rhythm=... (x root, 5 fifth, 3 third, 7 seventh, o octave, b fifth
// below, '.' hold, '-' cut; restarts with every chord); chords [rhythm=]
// (x strike, '.' hold, '-' cut); arp pattern=DIGITS len=ROWS (chord tones
// counted upward). Chord content is SYMBOL[:rows], 16 rows by default.
// Options: inst= oct= vol= len= vib=XY rhythm= pattern=.
#pragma once
#include <string>
#include <vector>

struct SongCell {
    int note = -1;          // MIDI number (C4 = 60) of a new note; -1 none
    int inst = -1;          // instrument index into Song::instruments
    int volume = -1;        // 0..64; -1 the instrument's own
    bool cut = false;       // silence the channel
    int chord[4] = {0, 0, 0, 0};  // intervals above note for a chord
    int chord_size = 0;     // 0 for a single note
    bool chord_hold = false;  // a held chord continues on this row
    int vibrato = 0;        // tracker vibrato parameter (speed x 16 + depth); 0 none
};

struct SongSection {
    std::string name;
    int rows = 64;
    int tempo = 0, speed = 0;  // 0 keeps the song's
    int fade_rows = 0;         // the last rows fall to silence
    std::vector<std::vector<SongCell>> cells;  // [channel][row]
};

struct SongInstrument {
    std::string name;
    int volume = 64;
};

struct Song {
    std::string title;
    int tempo = 125, speed = 6;
    std::vector<std::string> channels;
    std::vector<int> channel_inst;   // default instrument per channel
    std::vector<float> channel_pan;  // -1..1, used by the synthesiser
    std::vector<SongInstrument> instruments;
    std::vector<SongSection> sections;
    std::vector<int> order;          // section indexes
    // Effects of the synthesiser (modules ignore them).
    int echo_rows = 3;
    float echo_feedback = 0.3f;
    float reverb = 0.2f;
    float level_db = 0.0f;
};

// Parses a song text; false with a message naming the line on error. The
// first section in the order carries the song's tempo and speed, so that a
// return to it later restores them.
bool parse_song(const std::string& text, Song* song, std::string* error);
// Seconds per row at a tracker tempo and speed.
inline double row_seconds(int tempo, int speed) { return speed * 2.5 / tempo; }
// The song's length in seconds, following tempo changes section by section.
double song_seconds(const Song& song);
