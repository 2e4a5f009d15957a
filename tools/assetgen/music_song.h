// A song as the music text files under assets/music/ describe it: named
// sections of rows (one cell per channel and row), played in an order.
// The same song drives the tracker-module writer and the Ogg synthesiser.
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
};

// Parses a song text; false with a message naming the line on error. The
// first section in the order carries the song's tempo and speed, so that a
// return to it later restores them.
bool parse_song(const std::string& text, Song* song, std::string* error);
// Seconds per row at a tracker tempo and speed.
inline double row_seconds(int tempo, int speed) { return speed * 2.5 / tempo; }
// The song's length in seconds, following tempo changes section by section.
double song_seconds(const Song& song);
